#pragma once
// TForm_Verzeichnis: the small modal dialog that sets the league directory
// Wahl.Verzeichnis_FX, typed into the edit field or taken from a database file chosen
// in a file dialog (only the file's directory is stored).
#include <QDialog>
#include <functional>

#include "app/data/data_module_toto.h"

class QLabel;
class QPushButton;

namespace toto::widgets {
class TDBEdit;
}

namespace toto::league {

// Asks for an existing file: title, initial directory, filter; an empty result means
// the user cancelled. Tests replace it.
using TDateiwahl = std::function<QString(QWidget* parent, const QString& titel, const QString& verzeichnis,
                                         const QString& filter)>;

class TForm_Verzeichnis : public QDialog {
  Q_OBJECT

 public:
  TForm_Verzeichnis(data::TDataModule_Toto& dm, QWidget* parent = nullptr);

  // The file dialog OpenDialog; by default the platform's open-file dialog.
  TDateiwahl OpenDialog;
  static const QString kOpenDialog_Titel;   // "  Verzeichnis wählen"
  static const QString kOpenDialog_Filter;  // the database files "*.tdbd"

  QLabel* Label_Ligaverwaltung_Datenbank;
  widgets::TDBEdit* DBEdit_Ligaverwaltung_Datenbank;
  QPushButton* BitBtn_Ligaverwaltung_Datenbank;
  QPushButton* BitBtn_OK;

  // Runs the file dialog from the program's directory; a confirmed file stores its
  // directory.
  void BitBtn_Ligaverwaltung_DatenbankClick();

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  data::TDataModule_Toto& FDm;
};

// Shows the directory dialog modally over `parent` (the import dialog).
void Verzeichnis_festlegen(data::TDataModule_Toto& dm, QWidget* parent);

}  // namespace toto::league
