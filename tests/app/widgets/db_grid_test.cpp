// The grid over a data source: rows and columns, the dataset following the selection
// and back, cell edits posted on leaving the row, Escape, refused values.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "app/widgets/db_grid.h"
#include "engine/access/dataset/abort.h"
#include "engine/access/dataset/field_types.h"
#include "engine/access/dataset/mem_dataset.h"
#include "tests/app/widgets/widget_fixture.h"

namespace toto::widgets::test {
namespace {

using namespace tdb;

// The fixture has three records, one with a null Tendenz_1, and a grid with four columns. The last
// column has no field and only serves as a spacer.
class GridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Errors().clear();
    spiele.Name = "Table_Spiele";
    spiele.AddColumn("Nr", ftSmallint);
    spiele.AddColumn("Heimmannschaft", ftString, 20);
    spiele.AddColumn("Tendenz_1", ftFloat);
    spiele.Open();
    spiele.AppendRecord({std::int64_t{1}, "M\xFC" "nchen", 45.5});  // Windows-1252 ü
    spiele.AppendRecord({std::int64_t{2}, "K\xF6ln", 30.0});
    spiele.AppendRecord({std::int64_t{3}, "Bremen", Null});
    // The dataset starts on the first record, so the grid's current row starts at 0.
    spiele.First();
    source.SetDataSet(&spiele);
    std::vector<TDBGridColumn> columns(4);
    columns[0].FieldName = "Nr";
    columns[0].Title = "Nr";
    columns[0].Width = 30;
    // A read-only column's cells are not editable; the flags check in the first test relies on
    // this.
    columns[0].ReadOnly = true;
    columns[1].FieldName = "Heimmannschaft";
    columns[1].Title = " Heimteam";
    columns[1].Width = 152;
    columns[1].Alignment = Qt::AlignCenter;
    columns[1].TitleAlignment = Qt::AlignCenter;
    columns[2].FieldName = "Tendenz_1";
    columns[2].Title = "1%";
    columns[2].Width = 50;
    columns[2].Alignment = Qt::AlignCenter;
    // With "0.00" the value 45.5 shows as "45,50", with a decimal comma.
    columns[2].DisplayFormat = "0.00";
    columns[2].Color = QColor(Qt::darkBlue);
    // This column has no FieldName, so its cells show empty text.
    columns[3].Width = 5;  // spacer
    grid.SetColumns(columns);
    grid.SetDataSource(&source);
    grid.resize(260, 120);
    grid.show();
  }
  QString Cell(int row, int column) {
    return grid.model()->data(grid.model()->index(row, column), Qt::DisplayRole).toString();
  }
  // Reads the record buffers instead of the current field. The result is what a post has written,
  // not what is waiting in the edit buffer.
  std::string Stored(int row, const char* field) {
    std::vector<TRecordBuffer> rows;
    spiele.ReadVisibleRecords(rows);
    return spiele.FieldByName(field)->DisplayTextOf(spiele.FieldByName(field)->CellOf(rows[row]));
  }
  // Opens the editor of a cell with F2, replaces its text, and confirms with Return.
  void EditCell(int row, int column, const QString& text) {
    grid.setCurrentIndex(grid.model()->index(row, column));
    SendKey(&grid, Qt::Key_F2);
    // The cell editor is looked for as a QLineEdit child of the viewport. Without one the helper
    // stops with the assertion.
    auto* editor = grid.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr) << "no cell editor opened";
    editor->selectAll();
    TypeText(editor, text);
    SendKey(editor, Qt::Key_Return);
  }
  int Nr() { return spiele.FieldByName("Nr")->AsInteger(); }

  TMemDataSet spiele;
  TDataSource source;
  TDBGrid grid;
};

TEST_F(GridTest, ShowsRecordsColumnsAndConvertedText) {
  ASSERT_EQ(grid.model()->rowCount(), 3);
  ASSERT_EQ(grid.model()->columnCount(), 4);
  EXPECT_EQ(Cell(0, 1), QString::fromUtf8("München"));
  EXPECT_EQ(Cell(0, 2), "45,50");
  EXPECT_EQ(Cell(2, 2), "");
  EXPECT_EQ(Cell(0, 3), "");
  EXPECT_EQ(grid.model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), " Heimteam");
  EXPECT_EQ(grid.columnWidth(1), 152);
  EXPECT_FALSE(grid.model()->flags(grid.model()->index(0, 0)) & Qt::ItemIsEditable);
  EXPECT_TRUE(grid.model()->flags(grid.model()->index(0, 1)) & Qt::ItemIsEditable);
  EXPECT_EQ(grid.currentIndex().row(), 0);
  // The dataset moves: the selection follows.
  spiele.Last();
  EXPECT_EQ(grid.currentIndex().row(), 2);
  ASSERT_TRUE(spiele.Locate("Nr", std::int64_t{2}, 0));
  EXPECT_EQ(grid.currentIndex().row(), 1);
  // The selection moves: the dataset follows.
  grid.setCurrentIndex(grid.model()->index(0, 1));
  EXPECT_EQ(Nr(), 1);
  SendKey(&grid, Qt::Key_Down);
  EXPECT_EQ(Nr(), 2);
  // Moving to another column is reported.
  std::vector<int> entered;
  QObject::connect(&grid, &TDBGrid::ColumnEntered, [&](int c) { entered.push_back(c); });
  // The first call leaves column 1 for column 2 and reports 2. The second call stays in column 2
  // and reports nothing, so the list holds only {2}.
  grid.setCurrentIndex(grid.model()->index(1, 2));
  grid.setCurrentIndex(grid.model()->index(0, 2));
  EXPECT_EQ(entered, std::vector<int>{2});
  // A data source without dataset shows nothing.
  TDataSource dummy;
  // A source without a dataset gives zero rows. The original source is set again afterwards.
  grid.SetDataSource(&dummy);
  EXPECT_EQ(grid.model()->rowCount(), 0);
  grid.SetDataSource(&source);
  // Saves a picture of the grid into the build directory.
  grid.grab().save(QString(TOTO_BINARY_DIR) + "/widgets_grid.png");
}

TEST_F(GridTest, EditedCellIsPostedWhenLeavingTheRow) {
  // The edit puts the dataset into edit. The field and the cell show the new text, but the stored
  // record still holds the old one.
  EditCell(1, 1, QString::fromUtf8("Düsseldorf"));
  EXPECT_EQ(spiele.State(), dsEdit);
  EXPECT_EQ(spiele.FieldByName("Heimmannschaft")->AsString(), "D\xFCsseldorf");
  EXPECT_EQ(Stored(1, "Heimmannschaft"), "K\xF6ln");  // not yet written
  EXPECT_EQ(Cell(1, 1), QString::fromUtf8("Düsseldorf"));
  // Moving down posts the row and makes record 3 current.
  SendKey(&grid, Qt::Key_Down);  // leave the row
  EXPECT_EQ(spiele.State(), dsBrowse);
  EXPECT_EQ(Nr(), 3);
  EXPECT_EQ(Stored(1, "Heimmannschaft"), "D\xFCsseldorf");
  EXPECT_EQ(Cell(1, 1), QString::fromUtf8("Düsseldorf"));
  EXPECT_TRUE(Errors().empty());
}

TEST_F(GridTest, EscapeRestoresTheCell) {
  // "12,5" is shown with the format as "12,50".
  EditCell(2, 2, "12,5");
  EXPECT_EQ(spiele.State(), dsEdit);
  EXPECT_EQ(Cell(2, 2), "12,50");
  // Escape cancels the edit. The field is null again, and the cursor stays on row 2.
  SendKey(&grid, Qt::Key_Escape);
  EXPECT_EQ(spiele.State(), dsBrowse);
  EXPECT_TRUE(spiele.FieldByName("Tendenz_1")->IsNull());
  EXPECT_EQ(Cell(2, 2), "");
  EXPECT_EQ(Stored(2, "Tendenz_1"), "");
  EXPECT_EQ(grid.currentIndex().row(), 2);
}

TEST_F(GridTest, RefusedValueIsReportedAndNothingChanges) {
  // The field cannot take "viel" as a float. One message is reported, and the value and cell stay
  // 45.5 / "45,50".
  EditCell(0, 2, "viel");
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0], QString::fromUtf8("'viel' ist kein gültiger Gleitkommawert"));
  EXPECT_DOUBLE_EQ(spiele.FieldByName("Tendenz_1")->AsFloat(), 45.5);
  EXPECT_EQ(Cell(0, 2), "45,50");
}

TEST_F(GridTest, RefusedPostKeepsTheRowAndAbortIsSilent) {
  // BeforePost calls Abort for the text "X". Leaving the row then fails without a message, and the
  // dataset stays in edit on record 1.
  spiele.BeforePost = [](TDataSet& ds) {
    if (ds.FieldByName("Heimmannschaft")->AsString() == "X") Abort();
  };
  EditCell(0, 1, "X");
  SendKey(&grid, Qt::Key_Down);
  EXPECT_EQ(spiele.State(), dsEdit);
  EXPECT_EQ(Nr(), 1);
  EXPECT_EQ(grid.currentIndex().row(), 0);
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(Stored(0, "Heimmannschaft"), "M\xFCnchen");
  // After Escape has cancelled the edit, Down can leave the row again.
  SendKey(&grid, Qt::Key_Escape);
  EXPECT_EQ(spiele.State(), dsBrowse);
  SendKey(&grid, Qt::Key_Down);
  EXPECT_EQ(Nr(), 2);
}

TEST_F(GridTest, AppendedRecordShowsAsAnExtraRow) {
  // The appended record shows as a fourth row and becomes current.
  spiele.Append();
  ASSERT_EQ(grid.model()->rowCount(), 4);
  EXPECT_EQ(grid.currentIndex().row(), 3);
  spiele.FieldByName("Nr")->SetAsInteger(4);
  EXPECT_EQ(Cell(3, 0), "4");
  // Cancel removes that row, and the selection goes back to the last stored row, 2.
  spiele.Cancel();
  EXPECT_EQ(grid.model()->rowCount(), 3);
  EXPECT_EQ(grid.currentIndex().row(), 2);
}

}  // namespace
}  // namespace toto::widgets::test
