#pragma once
// TForm_Option: the general options of the chosen association, its `Toto` record: stake
// and currency, number of games and the additional game, the correct tips per prize
// rank (with their additional-game boxes), the reduction limit and the security switch.
// The controls are bound to DataSource_Toto of the data module on the first show; the
// record is posted when the window closes, then the options check enables or disables
// the main window's work area.
//
//   TForm_Option options(&main);          // after the main window, before the data module
//   main.Form_Option = &options;          // the menu entry "Optionen / Allgemein" shows it
//   main.ShowAvailableCommands();
//   ...
//   options.exec();                       // what MenuItem_Optionen_AllgemeinClick does
//
// Numbers are typed into edits that take digits only and refuse a value above their
// largest; a value below the smallest (or an unfinished stake such as "0,") is refused
// with a German message when the window is to close, which then stays open. An emptied
// edit stores null.
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "app/form_option_window.h"
#include "app/widgets/db_check_box.h"
#include "app/widgets/db_edit.h"

namespace toto::app {

class TForm_Toto;

class TForm_Option : public TOptionWindow {
  Q_OBJECT

 public:
  explicit TForm_Option(TForm_Toto* main);

  // Whether the association's options are complete (11 to 14 games, ranks 1 to 3 set);
  // enables or disables the main window's work area accordingly.
  bool Optionen_gepflegt();

  QGroupBox* GroupBox_Einsatz_Raenge;
  QLabel* Label_Einsatz_pro_Reihe;
  widgets::TDBEdit* DBEdit_Einsatz_pro_Reihe;
  widgets::TDBEdit* DBEdit_Waehrung;
  QLabel* Label_Anzahl_Spiele;
  widgets::TDBEdit* DBEdit_Reihenanzahl;
  widgets::TDBCheckBox* DBCheckBox_Zusatztipp;
  QLabel* Label_Rang[7];
  widgets::TDBEdit* DBEdit_Rang[7];                  // DBEdit_1_Rang … DBEdit_7_Rang
  widgets::TDBCheckBox* DBCheckBox_Rang_Zusatztipp[7];  // DBCheckBox_1_Rang_Zusatztipp …
  QGroupBox* GroupBox_Reihen_Systemkuerzung;
  widgets::TDBEdit* DBEdit_Reihen_Systemkuerzung;
  widgets::TDBCheckBox* DBCheckBox_Sicherheit;
  QPushButton* BitBtn_OK;

 protected:
  void BindData(tdb::TDataSource* toto) override;
  // The options check, after the record was stored.
  void Closed() override { Optionen_gepflegt(); }
};

}  // namespace toto::app
