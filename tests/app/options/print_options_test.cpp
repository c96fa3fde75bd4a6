// The print options window: its grids show the one settings record and write typed
// distances into it, a cell takes digits up to 999 only, the down key never starts a
// second record, and the order switch writes "t"/"f".

#include "tests/app/options/option_fixture.h"
#include "tests/support/screenshot.h"

namespace toto::app::test {
namespace {

// Opens the cell editor of a grid's single row and types into it, then Return.
QString TypeIntoCell(widgets::TDBGrid* grid, int column, const QString& keys) {
  const QModelIndex cell = grid->model()->index(0, column);
  grid->setCurrentIndex(cell);
  grid->edit(cell);
  auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(cell));
  if (!editor) return "(no editor)";
  Key(editor, Qt::Key_A, "a", Qt::ControlModifier);
  Key(editor, Qt::Key_Delete);
  Type(editor, keys);
  const QString shown = editor->text();
  Key(editor, Qt::Key_Return);
  QCoreApplication::processEvents();  // the cell editor commits on Return through the event queue
  return shown;
}

TEST_F(OptionWindowsTest, PrintGridsWriteDigitsUpTo999IntoTheOneRecord) {
  struct Case {
    const char* Grid;
    int Column;
    const char* Keys;
    const char* Shown;
    const char* Column_Name;
    int Stored;
  } const kCases[] = {
      {"DBGrid_Spiel_77_6", 3, "530", "530", "S6_Ab_oben", 530},
      {"DBGrid_Abstand_links", 2, "7x7", "77", "Reihe_03_Ab_links", 77},
      {"DBGrid_Abstand_links", 14, "-5", "5", "Reihe_15_Ab_links", 5},
      {"DBGrid_Abstand_oben", 0, "1000", "100", "Tipp_01_Ab_oben", 100},
      {"DBGrid_Abstand_oben", 14, "999", "999", "Tipp_15_Ab_oben", 999},
  };
  ThroughMenu(FDruck, &TForm_Toto::MenuItem_Optionen_DruckClick, [&] {
    EXPECT_EQ(FDruck->windowTitle(), "  Optionen Deutschland");
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(c.Grid) + " typed " + c.Keys);
      auto* grid = FDruck->findChild<widgets::TDBGrid*>(c.Grid);
      ASSERT_NE(grid, nullptr);
      ASSERT_EQ(grid->model()->rowCount(), 1);
      EXPECT_EQ(TypeIntoCell(grid, c.Column, c.Keys), c.Shown);
    }
    EXPECT_EQ(FDruck->DBCheckBox_Folge_102->isChecked(), true);
    FDruck->DBCheckBox_Folge_102->click();
    Retype(FDruck->DBEdit_Abstand_102, "12");
    FDruck->BitBtn_OK->click();
  });
  EXPECT_TRUE(Messages().Shown.empty());
  EXPECT_EQ(Data().Table_Toto.State(), tdb::dsBrowse);
  for (const Case& c : kCases) EXPECT_EQ(Toto(c.Column_Name).AsInteger(), c.Stored) << c.Column_Name;
  EXPECT_EQ(Toto("Folge_102").AsString(), "f");
  EXPECT_EQ(Toto("Abstand_102").AsInteger(), 12);
  EXPECT_EQ(Toto("Reihe_02_Ab_links").AsInteger(), 62);  // untouched cells keep theirs
}

TEST_F(OptionWindowsTest, TheDownKeyInAPrintGridStartsNoSecondRecord) {
  ThroughMenu(FDruck, &TForm_Toto::MenuItem_Optionen_DruckClick, [&] {
    for (widgets::TDBGrid* grid : {FDruck->DBGrid_Spiel_77_6, FDruck->DBGrid_Abstand_links, FDruck->DBGrid_Abstand_oben}) {
      SCOPED_TRACE(grid->objectName().toStdString());
      grid->setFocus();
      grid->setCurrentIndex(grid->model()->index(0, 1));
      Key(grid, Qt::Key_Down);
      Key(grid, Qt::Key_Down);
      EXPECT_NE(Data().Table_Toto.State(), tdb::dsInsert);
      EXPECT_EQ(grid->model()->rowCount(), 1);
      // After an edit the down key posts at most; it still adds no row.
      TypeIntoCell(grid, 1, "44");
      Key(grid, Qt::Key_Down);
      EXPECT_NE(Data().Table_Toto.State(), tdb::dsInsert);
      EXPECT_EQ(grid->model()->rowCount(), 1);
    }
    FDruck->BitBtn_OK->click();
  });
  EXPECT_EQ(Data().Table_Toto.RecordCount(), 1);
  EXPECT_EQ(Toto("Reihe_02_Ab_links").AsInteger(), 44);
  EXPECT_EQ(Data().Fehleranzahl, 0) << Data().Letzter_Fehler;
  // No record without an association was stored either: the other pools still work.
  Choose(Main().DBLookupComboBox_Verband, "Österreich");
  EXPECT_EQ(Data().Table_Toto.RecordCount(), 1);
  EXPECT_TRUE(WorkAreaEnabled());
  EXPECT_TRUE(Messages().Shown.empty());
}

TEST_F(OptionWindowsTest, SavesScreenshotsOfBothWindows) {
  ThroughMenu(FOption, &TForm_Toto::MenuItem_Optionen_AllgemeinClick, [&] {
    EXPECT_EQ(FOption->size(), QSize(517, 281));
    toto::test::SaveScreenshot(*FOption, "optionen_allgemein.png");
    FOption->BitBtn_OK->click();
  });
  ThroughMenu(FDruck, &TForm_Toto::MenuItem_Optionen_DruckClick, [&] {
    EXPECT_EQ(FDruck->size(), QSize(517, 256));
    toto::test::SaveScreenshot(*FDruck, "optionen_druck.png");
    FDruck->BitBtn_OK->click();
  });
}

}  // namespace
}  // namespace toto::app::test
