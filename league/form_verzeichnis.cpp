/*
 * The dialog that sets the league directory: its edit field is bound to Wahl.Verzeichnis_FX
 * through DataSource_Wahl, so typing edits the Wahl record directly, while the "..." button runs
 * the replaceable OpenDialog, turns the chosen file into native separators and engine text and
 * stores only its directory via Verzeichnis_speichern. Closing passes through done, which posts a
 * pending typed edit via Verzeichnis_abschliessen. Failures of either step are reported by
 * GuardDataOperation over this dialog.
 */
#include "league/form_verzeichnis.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <stdexcept>

#include "app/widgets/data_error.h"
#include "app/widgets/db_edit.h"
#include "app/widgets/text_codec.h"
#include "league/league_directory.h"

namespace toto::league {

const QString TForm_Verzeichnis::kOpenDialog_Titel = QStringLiteral("  Verzeichnis wählen");
// "Datenbank|*.tdbd" in the form Qt's file dialog reads.
const QString TForm_Verzeichnis::kOpenDialog_Filter = QStringLiteral("Datenbank (*.tdbd)");

TForm_Verzeichnis::TForm_Verzeichnis(data::TDataModule_Toto& dm, QWidget* parent) : QDialog(parent), FDm(dm) {
  setWindowTitle(QStringLiteral("  Verzeichnis Ligaverwaltung"));
  setModal(true);

  Label_Ligaverwaltung_Datenbank = new QLabel(QStringLiteral("Ligaverwaltung (Datenbank)"), this);
  DBEdit_Ligaverwaltung_Datenbank = new widgets::TDBEdit(this);
  DBEdit_Ligaverwaltung_Datenbank->setObjectName("DBEdit_Ligaverwaltung_Datenbank");
  DBEdit_Ligaverwaltung_Datenbank->setToolTip(QStringLiteral("Datenbankverzeichnis der Ligaverwaltung"));
  DBEdit_Ligaverwaltung_Datenbank->setMinimumWidth(360);
  // The field shows the current Wahl record's Verzeichnis_FX; what is typed stays unposted until
  // done.
  DBEdit_Ligaverwaltung_Datenbank->SetDataSource(&dm.DataSource_Wahl);
  DBEdit_Ligaverwaltung_Datenbank->SetDataField("Verzeichnis_FX");
  Label_Ligaverwaltung_Datenbank->setBuddy(DBEdit_Ligaverwaltung_Datenbank);

  BitBtn_Ligaverwaltung_Datenbank = new QPushButton(QStringLiteral("..."), this);
  BitBtn_Ligaverwaltung_Datenbank->setObjectName("BitBtn_Ligaverwaltung_Datenbank");
  BitBtn_Ligaverwaltung_Datenbank->setToolTip(QStringLiteral("Wahl des Datenbankverzeichnisses der Ligaverwaltung"));
  BitBtn_OK = new QPushButton(QStringLiteral("OK"), this);
  BitBtn_OK->setObjectName("BitBtn_OK");
  BitBtn_OK->setToolTip(QStringLiteral("Beenden des Dialoges"));
  // Enter in the edit field presses OK, which closes the dialog and so posts a typed directory.
  BitBtn_OK->setDefault(true);

  auto* layout = new QGridLayout(this);
  layout->addWidget(Label_Ligaverwaltung_Datenbank, 0, 0, 1, 2);
  layout->addWidget(DBEdit_Ligaverwaltung_Datenbank, 1, 0);
  layout->addWidget(BitBtn_Ligaverwaltung_Datenbank, 1, 1);
  layout->addWidget(BitBtn_OK, 2, 1);

  // Default: the platform's open-file dialog, which gives an empty string on cancel.
  OpenDialog = [](QWidget* eltern, const QString& titel, const QString& verzeichnis, const QString& filter) {
    return QFileDialog::getOpenFileName(eltern, titel, verzeichnis, filter);
  };
  connect(BitBtn_Ligaverwaltung_Datenbank, &QPushButton::clicked, this,
          [this] { BitBtn_Ligaverwaltung_DatenbankClick(); });
  connect(BitBtn_OK, &QPushButton::clicked, this, &QDialog::accept);
}

void TForm_Verzeichnis::showEvent(QShowEvent* event) {
  // Offset from the parent's top-left: a parent at (200, 100) puts the dialog at (214, 120).
  if (parentWidget()) move(parentWidget()->geometry().topLeft() + QPoint(14, 20));
  QDialog::showEvent(event);
}

void TForm_Verzeichnis::BitBtn_Ligaverwaltung_DatenbankClick() {
  // Starts in the program's directory, not in the directory currently stored.
  const QString datei = OpenDialog(this, kOpenDialog_Titel, QCoreApplication::applicationDirPath(), kOpenDialog_Filter);
  // Cancelled: Wahl is left untouched.
  if (datei.isEmpty()) return;
  // On Windows "/" becomes "\", so the stored directory ends in the native separator;
  // Verzeichnis_der_Datei accepts either.
  const QString verzeichnis = QDir::toNativeSeparators(datei);
  widgets::GuardDataOperation(this, [&] {
    // The column holds engine text; a name it cannot hold would name another place.
    const std::string text = widgets::FromQString(verzeichnis);
    // A name holding a character the engine text has no byte for comes back changed from the round
    // trip and is refused, leaving Wahl as it was.
    if (widgets::ToQString(text) != verzeichnis)
      throw std::invalid_argument("Der Name des Verzeichnisses enthält Zeichen, die nicht gespeichert werden können: " +
                                  verzeichnis.toStdString());
    // Only the directory with its trailing separator is stored: "C:\Liga\DB_Fixtura.tdbd" gives
    // "C:\Liga\"; a length_error from an over-long directory is reported by the guard.
    Verzeichnis_speichern(FDm, Verzeichnis_der_Datei(text));
  });
}

void TForm_Verzeichnis::done(int result) {
  // A directory typed into the edit field is stored when the dialog closes.
  widgets::GuardDataOperation(this, [&] { Verzeichnis_abschliessen(FDm); });
  QDialog::done(result);
}

void Verzeichnis_festlegen(data::TDataModule_Toto& dm, QWidget* parent) {
  TForm_Verzeichnis dialog(dm, parent);
  dialog.exec();
}

}  // namespace toto::league
