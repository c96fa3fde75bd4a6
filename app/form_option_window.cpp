/*
 * Supplies the number validator and the base class of both option dialogs, with helpers to build
 * their labels, number edits and OK button. showEvent binds the controls once and places the
 * window below the main window's top left corner. done closes the window in a fixed order. First
 * NumbersValid must pass, otherwise it stays open. Then PostSettings writes any open grid cell and
 * posts the Toto record. Then Closed lets a subclass react to the stored values.
 */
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

// Traced with a maximum of 9999.99 and two decimals: "12,5" is Acceptable, "12," is Intermediate,
// "12,555" and "12.5" are Invalid, and "99999" is Invalid because it is too large.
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
  // A second comma ends up in the fraction as a non-digit, so the input is refused.
  if (!digits(whole) || !digits(fraction)) return Invalid;
  if (comma >= 0 && (FDecimals == 0 || fraction.size() > FDecimals)) return Invalid;
  // Digits only, so the value is exact enough to compare; whole.size() bounds it first.
  if (whole.size() > 15) return Invalid;
  // More than 15 whole digits are refused before this conversion runs.
  const double value = (whole.isEmpty() ? QString("0") : whole).toDouble() +
                       (fraction.isEmpty() ? 0.0 : ("0." + fraction).toDouble());
  if (value > FMaximum) return Invalid;
  // A value below the minimum is Intermediate so typing can go on. For example, with a minimum of
  // 1, "0" may become "07". NumbersValid reports it when the window closes.
  if (whole.isEmpty() || (comma >= 0 && fraction.isEmpty()) || value < FMinimum) return Intermediate;
  return Acceptable;
}

namespace {

constexpr char kWhatProperty[] = "optionValueName";

// The German locale writes the decimal part with a comma, as the validator expects.
QString Number(double value, int decimals) { return QLocale(QLocale::German).toString(value, 'f', decimals); }

}  // namespace

TOptionWindow::TOptionWindow(TForm_Toto* main, const char* objectName, QSize clientSize, bool bold)
    : QDialog(main), FMain(main) {
  setObjectName(objectName);
  setFixedSize(clientSize);
  setFont(SansSerifFont(13, bold));
  PaintTeal(this);
  QPalette palette = this->palette();
  palette.setColor(QPalette::WindowText, Qt::white);
  setPalette(palette);
  SetHint(this, "Allgemeine Einstellungen des jeweiligen Landes / Drucker");
}

void TOptionWindow::showEvent(QShowEvent* event) {
  // FBound is set only once a data module exists, so a show without one retries binding on the
  // next show.
  if (!FBound && FMain->DataModule()) {
    FBound = true;
    BindData(&FMain->DataModule()->DataSource_Toto);
  }
  const QSize screen = FMain->screen() ? FMain->screen()->size() : QSize();
  const bool large = screen.width() >= 1024 && screen.height() >= 768;
  // The offset from the main window's position depends on whether the screen is at least 1024×768.
  move(FMain->pos() + (large ? QPoint(10, 98) : QPoint(9, 88)));
  setWindowTitle("  Optionen " + FMain->DBLookupComboBox_Verband->currentText());
  QDialog::showEvent(event);
}

void TOptionWindow::done(int result) {
  // Returning without calling the base class keeps the window open on both OK and Escape.
  if (!NumbersValid()) return;
  // The record is posted before Closed, so a subclass check such as the options check sees stored
  // values.
  PostSettings();
  Closed();
  QDialog::done(result);
}

bool TOptionWindow::NumbersValid() {
  for (widgets::TDBEdit* edit : findChildren<widgets::TDBEdit*>()) {
    // Edits without this validator are skipped, as are untouched edits, emptied edits (which store
    // null) and edits whose input is acceptable.
    auto* validator = qobject_cast<const TOptionNumberValidator*>(edit->validator());
    // Untouched text shows what is stored; only what the user typed is checked.
    if (!validator || !edit->UserModified() || edit->text().isEmpty() || edit->hasAcceptableInput()) continue;
    const int decimals = validator->Decimals();
    ShowError(this, QString("Bitte für „%1“ eine Zahl von %2 bis %3 eingeben.")
                          .arg(edit->property(kWhatProperty).toString(), Number(validator->Minimum(), decimals),
                               Number(validator->Maximum(), decimals)));
    edit->setFocus();
    edit->selectAll();
    return false;
  }
  return true;
}

void TOptionWindow::PostSettings() {
  toto::data::TDataModule_Toto* data = FMain->DataModule();
  if (!data) return;
  // A cell being typed into is written into its field first.
  for (widgets::TDBGrid* grid : findChildren<widgets::TDBGrid*>()) {
    // commitData is a protected slot of the item view, so it is reached through the meta-object
    // system.
    if (QWidget* editor = grid->indexWidget(grid->currentIndex()))
      QMetaObject::invokeMethod(grid, "commitData", Q_ARG(QWidget*, editor));
  }
  tdb::TTdbTable& toto = data->Table_Toto;
  // The record is only posted while the table is active and in edit state.
  if (!toto.Active() || toto.State() != tdb::dsEdit) return;
  // If posting fails, the edits are cancelled so the record does not stay in edit state.
  if (!widgets::GuardDataOperation(this, [&] { toto.Post(); }))
    widgets::GuardDataOperation(this, [&] { toto.Cancel(); });
}

namespace option_window {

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
  // The property holds the name that NumbersValid puts into its error message.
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

}  // namespace option_window

}  // namespace toto::app
