// Input that does not fit a number cell is refused where it is typed: keys that would
// make a letter, a negative number or a number above the range are not taken, and a
// number below the range is not stored but answered with a German message. What is
// stored stays as it was.
#include "tests/app/matches/match_fixture.h"

namespace toto::app::test {
namespace {

struct RefusedCase {
  const char* Name;
  int Column;          // of the grid, row 0
  const char* Keys;    // typed over the selected cell text
  const char* Shown;   // the editor's text afterwards
  bool Commit;         // Return (else Escape)
  const char* Message;  // reported on Return, "" for none
  const char* Stored;  // field component looked at
  const char* After;   // its text afterwards; nullptr: unchanged
};

class RefusedInputTest : public MatchViewTest {
 protected:
  // Types into the cell, checks the editor, commits or cancels, and leaves the record.
  void Run(widgets::TDBGrid* grid, const RefusedCase& c) {
    SCOPED_TRACE(c.Name);
    Messages().Shown.clear();
    tdb::TDataSet& ds = *grid->DataSource()->DataSet();
    ds.First();
    const std::string before = Data().Feld(c.Stored).AsString();
    QLineEdit* editor = TypeIntoCell(grid, 0, c.Column, c.Keys);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), c.Shown);
    Key(editor, c.Commit ? Qt::Key_Return : Qt::Key_Escape);
    QApplication::processEvents();  // a commit comes queued
    if (grid->indexWidget(grid->currentIndex())) Key(editor, Qt::Key_Escape);  // refused: still open
    if (*c.Message) {
      ASSERT_EQ(Messages().Shown.size(), 1u);
      EXPECT_TRUE(Messages().Shown[0].Text.endsWith(c.Message)) << Messages().Shown[0].Text.toStdString();
    } else {
      EXPECT_TRUE(Messages().Shown.empty());
    }
    if (ds.State() == tdb::dsEdit) {
      if (c.After)
        ds.Post();  // as leaving the row does
      else
        Key(grid, Qt::Key_Escape);  // the record's edit too
    }
    EXPECT_EQ(ds.State(), tdb::dsBrowse);
    EXPECT_EQ(Data().Feld(c.Stored).AsString(), c.After ? std::string(c.After) : before);
  }
};

TEST_F(RefusedInputTest, NumberCellsOfTheMatchAndSystemGridsTakeOnlyNumbersThatFit) {
  SetTendencies(kWoche);
  Data().Table_Spiele.First();
  const RefusedCase matches[] = {
      {"letter as game number", 0, "x", "1", false, "", "Table_SpieleNr_Spiel_Toto", nullptr},
      {"game number 16", 0, "16", "1", false, "", "Table_SpieleNr_Spiel_Toto", nullptr},
      {"game number 0", 0, "0", "0", true, "Bitte eine ganze Zahl von 1 bis 15 eingeben.", "Table_SpieleNr_Spiel_Toto",
       nullptr},
      {"tendency 101", 4, "101", "10", false, "", "Table_SpieleTendenz_1", nullptr},
      {"tendency with letters", 5, "3b", "3", false, "", "Table_SpieleTendenz_0", nullptr},
      {"negative tendency", 6, "-", "30", false, "", "Table_SpieleTendenz_2", nullptr},
      {"letter as result", 8, "a", "", false, "", "Table_SpieleTotoergebnis", nullptr},
      {"tendency 100 fits", 4, "100", "100", true, "", "Table_SpieleTendenz_1", "100"},
  };
  for (const RefusedCase& c : matches) Run(Main().DBGrid_Spielpaarungen, c);

  SetSorted(true);
  const RefusedCase bounds[] = {
      {"negative bound", 0, "-2", "2", false, "", "Table_SystemTipp_1_Min", nullptr},
      {"letter as bound", 1, "z", "", false, "", "Table_SystemTipp_2_Max", nullptr},
  };
  for (const RefusedCase& c : bounds) Run(Main().DBGrid_System, c);

  // The range edits take digits only.
  widgets::TDBEdit* von = Main().DBEdit_Gruppe_von_Spiel;
  Type(von, "a-");
  EXPECT_EQ(von->text(), "1");
  EXPECT_EQ(Data().Table_System_Gr.State(), tdb::dsBrowse);
  EXPECT_EQ(Value("Table_System_GrGruppe_von_Spiel"), 1);
}

}  // namespace
}  // namespace toto::app::test
