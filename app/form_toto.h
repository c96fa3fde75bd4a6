#pragma once
// TForm_Toto: the main window. A fixed 1024 × 768 window on teal: the top bar with the
// tool buttons, the row count, the sort switch and the selection lists; two work views
// in the same place (matches with system and groups, or rows with security and wins);
// the homepage panel and the product picture below them; the menu and a status bar of
// four panels (hint, game count, date, time of day).
//
// The window shows the data module's tables through its data sources only. Commands
// whose dialog or computation the program does not have are not shown. Usage:
//
//   TForm_Toto main;                          // windows first ...
//   TDataModule_Toto data;                    // ... the data module last
//   main.SetDataModule(&data);
//   main.show();                              // the first show opens the database
//   app.exec();
//   main.Shutdown();                          // closes the tables, empties the scratch tables
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QString>
#include <QToolButton>
#include <functional>

#include "app/widgets/db_edit.h"
#include "app/widgets/db_grid.h"
#include "app/widgets/db_lookup_combo_box.h"

class QAction;
class QDialog;
class QMenu;

namespace toto::data {
class TDataModule_Toto;
}

namespace toto::app {

class TStatusClock;

class TForm_Toto : public QMainWindow {
  Q_OBJECT

 public:
  explicit TForm_Toto(QWidget* parent = nullptr);
  ~TForm_Toto() override;

  // The data module is created after the windows and handed over before the first show.
  void SetDataModule(toto::data::TDataModule_Toto* data) { FData = data; }
  toto::data::TDataModule_Toto* DataModule() const { return FData; }
  // The directory the database and the help files are looked for in, with a trailing
  // separator. Set on the first show from the program file's directory unless given.
  void SetProgrammverzeichnis(const QString& dir) { Programmverzeichnis = dir; }

  // The modal windows of the commands; a command whose window is not set is not shown.
  QDialog* Form_Fixtura = nullptr;
  QDialog* Form_Druck = nullptr;
  QDialog* Form_ASCII = nullptr;
  QDialog* Form_Option = nullptr;
  QDialog* Form_Option_Druck = nullptr;
  QDialog* Form_Copyright = nullptr;
  // The row command and the win evaluation; not shown while unset.
  std::function<void()> Reihenkuerzung;
  std::function<void()> Gewinnermittlung;
  // Shows or hides the commands after the windows above were set.
  void ShowAvailableCommands();
  // Whether the match view (rather than the rows view) is shown.
  bool MatchViewVisible() const;

  // Whether the start-up opened the database; false after a failure was reported.
  bool DatabaseOpen() const { return FDatabaseOpen; }
  // Closes the tables and empties the scratch tables (the end of the program).
  void Shutdown();

  // Module-wide state of the main window.
  QString Programmverzeichnis;
  bool Systemmodus = false;
  bool Leerlauf_warten = false;

  // Handlers.
  void Bedienelemente_aktualisieren();
  void SpeedButton_Spielpaarungen_ReihenClick();
  void MenuItem_Spiele_SortierenClick();
  void Checkbox_Sortierung_SpieleClick();
  void MenuItem_DruckClick();
  void MenuItem_TextdateiClick();
  void MenuItem_Optionen_AllgemeinClick();
  void MenuItem_Optionen_DruckClick();
  void MenuItem_HilfeClick();
  void MenuItem_CopyrightClick();
  void BitBtn_FixturaClick();
  void BitBtn_ReihenkuerzungClick();
  void MenuItem_GewinnermittlungClick();
  void Panel_Software_fuerClick();
  void DBLookupComboBox_Wahl_Auswahllisten();
  // The match list, the system grid and the group range (form_toto_matches.cpp,
  // form_toto_system.cpp).
  void DBGrid_SpielpaarungenExit();
  void DBGrid_SystemExit();
  void DBEdit_Gruppe_von_SpielChange();
  void DBEdit_Gruppe_bis_SpielChange();
  void DBEdit_Gruppe_von_SpielExit();
  void DBEdit_Gruppe_bis_SpielExit();
  // Binds the rows and security grids to their data, or to nothing while the rows are
  // outdated.
  void Reihen_anzeigen();
  // Enables the work area when the association's settings are complete.
  void Optionen_gepflegt();
  // Status panel 1: the association's number of games.
  void ShowGameCount();

  // Controls, named as the program's handlers refer to them.
  QWidget* Panel_Speedbuttons_Wahl;
  QToolButton* SpeedButton_Fixtura;
  QToolButton* SpeedButton_Spielpaarungen_Reihen;
  QToolButton* SpeedButton_Systemreihen_Reihenkuerzung;
  QLabel* Label_Reihen_Panel;
  widgets::TDBEdit* DBEdit_Anzahl_Reihen;
  QLineEdit* Edit_Reihenkuerzung_mitlaufend;
  QToolButton* SpeedButton_Drucken;
  QCheckBox* Checkbox_Sortierung_Spiele;
  widgets::TDBLookupComboBox* DBLookupComboBox_Ziehung;
  widgets::TDBLookupComboBox* DBLookupComboBox_Spielwoche;
  widgets::TDBLookupComboBox* DBLookupComboBox_Jahr;
  widgets::TDBLookupComboBox* DBLookupComboBox_Verband;

  QWidget* Panel_Spielpaarungen;
  widgets::TDBGrid* DBGrid_Spielpaarungen;
  QFrame* Panel_System;
  widgets::TDBGrid* DBGrid_System;
  QFrame* Bevel_Gruppen;
  widgets::TDBLookupComboBox* DBLookupComboBox_Gruppe;
  widgets::TDBEdit* DBEdit_Gruppe_von_Spiel;
  widgets::TDBEdit* DBEdit_Gruppe_bis_Spiel;

  QWidget* Panel_Reihen;
  widgets::TDBGrid* DBGrid_Reihen;
  QFrame* Panel_Sicherheit;
  widgets::TDBGrid* DBGrid_Sicherheit;
  QFrame* Panel_Gewinn;
  widgets::TDBGrid* DBGrid_Gewinn;

  QFrame* Panel_Software_fuer;
  QLabel* Label_Software_fuer;
  QLabel* Image1;
  QLabel* StatusPanel[4];

  QMenu* MenuItem_Spielpaarungen;
  QAction* MenuItem_Fixtura;
  QAction* MenuItem_Spiele_sortieren;
  QMenu* MenuItem_Reihen;
  QAction* MenuItem_Systemreihen;
  QAction* MenuItem_Reihenkuerzung;
  QAction* MenuItem_Gewinnermittlung;
  QMenu* MenuItem_Drucken;
  QAction* MenuItem_Drucken_Spielscheine;
  QAction* MenuItem_Reihen_ASCII;
  QMenu* MenuItem_Optionen;
  QAction* MenuItem_Optionen_Allgemein;
  QAction* MenuItem_Optionen_Druck;
  QAction* MenuItem_Hilfe;
  QAction* MenuItem_Copyright;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildTopBar(QWidget* client);
  void BuildMatchView(QWidget* client);
  void BuildRowsView(QWidget* client);
  void BuildFooter(QWidget* client);
  void BuildMenu();
  void BuildStatusBar();
  void ConnectHandlers();
  void BindData();
  bool OpenDatabase();
  void BindMatchGrid();
  // The match grid's columns: percentages and bold game numbers (unsorted) or the
  // ranked outcomes (sorted).
  void SetMatchColumns(bool sorted);
  // What the sort mode decides besides the grids: selection lists, group controls,
  // system grid, import and win evaluation; then Bedienelemente_aktualisieren.
  void ApplySortModeStates(bool sorted);
  void ConnectMatchHandlers();
  void GroupRangeTyped(widgets::TDBEdit* edit);
  void GroupRangeLeft(widgets::TDBEdit* edit, const char* component, int repaired);
  void SetSystemmodus(bool on);
  void Centre();
  void FormShow();
  void FormClose();
  void ShowDialog(QDialog* dialog);
  // Anzahl.Anzahl_Reihen is not null: the system was counted.
  bool Counted() const;
  // The rows grid shows the stored rows and there is at least one.
  bool RowsPresent() const;
  void SetWorkArea(bool enabled);
  // A selection list is enabled through its holder (see the layout).
  static void EnableList(widgets::TDBLookupComboBox* list, bool enabled);

  toto::data::TDataModule_Toto* FData = nullptr;
  TStatusClock* FClock = nullptr;
  bool FShown = false;
  bool FDatabaseOpen = false;
  bool FShutDown = false;
  bool FPopupShown = false;       // a selection list's pop-up opened since its last close-up
  bool FSelectionRunning = false;  // DBLookupComboBox_Wahl_Auswahllisten is running
};

}  // namespace toto::app
