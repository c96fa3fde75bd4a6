#include "app/form_option_window.h"

#include <QLocale>
#include <QScreen>

#include "app/data/data_module_toto.h"
#include "app/form_toto.h"
#include "app/messages.h"
#include "app/ui_style.h"
#include "app/widgets/data_error.h"
#include "app/widgets/db_grid.h"

namespace toto::app {

TOptionNumberValidator::TOptionNumberValidator(double minimum, double maximum, int decimals, QObject* parent)
    : QValidator(parent), FMinimum(minimum), FMaximum(maximum), FDecimals(decimals) {}

QValidator::State TOptionNumberValidator::validate(QString& input, int&) const {
  if (input.isEmpty()) return Intermediate;
  const qsizetype comma = input.indexOf(',');
  const QString whole = comma < 0 ? input : input.left(comma);
  const QString fraction = comma < 0 ? QString() : input.mid(comma + 1);
  auto digits = [](const QString& s) {
    for (QChar c : s)
      if (c.unicode() < u'0' || c.unicode() > u'9') return false;
    return true;
  };
  if (!digits(whole) || !digits(fraction)) return Invalid;
  if (comma >= 0 && (FDecimals == 0 || fraction.size() > FDecimals)) return Invalid;
  // Digits only, so the value is exact enough to compare; whole.size() bounds it first.
  if (whole.size() > 15) return Invalid;
  const double value = (whole.isEmpty() ? QString("0") : whole).toDouble() +
                       (fraction.isEmpty() ? 0.0 : ("0." + fraction).toDouble());
  if (value > FMaximum) return Invalid;
  if (whole.isEmpty() || (comma >= 0 && fraction.isEmpty()) || value < FMinimum) return Intermediate;
  return Acceptable;
}

namespace option_window {

namespace {

constexpr char kWhatProperty[] = "optionValueName";

QString Number(double value, int decimals) { return QLocale(QLocale::German).toString(value, 'f', decimals); }

}  // namespace

void Prepare(QDialog* window, const char* objectName, QSize clientSize, bool bold) {
  window->setObjectName(objectName);
  window->setFixedSize(clientSize);
  window->setFont(SansSerifFont(13, bold));
  PaintTeal(window);
  QPalette palette = window->palette();
  palette.setColor(QPalette::WindowText, Qt::white);
  window->setPalette(palette);
  SetHint(window, "Allgemeine Einstellungen des jeweiligen Landes / Drucker");
}

void PlaceAndCaption(QDialog* window, TForm_Toto* main) {
  const QSize screen = main->screen() ? main->screen()->size() : QSize();
  const bool large = screen.width() >= 1024 && screen.height() >= 768;
  window->move(main->pos() + (large ? QPoint(10, 98) : QPoint(9, 88)));
  window->setWindowTitle("  Optionen " + main->DBLookupComboBox_Verband->currentText());
}

QLabel* Label(QWidget* parent, const QString& text, QRect geometry) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(geometry);
  return label;
}

widgets::TDBEdit* NumberEdit(QWidget* parent, QRect geometry, const QString& what, double minimum, double maximum,
                             int decimals) {
  auto* edit = new widgets::TDBEdit(parent);
  edit->setGeometry(geometry);
  edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  edit->setValidator(new TOptionNumberValidator(minimum, maximum, decimals, edit));
  edit->setProperty(kWhatProperty, what);
  return edit;
}

QPushButton* OkButton(QDialog* window, QRect geometry) {
  auto* button = new QPushButton("OK", window);
  button->setGeometry(geometry);
  button->setDefault(true);
  SetHint(button, "Beenden des Dialoges und Speichern der Einstellungen");
  QObject::connect(button, &QPushButton::clicked, window, &QDialog::accept);
  return button;
}

bool NumbersValid(QDialog* window) {
  for (widgets::TDBEdit* edit : window->findChildren<widgets::TDBEdit*>()) {
    auto* validator = qobject_cast<const TOptionNumberValidator*>(edit->validator());
    // Untouched text shows what is stored; only what the user typed is checked.
    if (!validator || !edit->UserModified() || edit->text().isEmpty() || edit->hasAcceptableInput()) continue;
    const int decimals = validator->Decimals();
    ShowError(window, QString("Bitte für „%1“ eine Zahl von %2 bis %3 eingeben.")
                          .arg(edit->property(kWhatProperty).toString(), Number(validator->Minimum(), decimals),
                               Number(validator->Maximum(), decimals)));
    edit->setFocus();
    edit->selectAll();
    return false;
  }
  return true;
}

void PostSettings(QDialog* window, TForm_Toto* main) {
  toto::data::TDataModule_Toto* data = main->DataModule();
  if (!data) return;
  // A cell being typed into is written into its field first.
  for (widgets::TDBGrid* grid : window->findChildren<widgets::TDBGrid*>()) {
    if (QWidget* editor = grid->indexWidget(grid->currentIndex()))
      QMetaObject::invokeMethod(grid, "commitData", Q_ARG(QWidget*, editor));
  }
  tdb::TTdbTable& toto = data->Table_Toto;
  if (!toto.Active() || toto.State() != tdb::dsEdit) return;
  if (!widgets::GuardDataOperation(window, [&] { toto.Post(); }))
    widgets::GuardDataOperation(window, [&] { toto.Cancel(); });
}

}  // namespace option_window

}  // namespace toto::app
