// The match list in its two modes: the order and positions of the sorted list, the
// ranked outcomes and the ranking per position, editing and what it outdates, and the
// way back to game order.
#include <QFontInfo>

#include "rows/tip_ranking.h"
#include "tests/app/matches/match_fixture.h"

namespace toto::app::test {
namespace {

// The ranked outcomes of a game as the grid shows them ("" for none).
std::vector<QString> RankedTexts(const TTendenzen& t) {
  if (!t.Eins || !t.Null || !t.Zwei) return {"", "", ""};
  const rows::Ausgaenge_nach_Rang rang = rows::Tipp_Rangfolge(t.Eins, t.Null, t.Zwei);
  return {QString::number(rang[0]), QString::number(rang[1]), QString::number(rang[2])};
}

TEST_F(MatchViewTest, SortingNumbersTheGamesByLargestTendencyAndRanksAllButTheAdditionalGame) {
  SetTendencies(kWoche);
  SetSorted(true);
  widgets::TDBGrid* grid = Main().DBGrid_Spielpaarungen;

  // Group 1 spans the 13 games; the additional game, position 14, lies outside it.
  const std::vector<int> shown(kWoche_sortiert.begin(), kWoche_sortiert.begin() + 13);
  std::vector<QString> numbers;
  for (int game : shown) numbers.push_back(QString::number(game));
  EXPECT_EQ(Column(grid, 0), numbers);
  EXPECT_EQ(Titles(grid), (std::vector<QString>{"Nr", " Heimteam", "-", " Auswärtsteam", "G", "2.T", "3.T", "", "T"}));
  for (int row = 0; row < 13; ++row) {
    const TTendenzen& t = kWoche[shown[row] - 1];
    SCOPED_TRACE("game " + std::to_string(shown[row]));
    EXPECT_EQ((std::vector<QString>{Column(grid, 4)[row], Column(grid, 5)[row], Column(grid, 6)[row]}), RankedTexts(t));
    // The ranking the rows are computed with: position -> game and outcomes.
    EXPECT_EQ(Data().Rangfolge.Spiel_an_Position[row], shown[row]);
    EXPECT_EQ(Data().Rangfolge.Ausgang[row], rows::Tipp_Rangfolge(t.Eins.value_or(0), t.Null.value_or(0), t.Zwei.value_or(0)));
  }
  // Game 11 lacks a tendency: no ranked outcomes, sorted by its largest present one (38).
  EXPECT_EQ(Column(grid, 4)[10], "");
  EXPECT_EQ(Data().Rangfolge.Spiel_an_Position[13], 0) << "the additional game is not ranked";

  // Read-only, whole rows, game numbers regular.
  const QModelIndex first = grid->model()->index(0, 4);
  EXPECT_FALSE(grid->model()->flags(first) & Qt::ItemIsEditable);
  EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_FALSE(grid->model()->data(grid->model()->index(0, 0), Qt::FontRole).value<QFont>().bold());

  // Back in game order the positions of the sorting stay, the additional game's too.
  SetSorted(false);
  ASSERT_EQ(Column(grid, 0), Numbers({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
  tdb::TTdbTable& spiele = Data().Table_Spiele;
  for (spiele.First(); !spiele.Eof(); spiele.Next()) {
    const int game = Value("Table_SpieleNr_Spiel_Toto");
    const int position = static_cast<int>(std::find(kWoche_sortiert.begin(), kWoche_sortiert.end(), game) -
                                          kWoche_sortiert.begin()) + 1;
    EXPECT_EQ(Value("Table_SpieleNr_Reihenfolge"), position) << "game " << game;
  }
  EXPECT_TRUE(Messages().Shown.empty());
}

// Equal largest tendencies leave the order to the index: game number ascending.
TEST_F(MatchViewTest, AFourteenGameListWithEqualLargestTendenciesFollowsTheIndexOrder) {
  data::TDataModule_Toto& d = Data();
  d.Table_Toto.Edit();
  d.Feld("Table_TotoAnzahl_Spiele").SetAsInteger(14);
  d.Feld("Table_TotoZusatzspiel").SetAsString("f");
  d.Table_Toto.Post();
  Choose(Main().DBLookupComboBox_Spielwoche, "Woche 51");  // a new week: 14 games
  ASSERT_EQ(d.Table_Spiele.RecordCount(), 14);
  const std::vector<TTendenzen> week = {{50, 30, 20}, {30, 50, 20}, {20, 30, 50}, {60, 20, 20}, {40, 40, 20},
                                        {20, 40, 40}, {40, 20, 40}, {50, 25, 25}, {33, 33, 33}, {60, 30, 10},
                                        {45, 45, 10}, {10, 45, 45}, {33, 33, 34}, {50, 50, 0}};
  SetTendencies(week);
  SetSorted(true);

  const std::vector<int> order = {4, 10, 1, 2, 3, 8, 14, 11, 12, 5, 6, 7, 13, 9};
  widgets::TDBGrid* grid = Main().DBGrid_Spielpaarungen;
  std::vector<QString> numbers;
  for (int game : order) numbers.push_back(QString::number(game));
  EXPECT_EQ(Column(grid, 0), numbers);
  for (int p = 1; p <= 14; ++p) {
    const TTendenzen& t = week[order[p - 1] - 1];
    SCOPED_TRACE("position " + std::to_string(p));
    EXPECT_EQ(d.Rangfolge.Spiel_an_Position[p - 1], order[p - 1]);
    EXPECT_EQ(d.Rangfolge.Ausgang[p - 1], rows::Tipp_Rangfolge(t.Eins, t.Null, t.Zwei));
    EXPECT_EQ((std::vector<QString>{Column(grid, 4)[p - 1], Column(grid, 5)[p - 1], Column(grid, 6)[p - 1]}),
              RankedTexts(t));
  }
  EXPECT_EQ(Main().DBGrid_System->model()->rowCount(), 14);
}

// After a reduction, the first key typed into a tendency hides the stored rows; leaving
// the grid stores the edit. Sorted, no cell opens for editing.
TEST_F(MatchViewTest, EditingATendencyOutdatesTheRowsAtOnceAndLeavingStoresIt) {
  SetTendencies(kWoche);
  StoreReducedRows();
  widgets::TDBGrid* grid = Main().DBGrid_Spielpaarungen;
  ASSERT_NE(TypeIntoCell(grid, 1, 4, "4"), nullptr);
  EXPECT_TRUE(RowsHidden()) << "the typed key alone outdates the rows";
  EXPECT_FALSE(Main().MenuItem_Reihenkuerzung->isEnabled());
  EXPECT_EQ(Data().Table_Spiele.State(), tdb::dsEdit);

  Main().Checkbox_Sortierung_Spiele->setFocus();  // leaves the grid from the cell editor
  EXPECT_EQ(Data().Table_Spiele.State(), tdb::dsBrowse);
  ASSERT_TRUE(Data().Table_Spiele.Locate("Nr_Spiel_Toto", std::int64_t{2}, 0));
  EXPECT_EQ(Value("Table_SpieleTendenz_1"), 4);

  SetSorted(true);
  EXPECT_EQ(TypeIntoCell(grid, 0, 4, "1"), nullptr);
  EXPECT_EQ(TypeIntoCell(grid, 0, 1, "x"), nullptr);
  EXPECT_EQ(Data().Table_Spiele.State(), tdb::dsBrowse);
  EXPECT_TRUE(Messages().Shown.empty());
}

// The menu item toggles the box; each mode sets titles, fonts, editing and the controls
// it allows.
TEST_F(MatchViewTest, TheMenuItemSwitchesModesAndGameOrderRestoresTitlesBoldNumbersAndEditing) {
  TForm_Toto& m = Main();
  SetTendencies(kWoche);
  struct Mode {
    bool Sorted;
    std::vector<QString> Titles;
    bool Bold, Editable, Pool, System;
  } const modes[] = {
      {true, {"G", "2.T", "3.T"}, false, false, false, true},
      {false, {"1%", "0%", "2%"}, true, true, true, false},
  };
  for (const Mode& mode : modes) {
    SCOPED_TRACE(mode.Sorted ? "sorted" : "unsorted");
    m.MenuItem_Spiele_sortieren->trigger();
    ASSERT_EQ(m.Checkbox_Sortierung_Spiele->isChecked(), mode.Sorted);
    EXPECT_EQ(m.Systemmodus, mode.Sorted);
    widgets::TDBGrid* grid = m.DBGrid_Spielpaarungen;
    const std::vector<QString> titles = Titles(grid);
    EXPECT_EQ(std::vector<QString>(titles.begin() + 4, titles.begin() + 7), mode.Titles);
    EXPECT_EQ(grid->model()->data(grid->model()->index(0, 0), Qt::FontRole).value<QFont>().bold(), mode.Bold);
    EXPECT_EQ(bool(grid->model()->flags(grid->model()->index(0, 4)) & Qt::ItemIsEditable), mode.Editable);
    EXPECT_EQ(grid->selectionBehavior(), mode.Editable ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
    for (QWidget* list : {m.DBLookupComboBox_Verband, m.DBLookupComboBox_Spielwoche, m.DBLookupComboBox_Jahr,
                          m.DBLookupComboBox_Ziehung})
      EXPECT_EQ(list->isEnabled(), mode.Pool) << list->toolTip().toStdString();
    EXPECT_EQ(m.SpeedButton_Fixtura->isEnabled(), mode.Pool);
    EXPECT_EQ(m.MenuItem_Gewinnermittlung->isEnabled(), mode.Pool);
    for (QWidget* control : {static_cast<QWidget*>(m.DBGrid_System), static_cast<QWidget*>(m.DBLookupComboBox_Gruppe),
                             static_cast<QWidget*>(m.DBEdit_Gruppe_von_Spiel),
                             static_cast<QWidget*>(m.DBEdit_Gruppe_bis_Spiel)})
      EXPECT_EQ(control->isEnabled(), mode.System) << control->toolTip().toStdString();
    // Not counted yet: only "Systemreihen", and only while sorted.
    EXPECT_EQ(m.MenuItem_Systemreihen->isEnabled(), mode.Sorted);
    EXPECT_FALSE(m.MenuItem_Reihenkuerzung->isEnabled());
    EXPECT_EQ(Data().Table_System.Filtered(), mode.Sorted);
    EXPECT_EQ(Data().Table_Spiele.Filtered(), mode.Sorted);
  }
  EXPECT_EQ(Data().Table_Spiele.IndexName(), "sys_primary");
  EXPECT_TRUE(Messages().Shown.empty());
}

}  // namespace
}  // namespace toto::app::test
