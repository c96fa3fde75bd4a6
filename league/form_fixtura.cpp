/*
 * The modal league import dialog: the constructor builds a grid bound to DataSource_Spiele_FX, a
 * tendency check box and three buttons, and the first programmatic showing calls FormShow, which
 * runs FImport.Oeffnen under a wait cursor and reports the outcome through the replaceable
 * Meldung. "Übernahme" runs FImport.Uebernahme guarded and closes only on success. Every close
 * goes through done, which calls FImport.Schliessen and sets FGeschlossen, so the destructor
 * closes the import itself only when no done followed the last showing.
 */
#include "league/form_fixtura.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/widgets/data_error.h"
#include "app/widgets/db_grid.h"
#include "app/widgets/text_codec.h"
#include "league/form_verzeichnis.h"

namespace toto::league {

const QString TForm_Fixtura::kVerzeichnis_festlegen = QStringLiteral("Verzeichnis Ligaverwaltung festlegen!");
const QString TForm_Fixtura::kKeine_Estimations =
    QStringLiteral("Keine Tendenzen/ Estimations in Ligaverwaltung berechnet!");

namespace {

// Builds the grid's nine columns in display order; only the first is editable, and the eighth
// names no field and has no title.
std::vector<widgets::TDBGridColumn> Spalten() {
  const auto spalte = [](const char* feld, const QString& titel, int breite, bool nurLesen,
                         Qt::Alignment ausrichtung) {
    widgets::TDBGridColumn c;
    c.FieldName = feld;
    c.Title = titel;
    c.Width = breite;
    c.ReadOnly = nurLesen;
    c.Alignment = ausrichtung;
    return c;
  };
  // Right for numbers, left for team names, centred for the dash and the result letter.
  const Qt::Alignment rechts = Qt::AlignRight | Qt::AlignVCenter, links = Qt::AlignLeft | Qt::AlignVCenter,
                      mitte = Qt::AlignHCenter | Qt::AlignVCenter;
  // Only "Nr" takes input: the game number of the match.
  return {spalte("Spielnummer", QStringLiteral("Nr"), 32, false, rechts),
          spalte("Heimmannschaft", QStringLiteral(" Heimteam"), 170, true, links),
          spalte("Trennstrich", QStringLiteral("-"), 16, true, mitte),
          spalte("Auswmannschaft", QStringLiteral(" Auswärtsteam"), 170, true, links),
          spalte("Tendenz_1", QStringLiteral("1%"), 34, true, rechts),
          spalte("Tendenz_0", QStringLiteral("0%"), 34, true, rechts),
          spalte("Tendenz_2", QStringLiteral("2%"), 34, true, rechts),
          spalte("", QString(), 10, true, links),
          spalte("Totoergebnis", QStringLiteral("T"), 24, true, mitte)};
}

}  // namespace

TForm_Fixtura::TForm_Fixtura(data::TDataModule_Toto& dm, QWidget* parent)
    : QDialog(parent), FDm(dm), FImport(dm) {
  setWindowTitle(QStringLiteral("  Ligaverwaltung  Fixtura"));
  setToolTip(QStringLiteral("Übernahme Spielpaarungen und Resultate von Fixtura"));
  setModal(true);

  DBGrid_Spielpaarungen = new widgets::TDBGrid(this);
  DBGrid_Spielpaarungen->setObjectName("DBGrid_Spielpaarungen");
  DBGrid_Spielpaarungen->setToolTip(QStringLiteral("Anzeige der Spielpaarungen und Resultate / Eingabe Nummer des Spieles"));
  DBGrid_Spielpaarungen->SetColumns(Spalten());
  DBGrid_Spielpaarungen->SetDataSource(&dm.DataSource_Spiele_FX);
  DBGrid_Spielpaarungen->setMinimumSize(560, 380);

  CheckBox_Tendenz = new QCheckBox(QStringLiteral("Tendenzen"), this);
  CheckBox_Tendenz->setObjectName("CheckBox_Tendenz");
  CheckBox_Tendenz->setToolTip(QStringLiteral("Markierung - Übernahme der Tendenzen"));
  CheckBox_Tendenz->setChecked(true);

  SpeedButton_Verzeichnis = new QToolButton(this);
  SpeedButton_Verzeichnis->setObjectName("SpeedButton_Verzeichnis");
  SpeedButton_Verzeichnis->setText(QStringLiteral("Vz"));
  SpeedButton_Verzeichnis->setToolTip(QStringLiteral("Verzeichnis festlegen"));

  BitBtn_Uebernahme = new QPushButton(QStringLiteral("Übernahme"), this);
  BitBtn_Uebernahme->setObjectName("BitBtn_Uebernahme");
  BitBtn_Uebernahme->setToolTip(
      QStringLiteral("Beenden des Dialoges mit Übernahme der Spielpaarungen (Tendenzen) und Resultate von Fixtura"));
  BitBtn_OK = new QPushButton(QStringLiteral("OK"), this);
  BitBtn_OK->setObjectName("BitBtn_OK");
  BitBtn_OK->setToolTip(QStringLiteral("Beenden des Dialoges (ohne Übernahme)"));

  auto* leiste = new QHBoxLayout;
  leiste->addWidget(CheckBox_Tendenz);
  leiste->addWidget(SpeedButton_Verzeichnis);
  leiste->addStretch();
  leiste->addWidget(BitBtn_Uebernahme);
  leiste->addWidget(BitBtn_OK);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(DBGrid_Spielpaarungen);
  layout->addLayout(leiste);

  // Default box: titled with the application name, the failure text goes into the informative
  // text, and exec blocks until OK is pressed.
  Meldung = [](QWidget* eltern, const QString& text, const QString& detail) {
    QMessageBox box(QMessageBox::Information, QApplication::applicationName(), text, QMessageBox::Ok, eltern);
    box.setInformativeText(detail);
    box.exec();
  };
  // Captures this so the directory dialog opens modally over the import dialog and writes
  // Wahl.Verzeichnis_FX through FDm; the list is not read again here, FormShow does that when the
  // dialog is shown.
  Verzeichnisdialog = [this](QWidget* eltern) { Verzeichnis_festlegen(FDm, eltern); };

  connect(BitBtn_Uebernahme, &QPushButton::clicked, this, [this] { BitBtn_UebernahmeClick(); });
  // OK only accepts, yet still passes through done, so the league database is closed without
  // anything being taken over.
  connect(BitBtn_OK, &QPushButton::clicked, this, &QDialog::accept);
  connect(SpeedButton_Verzeichnis, &QToolButton::clicked, this, [this] { SpeedButton_VerzeichnisClick(); });
}

TForm_Fixtura::~TForm_Fixtura() {
  // Covers a dialog destroyed without a done after its last showing, for example one never shown.
  if (!FGeschlossen) FImport.Schliessen();
}

void TForm_Fixtura::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, such as restoring a minimised window;
  // only the showing caused by exec reads the league database, so the list is not reread each time
  // the window reappears.
  if (!event->spontaneous()) FormShow();
}

void TForm_Fixtura::FormShow() {
  // From here the import counts as open until done closes it.
  FGeschlossen = false;
  // Offset from the parent's top-left: a parent at (100, 50) puts the dialog at (110, 148).
  if (parentWidget()) move(parentWidget()->geometry().topLeft() + QPoint(10, 98));
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QString meldung, detail;
  try {
    // A successful opening that found no estimates gets only the hint, with no detail text.
    if (FImport.Oeffnen() == TLadeergebnis::Keine_Estimations) meldung = kKeine_Estimations;
  } catch (const std::exception& e) {
    // No directory, no database there, a damaged one, a wrong team password, a week the
    // year does not have: the list keeps what it held and the user can set the directory.
    meldung = kVerzeichnis_festlegen;
    // The caught text becomes the detail under the hint to set the directory.
    detail = widgets::MessageToQString(e.what());
  }
  // Restored before the message box, so the box is not shown with a busy cursor.
  QApplication::restoreOverrideCursor();
  if (!meldung.isEmpty()) Meldung(this, meldung, detail);
  // Keyboard focus starts on OK rather than in the grid's "Nr" column.
  BitBtn_OK->setFocus();
}

void TForm_Fixtura::BitBtn_UebernahmeClick() {
  // A failing take-over keeps the dialog open; the games posted before stay changed.
  if (widgets::GuardDataOperation(this, [&] { FImport.Uebernahme(CheckBox_Tendenz->isChecked()); })) accept();
}

void TForm_Fixtura::SpeedButton_VerzeichnisClick() { Verzeichnisdialog(this); }

// Every way of closing (OK, Übernahme, Escape, the close button via reject) ends here; Schliessen
// runs before QDialog::done so exec returns with the league database already closed.
void TForm_Fixtura::done(int result) {
  FImport.Schliessen();
  FGeschlossen = true;
  QDialog::done(result);
}

void Fixtura_oeffnen(data::TDataModule_Toto& dm, QWidget* parent) {
  // On the stack: after exec returns, the destructor finds FGeschlossen set whenever done ran.
  TForm_Fixtura dialog(dm, parent);
  dialog.exec();
}

}  // namespace toto::league
