// The rows view: the grids bound to the stored rows or to nothing, the security grid
// following the selected row, prize entry in the winnings grid, and the chart of the
// security per rank following the rows grid.
#include "tests/app/rowsview/rows_view_fixture.h"

#include "app/security_chart.h"

namespace toto::app::test {
namespace {

QString Cell(widgets::TDBGrid* grid, int row, int column) {
  return grid->GridModel()->data(grid->GridModel()->index(row, column), Qt::DisplayRole).toString();
}

// Selects a row of the rows grid as a click does.
void SelectRow(TForm_Toto& main, int row) {
  main.DBGrid_Reihen->setCurrentIndex(main.DBGrid_Reihen->GridModel()->index(row, 2));
}

TEST_F(RowsViewTest, TheGridsShowTheStoredRowsAndTheSecurityOfTheSelectedRowOnlyWhileTheyAreCurrent) {
  StoreRows({Tipps("1021102110211"), Tipps("0000000000000"), Tipps("2222222222222")});
  for (int reihe = 1; reihe <= 3; ++reihe)
    StoreSecurity(reihe, {{1, reihe * 10 + 1}, {2, reihe * 10 + 2}, {3, reihe * 10 + 3}, {4, reihe * 10 + 4}});
  MarkRows(true);
  Main().SpeedButton_Spielpaarungen_ReihenClick();
  EXPECT_EQ(ShownRows(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Cell(Main().DBGrid_Reihen, 0, 2), "1");   // game 1
  EXPECT_EQ(Cell(Main().DBGrid_Reihen, 0, 3), "0");   // game 2
  EXPECT_EQ(Cell(Main().DBGrid_Reihen, 0, 15), "");   // game 14: null

  SelectRow(Main(), 1);
  widgets::TDBGrid* security = Main().DBGrid_Sicherheit;
  ASSERT_EQ(security->GridModel()->rowCount(), 4);
  for (int rang = 1; rang <= 4; ++rang) {
    SCOPED_TRACE(rang);
    EXPECT_EQ(Cell(security, rang - 1, 0), QString::number(20 + rang));  // "%"
    EXPECT_EQ(Cell(security, rang - 1, 1), QString::number(rang));       // "Min"
    EXPECT_EQ(Cell(security, rang - 1, 2), QString::number(rang + 10));  // "Max"
  }
  SelectRow(Main(), 2);
  EXPECT_EQ(Cell(security, 0, 0), "31");

  MarkRows(false);  // the system was edited: the rows are outdated
  EXPECT_EQ(Main().DBGrid_Reihen->DataSource(), &Data().DataSource_Dummy);
  EXPECT_EQ(security->DataSource(), &Data().DataSource_Dummy);
  EXPECT_EQ(Main().DBGrid_Reihen->GridModel()->rowCount(), 0);
  EXPECT_EQ(security->GridModel()->rowCount(), 0);
  MarkRows(true);
  EXPECT_EQ(Main().DBGrid_Reihen->DataSource(), &Data().DataSource_Reihen);
  EXPECT_EQ(security->DataSource(), &Data().DataSource_Sicherheit);
}

TEST_F(RowsViewTest, PrizesAreEnteredInTheWinningsGridWithTheTimesSignAndTwoDecimals) {
  Main().SpeedButton_Spielpaarungen_ReihenClick();
  widgets::TDBGrid* grid = Main().DBGrid_Gewinn;
  widgets::TDBGridModel* model = grid->GridModel();
  ASSERT_EQ(model->rowCount(), 4);  // ranks 1 to 4 of the association
  EXPECT_EQ(Cell(grid, 0, 0), "1.");
  // Rank and times sign are not for typing into; number and prize are.
  EXPECT_FALSE(model->flags(model->index(0, 0)) & Qt::ItemIsEditable);
  EXPECT_FALSE(model->flags(model->index(0, 2)) & Qt::ItemIsEditable);
  ASSERT_TRUE(model->setData(model->index(0, 1), "3", Qt::EditRole));
  ASSERT_TRUE(model->setData(model->index(0, 3), "1234", Qt::EditRole));
  ASSERT_TRUE(model->GotoRow(1));  // leaving the line posts it
  EXPECT_EQ(Data().Table_Gewinn.State(), tdb::dsBrowse);

  const struct {
    int Line;
    QString Anzahl, Mal, Gewinn;
  } lines[] = {{0, "3", "x", "1234,00"}, {1, "", "", ""}};  // German decimal comma
  for (const auto& l : lines) {
    SCOPED_TRACE(l.Line);
    EXPECT_EQ(Cell(grid, l.Line, 1), l.Anzahl);
    EXPECT_EQ(Cell(grid, l.Line, 2), l.Mal);
    EXPECT_EQ(Cell(grid, l.Line, 3), l.Gewinn);
  }
  EXPECT_TRUE(Messages().Shown.empty());
}

TEST_F(RowsViewTest, TheChartDrawsTheSecurityOfTheStoredRowsAndMarksTheSelectedOne) {
  // Rows 1 … 4 of the latest run, rows 5 and 6 blank; rank 3 was not evaluated (null).
  StoreRows({Tipps("1021102110211"), Tipps("1021102110210"), Tipps("1021102110201"), Tipps("1021102110011"),
             TTipps{}, TTipps{}});
  for (int reihe = 1; reihe <= 4; ++reihe)
    StoreSecurity(reihe, {{1, reihe * 10}, {2, reihe * 20}, {3, std::nullopt}});
  StoreSecurity(6, {{1, 99}});  // left over from an earlier run: not part of the course
  MarkRows(true);
  TSicherheitsdiagramm* chart = Main().Diagramm_Sicherheit;
  EXPECT_TRUE(chart->isHidden());  // shown with the rows view only
  Main().SpeedButton_Spielpaarungen_ReihenClick();
  EXPECT_FALSE(chart->isHidden());

  using K = TSicherheitsdiagramm::TKurve;
  EXPECT_EQ(chart->Reihen(), 4);
  const std::map<int, K> expected = {{1, K{{1, 10}, {2, 20}, {3, 30}, {4, 40}}},
                                     {2, K{{1, 20}, {2, 40}, {3, 60}, {4, 80}}}};
  EXPECT_EQ(chart->Kurven(), expected);

  SelectRow(Main(), 2);
  EXPECT_EQ(chart->Markierung(), 3);
  EXPECT_EQ(chart->Legende(2), "Rang 2.: 60 %");
  EXPECT_EQ(chart->Legende(3), "Rang 3.");
  QApplication::processEvents();
  EXPECT_FALSE(chart->grab().isNull());

  MarkRows(false);  // outdated rows are not drawn either
  EXPECT_EQ(chart->Reihen(), 0);
  EXPECT_TRUE(chart->Kurven().empty());
  EXPECT_EQ(chart->Markierung(), 0);

  Main().SpeedButton_Spielpaarungen_ReihenClick();
  EXPECT_TRUE(chart->isHidden());
}

}  // namespace
}  // namespace toto::app::test
