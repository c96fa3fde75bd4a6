// The match list's two modes: game order with editable percentages, or tendency order
// with positions, ranked outcomes and the system beside it; and leaving the match grid.
#include "app/data/data_module_toto.h"
#include "app/form_toto.h"
#include "app/widgets/data_error.h"

namespace toto::app {

void TForm_Toto::ConnectMatchHandlers() {
  connect(DBGrid_Spielpaarungen, &widgets::TDBGrid::Exited, this, &TForm_Toto::DBGrid_SpielpaarungenExit);
  connect(DBGrid_System, &widgets::TDBGrid::Exited, this, &TForm_Toto::DBGrid_SystemExit);
  connect(DBEdit_Gruppe_von_Spiel, &widgets::TDBEdit::Changed, this, &TForm_Toto::DBEdit_Gruppe_von_SpielChange);
  connect(DBEdit_Gruppe_bis_Spiel, &widgets::TDBEdit::Changed, this, &TForm_Toto::DBEdit_Gruppe_bis_SpielChange);
  connect(DBEdit_Gruppe_von_Spiel, &widgets::TDBEdit::Exited, this, &TForm_Toto::DBEdit_Gruppe_von_SpielExit);
  connect(DBEdit_Gruppe_bis_Spiel, &widgets::TDBEdit::Exited, this, &TForm_Toto::DBEdit_Gruppe_bis_SpielExit);
}

// The mode follows the check box. Sorted: the games ordered by their largest tendency
// and numbered by position, the grid read-only with whole rows selected, the system
// and the group range to work on, the pool fixed. Unsorted: game order and editing,
// the pool choosable again; the positions of the last sorting stay.
void TForm_Toto::Checkbox_Sortierung_SpieleClick() {
  const bool sorted = Checkbox_Sortierung_Spiele->isChecked();
  SetSystemmodus(sorted);
  const bool data = FDatabaseOpen && FData->Table_Spiele.Active();
  if (data)
    widgets::GuardDataOperation(this, [&] {
      if (sorted)
        FData->Spiele_nach_Tendenz_ordnen();
      else
        FData->Spiele_nach_Nummer_ordnen();
    });
  SetMatchColumns(sorted);
  DBGrid_Spielpaarungen->SetRowSelect(sorted);
  // The grid cannot take the focus while the options check has disabled it.
  if (!sorted && DBGrid_Spielpaarungen->isEnabled()) DBGrid_Spielpaarungen->setFocus();
  if (data)
    widgets::GuardDataOperation(this, [&] {
      if (FData->Table_System.Active()) FData->Table_System.SetFiltered(sorted);
      FData->Table_Spiele.SetFiltered(sorted);
    });
  ApplySortModeStates(sorted);
  DBGrid_System->viewport()->update();
  if (sorted) DBGrid_System->setFocus();
}

void TForm_Toto::ApplySortModeStates(bool sorted) {
  for (widgets::TDBLookupComboBox* list :
       {DBLookupComboBox_Verband, DBLookupComboBox_Spielwoche, DBLookupComboBox_Jahr, DBLookupComboBox_Ziehung})
    EnableList(list, !sorted);
  DBGrid_System->setEnabled(sorted);
  MenuItem_Reihenkuerzung->setEnabled(sorted);
  EnableList(DBLookupComboBox_Gruppe, sorted);
  DBEdit_Gruppe_von_Spiel->setEnabled(sorted);
  DBEdit_Gruppe_bis_Spiel->setEnabled(sorted);
  SpeedButton_Fixtura->setEnabled(!sorted);
  MenuItem_Fixtura->setEnabled(!sorted);
  MenuItem_Gewinnermittlung->setEnabled(!sorted);
  Bedienelemente_aktualisieren();
}

// A match edit still open when the grid is left is stored, and the stored rows no
// longer fit the matches.
void TForm_Toto::DBGrid_SpielpaarungenExit() {
  if (!FDatabaseOpen) return;
  tdb::TTdbTable& spiele = FData->Table_Spiele;
  if (spiele.State() != tdb::dsEdit) return;
  widgets::GuardDataOperation(DBGrid_Spielpaarungen, [&] {
    spiele.Post();
    FData->Reihenstand_zuruecksetzen();
  });
}

}  // namespace toto::app
