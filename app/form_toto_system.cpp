// The system grid and the group range: storing a bound when the grid is left, and the
// range edits, which store every keystroke so that both grids follow the typing and
// repair an emptied bound when they are left.
#include "app/data/data_module_toto.h"
#include "app/form_toto.h"
#include "app/widgets/data_error.h"

namespace toto::app {

void TForm_Toto::DBGrid_SystemExit() {
  if (!FDatabaseOpen) return;
  tdb::TTdbTable& system = FData->Table_System;
  if (system.State() == tdb::dsEdit) widgets::GuardDataOperation(DBGrid_System, [&] { system.Post(); });
  Bedienelemente_aktualisieren();
}

void TForm_Toto::DBEdit_Gruppe_von_SpielChange() { GroupRangeTyped(DBEdit_Gruppe_von_Spiel); }
void TForm_Toto::DBEdit_Gruppe_bis_SpielChange() { GroupRangeTyped(DBEdit_Gruppe_bis_Spiel); }

// The start of the range falls back to the first position, its end to the last game.
void TForm_Toto::DBEdit_Gruppe_von_SpielExit() {
  GroupRangeLeft(DBEdit_Gruppe_von_Spiel, "Table_System_GrGruppe_von_Spiel", 1);
}

void TForm_Toto::DBEdit_Gruppe_bis_SpielExit() {
  if (!FDatabaseOpen) return;
  GroupRangeLeft(DBEdit_Gruppe_bis_Spiel, "Table_System_GrGruppe_bis_Spiel",
                 FData->Feld("Table_TotoAnzahl_Spiele").AsInteger());
}

// Posting writes the edit's text into its column; the filters then apply the range.
void TForm_Toto::GroupRangeTyped(widgets::TDBEdit* edit) {
  if (!FDatabaseOpen || !edit->UserModified() || edit->text().isEmpty()) return;
  widgets::GuardDataOperation(edit, [&] {
    FData->Table_System_Gr.Post();
    FData->DataSource_System_GrStateChange();
  });
}

void TForm_Toto::GroupRangeLeft(widgets::TDBEdit* edit, const char* component, int repaired) {
  if (!FDatabaseOpen || !FData->Table_System_Gr.Active() || FData->Table_System_Gr.IsEmpty()) return;
  const QString text = edit->text().trimmed();
  if (!text.isEmpty() && text != "0") return;
  tdb::TTdbTable& range = FData->Table_System_Gr;
  widgets::GuardDataOperation(edit, [&] {
    if (range.State() == tdb::dsBrowse) range.Edit();
    // Setting the field shows it in the edit, so the post does not take the old text.
    FData->Feld(component).SetAsInteger(repaired);
    range.Post();
    FData->DataSource_System_GrStateChange();
  });
}

}  // namespace toto::app
