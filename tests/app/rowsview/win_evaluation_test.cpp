// The win evaluation from the menu: correct tips per stored row against the results,
// by game number, up to the first blank row; and the rank filter of the winnings grid.
#include <QAction>

#include "tests/app/rowsview/rows_view_fixture.h"

namespace toto::app::test {
namespace {

constexpr int kRichtigeColumn = 17;  // "R" in the rows grid

// The same tips with the first `wrong` of games 1 … n changed to another outcome.
TTipps Wrong(TTipps tips, int wrong) {
  for (int i = 0; i < wrong; ++i) tips[i] = (*tips[i] + 1) % 3;
  return tips;
}

struct EvaluationCase {
  const char* Name;
  TTipps Results;
  std::vector<TTipps> Rows;
  std::vector<int> Expected;  // -1: Richtige stays null
};

std::vector<EvaluationCase> Cases() {
  const TTipps results13 = Tipps("1021102110211");
  std::vector<EvaluationCase> cases = {
      // Nothing compares equal with a game that has no result.
      {"no result entered yet", TTipps{}, {Tipps("1021102110211"), Tipps("0000000000000")}, {0, 0}},
      // Game 14 has no result and the rows no tip there: that column never counts.
      {"13 games", results13, {results13, Wrong(results13, 2), Tipps("2102210221022")}, {13, 11, 0}},
      // The additional game of an 11-game pool sits in the twelfth column; a draw
      // there (0) counts like any other tip.
      {"11 games and the additional game",
       Tipps("102110211020"),
       {Tipps("102110211020"), Tipps("102110211021"), Tipps("000000000000")},
       {12, 11, 4}},
  };
  // Rows 1 … 8 of the latest run, rows 9 … 20 left blank by an earlier, longer one.
  EvaluationCase blank{"rows 9 to 20 blank", results13, {}, {}};
  for (int i = 0; i < 8; ++i) {
    blank.Rows.push_back(Wrong(results13, i));
    blank.Expected.push_back(13 - i);
  }
  for (int i = 8; i < 20; ++i) {
    blank.Rows.push_back(TTipps{});
    blank.Expected.push_back(-1);
  }
  cases.push_back(blank);
  // A run cancelled before its first row leaves only blank rows: none gets a count.
  cases.push_back({"every row blank", results13, {TTipps{}, TTipps{}}, {-1, -1}});
  return cases;
}

TEST_F(RowsViewTest, WinEvaluationCountsCorrectTipsByGameNumberUpToTheFirstBlankRow) {
  for (const EvaluationCase& c : Cases()) {
    SCOPED_TRACE(c.Name);
    SetResults(c.Results);  // editing a match outdates the rows; the row command shows them again
    // Counts of an earlier evaluation; blanking a row cleared its count.
    std::vector<std::optional<int>> earlier;
    for (const TTipps& row : c.Rows) earlier.push_back(row[0] ? std::optional<int>(5) : std::nullopt);
    StoreRows(c.Rows, earlier);
    MarkRows(true);
    Data().Table_Reihen.Last();
    ASSERT_TRUE(Main().MatchViewVisible());

    Main().MenuItem_Gewinnermittlung->trigger();

    EXPECT_EQ(Richtige(), c.Expected);
    EXPECT_FALSE(Main().MatchViewVisible());
    EXPECT_FALSE(Main().Panel_Reihen->isHidden());
    EXPECT_EQ(F("Table_ReihenReihe").AsInteger(), 1);  // back on the first row
    const widgets::TDBGridModel* grid = Main().DBGrid_Reihen->GridModel();
    EXPECT_EQ(grid->data(grid->index(0, kRichtigeColumn), Qt::DisplayRole).toString(),
              c.Expected[0] < 0 ? QString() : QString::number(c.Expected[0]));
    EXPECT_EQ(Main().DBGrid_Spielpaarungen->DataSource(), &Data().DataSource_Spiele);
    EXPECT_EQ(F("Table_SpieleNr_Spiel_Toto").AsInteger(), 1);
    Main().SpeedButton_Spielpaarungen_ReihenClick();  // back to the match view
  }
  EXPECT_TRUE(Messages().Shown.empty());
}

class RankFilterTest : public RowsViewTest {
 protected:
  // Rows 1 … 6 with 13, 12, 12, 11, 0 and null correct tips, shown in the rows view.
  void SetUp() override {
    RowsViewTest::SetUp();
    StoreRows(std::vector<TTipps>(6, Tipps("1021102110211")), {13, 12, 12, 11, 0, std::nullopt});
    MarkRows(true);
    Main().SpeedButton_Spielpaarungen_ReihenClick();
  }
  // Chooses the winnings line of a rank ("1." is line 0) as a click in the grid does.
  void ChooseRank(int line) {
    widgets::TDBGrid* grid = Main().DBGrid_Gewinn;
    grid->setCurrentIndex(grid->GridModel()->index(line, 1));
    ASSERT_EQ(F("Table_GewinnRang").AsString(), std::to_string(line + 1) + ".");
  }
};

TEST_F(RankFilterTest, TheWinningsGridShowsTheRowsOfTheChosenRankWhileItHasTheFocus) {
  ASSERT_EQ(ShownRows(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  // Before any rank was chosen the filter value is 0: rows with 0 or null correct tips.
  Focus(Main().DBGrid_Gewinn);
  EXPECT_EQ(ShownRows(), (std::vector<int>{5, 6}));

  const struct {
    int Line;
    std::vector<int> Rows;
  } ranks[] = {{1, {2, 3}}, {0, {1}}, {3, {}}, {2, {4}}};  // ranks need 13, 12, 11, 10
  for (const auto& r : ranks) {
    SCOPED_TRACE(r.Line);
    ChooseRank(r.Line);
    EXPECT_EQ(ShownRows(), r.Rows);
  }

  Focus(Main().DBGrid_Reihen);  // leaving the grid shows every row again
  EXPECT_FALSE(Data().Table_Reihen.Filtered());
  EXPECT_EQ(ShownRows(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  Focus(Main().DBGrid_Gewinn);  // the last rank chosen is kept
  EXPECT_EQ(ShownRows(), (std::vector<int>{4}));
  EXPECT_TRUE(Messages().Shown.empty());
}

// The menu opens without taking the focus from the winnings grid: the evaluation then
// still counts every row, and the rows of the chosen rank show up afterwards.
TEST_F(RankFilterTest, AnEvaluationWhileTheFilterIsOnCountsEveryRow) {
  const TTipps results = Tipps("1021102110211");
  SetResults(results);
  StoreRows({results, Wrong(results, 1), Wrong(results, 2), Wrong(results, 1)});
  MarkRows(true);
  Focus(Main().DBGrid_Gewinn);
  ChooseRank(1);
  EXPECT_EQ(ShownRows(), std::vector<int>{});

  Main().MenuItem_GewinnermittlungClick();

  EXPECT_EQ(Richtige(), (std::vector<int>{13, 12, 11, 12}));
  EXPECT_TRUE(Data().Table_Reihen.Filtered());
  EXPECT_EQ(ShownRows(), (std::vector<int>{2, 4}));
}

}  // namespace
}  // namespace toto::app::test
