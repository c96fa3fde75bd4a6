// The system grid and the group range beside the sorted match list: a new group's
// range, the repairs of an emptied bound, the filters of both grids, and the bounds
// that outdate the stored rows.
#include <QFocusEvent>

#include "tests/app/matches/match_fixture.h"

namespace toto::app::test {
namespace {

class SystemGroupsTest : public MatchViewTest {
 protected:
  void SetUp() override {
    MatchViewTest::SetUp();
    if (HasFatalFailure()) return;
    SetTendencies(kWoche);
    SetSorted(true);
  }
  // Replaces the text of a range edit key by key, as the user types it.
  void TypeRange(widgets::TDBEdit* edit, const QString& keys) {
    Key(edit, Qt::Key_A, "a", Qt::ControlModifier);
    Key(edit, Qt::Key_Delete);
    Type(edit, keys);
  }
  void Leave(widgets::TDBEdit* edit) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &out);
  }
  std::pair<int, int> StoredRange() {
    return {Value("Table_System_GrGruppe_von_Spiel"), Value("Table_System_GrGruppe_bis_Spiel")};
  }
  int MatchRows() { return Main().DBGrid_Spielpaarungen->model()->rowCount(); }
  int SystemRows() { return Main().DBGrid_System->model()->rowCount(); }
};

// Group 3 of a 13-game pool starts as the last three positions; both grids show them,
// and the pool stays fixed while sorted.
TEST_F(SystemGroupsTest, ANewGroupThreeShowsPositionsElevenToThirteenInBothGrids) {
  Choose(Main().DBLookupComboBox_Gruppe, "3");
  EXPECT_EQ(Value("Table_WahlID_Gruppe"), 3);
  EXPECT_EQ(StoredRange(), std::make_pair(11, 13));
  EXPECT_EQ(Main().DBEdit_Gruppe_von_Spiel->text(), "11");
  EXPECT_EQ(Main().DBEdit_Gruppe_bis_Spiel->text(), "13");
  EXPECT_EQ(Column(Main().DBGrid_Spielpaarungen, 0), Numbers({11, 5, 10}));  // positions 11 to 13
  ASSERT_EQ(SystemRows(), 3);
  tdb::TTdbTable& system = Data().Table_System;
  std::vector<int> positions;
  for (system.First(); !system.Eof(); system.Next()) positions.push_back(Value("Table_SystemNr_Reihenfolge"));
  EXPECT_EQ(positions, (std::vector<int>{11, 12, 13}));
  for (QWidget* list : {Main().DBLookupComboBox_Spielwoche, Main().DBLookupComboBox_Jahr,
                        Main().DBLookupComboBox_Ziehung, Main().DBLookupComboBox_Verband})
    EXPECT_FALSE(list->isEnabled()) << list->toolTip().toStdString();
  EXPECT_TRUE(Main().DBGrid_System->isEnabled());
}

// Every keystroke that leaves a number stores the range and filters both grids; an end
// beyond the games or a start of 0 shows everything, a start after the end nothing.
TEST_F(SystemGroupsTest, TypedRangesFilterBothGrids) {
  struct Case {
    const char* Von;
    const char* Bis;
    std::pair<int, int> Stored;
    int Matches, System;
  } const cases[] = {
      {"2", "4", {2, 4}, 3, 3},
      {"5", "3", {5, 3}, 0, 0},
      {"0", "20", {0, 20}, 14, 13},  // the additional game too
      {"12", "14", {12, 14}, 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Von) + " to " + c.Bis);
    TypeRange(Main().DBEdit_Gruppe_von_Spiel, c.Von);
    TypeRange(Main().DBEdit_Gruppe_bis_Spiel, c.Bis);
    EXPECT_EQ(Data().Table_System_Gr.State(), tdb::dsBrowse);
    EXPECT_EQ(StoredRange(), c.Stored);
    EXPECT_EQ(MatchRows(), c.Matches);
    EXPECT_EQ(SystemRows(), c.System);
  }
  EXPECT_TRUE(Messages().Shown.empty());
}

// Leaving a range edit that is empty or "0" restores that end: 1, or the game count.
TEST_F(SystemGroupsTest, LeavingAnEmptiedOrZeroBoundRestoresItsDefault) {
  struct Case {
    bool Start;
    const char* Typed;
    std::pair<int, int> Stored;
  } const cases[] = {
      {true, "", {1, 9}},
      {true, "0", {1, 9}},
      {false, "", {5, 13}},
      {false, "0", {5, 13}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Start ? "start " : "end ") + "'" + c.Typed + "'");
    TypeRange(Main().DBEdit_Gruppe_von_Spiel, "5");
    TypeRange(Main().DBEdit_Gruppe_bis_Spiel, "9");
    ASSERT_EQ(StoredRange(), std::make_pair(5, 9));
    widgets::TDBEdit* edit = c.Start ? Main().DBEdit_Gruppe_von_Spiel : Main().DBEdit_Gruppe_bis_Spiel;
    TypeRange(edit, c.Typed);
    Leave(edit);
    EXPECT_EQ(Data().Table_System_Gr.State(), tdb::dsBrowse);
    EXPECT_EQ(StoredRange(), c.Stored);
    EXPECT_EQ(edit->text(), QString::number(c.Start ? c.Stored.first : c.Stored.second));
    EXPECT_EQ(SystemRows(), c.Stored.second - c.Stored.first + 1);
  }
  EXPECT_TRUE(Messages().Shown.empty());
}

// The first key of a bound outdates counted rows; leaving the grid stores the bound.
TEST_F(SystemGroupsTest, TypingABoundHidesTheStoredRowsAtOnceAndLeavingStoresIt) {
  StoreReducedRows();
  Main().Bedienelemente_aktualisieren();
  ASSERT_TRUE(Main().MenuItem_Reihenkuerzung->isEnabled());
  ASSERT_NE(TypeIntoCell(Main().DBGrid_System, 1, 0, "7"), nullptr);
  EXPECT_TRUE(RowsHidden());
  EXPECT_TRUE(Main().MenuItem_Systemreihen->isEnabled());
  EXPECT_FALSE(Main().MenuItem_Reihenkuerzung->isEnabled());

  Main().DBEdit_Gruppe_von_Spiel->setFocus();  // leaves the grid from the cell editor
  EXPECT_EQ(Data().Table_System.State(), tdb::dsBrowse);
  ASSERT_TRUE(Data().Table_System.Locate("Nr_Reihenfolge", std::int64_t{2}, 0));
  EXPECT_EQ(Value("Table_SystemTipp_1_Min"), 7);
  EXPECT_TRUE(Main().MenuItem_Systemreihen->isEnabled());
  EXPECT_TRUE(Messages().Shown.empty());
}

}  // namespace
}  // namespace toto::app::test
