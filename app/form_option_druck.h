#pragma once
// TForm_Option_Druck: the print positions of the chosen association's slip, its `Toto`
// record: the "Spiel 77" and "Super 6" marks, the row columns from the left and the game
// lines from the top (one grid each, the single record as one row), the distance of the
// three tip boxes of a game, their order and the font size. Distances are in
// half-millimetres. The record is posted when the window closes.
//
//   TForm_Option_Druck print(&main);      // after the main window, before the data module
//   main.Form_Option_Druck = &print;      // the menu entry "Optionen / Druck" shows it
//   main.ShowAvailableCommands();
//
// The grids never start a second record: moving below the single row stays on it. A
// cell takes digits only, up to 999.
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "app/form_option_window.h"
#include "app/widgets/db_check_box.h"
#include "app/widgets/db_edit.h"
#include "app/widgets/db_grid.h"

namespace toto::app {

class TForm_Toto;

class TForm_Option_Druck : public TOptionWindow {
  Q_OBJECT

 public:
  explicit TForm_Option_Druck(TForm_Toto* main);

  QLabel* Label_Druckereinstellung;
  widgets::TDBGrid* DBGrid_Spiel_77_6;
  QLabel* Label_Tippzeichen;
  widgets::TDBGrid* DBGrid_Abstand_links;
  widgets::TDBGrid* DBGrid_Abstand_oben;
  QLabel* Label_Abstand_102;
  widgets::TDBEdit* DBEdit_Abstand_102;
  widgets::TDBCheckBox* DBCheckBox_Folge_102;
  QLabel* Label_Schriftgroesse;
  widgets::TDBEdit* DBEdit_Schriftgroesse;
  QPushButton* BitBtn_OK;

 protected:
  void BindData(tdb::TDataSource* toto) override;
};

}  // namespace toto::app
