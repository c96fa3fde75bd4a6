#pragma once
// TForm_Fixtura: the modal league import dialog. On showing it reads the estimated
// matches of the selected week from the league database into Spiele_FX and lists them;
// the user types game numbers into the column "Nr"; "Übernahme" copies the numbered
// matches into the week's Spiele records and closes. The work is TFixtura_Import's;
// this class holds the controls and the messages.
#include <QDialog>
#include <functional>

#include "app/data/data_module_toto.h"
#include "league/fixtura_import.h"

class QCheckBox;
class QPushButton;
class QToolButton;

namespace toto::widgets {
class TDBGrid;
}

namespace toto::league {

// Shows an information box: the message and, when known, the failure behind it.
using TMeldung = std::function<void(QWidget* parent, const QString& text, const QString& detail)>;

class TForm_Fixtura : public QDialog {
  Q_OBJECT

 public:
  TForm_Fixtura(data::TDataModule_Toto& dm, QWidget* parent = nullptr);
  ~TForm_Fixtura() override;

  static const QString kVerzeichnis_festlegen;  // "Verzeichnis Ligaverwaltung festlegen!"
  static const QString kKeine_Estimations;      // "Keine Tendenzen/ Estimations in Ligaverwaltung berechnet!"

  // The information box; by default a modal message box. Tests replace it.
  TMeldung Meldung;
  // Runs the directory dialog; by default TForm_Verzeichnis modally. Tests replace it.
  std::function<void(QWidget* parent)> Verzeichnisdialog;

  widgets::TDBGrid* DBGrid_Spielpaarungen;
  QCheckBox* CheckBox_Tendenz;
  QPushButton* BitBtn_Uebernahme;
  QPushButton* BitBtn_OK;
  QToolButton* SpeedButton_Verzeichnis;

  // Reads the league database into the list (runs when the dialog is shown).
  void FormShow();
  void BitBtn_UebernahmeClick();
  void SpeedButton_VerzeichnisClick();

  TFixtura_Import& Import() { return FImport; }

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  data::TDataModule_Toto& FDm;
  TFixtura_Import FImport;
  bool FGeschlossen = false;
};

// Shows the import dialog modally over the main window. The main window offers it only
// while the match list is in game-number order.
void Fixtura_oeffnen(data::TDataModule_Toto& dm, QWidget* parent);

}  // namespace toto::league
