// The binding over engine tables: a grid cell edited and posted into the table, Escape
// restoring it, and a lookup combo box writing a key field of an engine table.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <memory>

#include "app/widgets/db_grid.h"
#include "app/widgets/db_lookup_combo_box.h"
#include "engine/access/dataset/tdb_database.h"
#include "engine/access/dataset/tdb_table.h"
#include "engine/access/session/api.h"
#include "engine/storage/types/data_type.h"
#include "tests/app/widgets/widget_fixture.h"
#include "tests/support/temp_dir.h"

namespace toto::widgets::test {
namespace {

using namespace tdb;

// A directory database with Verband (ID_Verband, Verband) and Wahl (Nr, ID_Verband,
// Name), connected through the component "Toto".
class EngineBindingTest : public ::testing::Test {
 protected:
  // Each test gets a new directory database in a temporary directory. It has two created tables,
  // two Verband records and two Wahl records, with wahl on its first record.
  void SetUp() override {
    Errors().clear();
    db.SetLocation(dir.Path());
    db.Open();
    Create(u"Verband", {{u"ID_Verband", GetDataType(ctInteger, true, 6)},
                        {u"Verband", GetStringType(ctString, true, 6, {}, 30)}});
    // Nr is a record-id column. Each AppendRecord below passes Unassigned for it and sets only
    // ID_Verband and Name.
    Create(u"Wahl", {{u"Nr", GetDataType(ctRecordId, false, 6)},
                     {u"ID_Verband", GetDataType(ctInteger, true, 6)},
                     {u"Name", GetStringType(ctString, true, 6, {}, 30)}});
    verband = Open("Verband");
    verband->AppendRecord({std::int64_t{1}, "Deutschland"});
    verband->AppendRecord({std::int64_t{2}, "\xD6sterreich"});
    wahl = Open("Wahl");
    wahl->AppendRecord({Unassigned, std::int64_t{1}, "K\xF6ln"});
    wahl->AppendRecord({Unassigned, std::int64_t{1}, "Bremen"});
    wahl->First();
    wahlSource.SetDataSet(wahl.get());
    verbandSource.SetDataSet(verband.get());
  }

  // The table definition is built from name and type pairs. The ASSERT only leaves this helper, so
  // SetUp goes on after a failed create.
  void Create(const std::u16string& name, std::vector<std::pair<std::u16string, const TTdbDataType*>> columns) {
    TTdbTableDefinition def;
    def.Name = name;
    for (auto& [column, type] : columns) def.Defs.ColumnDefs.push_back(NewColumnDef(column, type));
    ASSERT_EQ(TdbTableCreate(db.SessionHandle(), def), 0);
  }
  // The database name "Toto" ties the table to the TTdbDatabase that SetUp opened under that name.
  // Name gets the "Table_" prefix.
  std::unique_ptr<TTdbTable> Open(const std::string& name) {
    auto t = std::make_unique<TTdbTable>();
    t->Name = "Table_" + name;
    t->SetDatabaseName("Toto");
    t->SetTableName(name);
    t->Open();
    return t;
  }
  // The stored names of Wahl, read by a dataset of its own.
  std::vector<std::string> StoredNames() {
    // A second dataset reads what is stored in the table, apart from wahl's edit buffer.
    auto reader = Open("Wahl");
    std::vector<std::string> names;
    for (reader->First(); !reader->Eof(); reader->Next()) names.push_back(reader->FieldByName("Name")->AsString());
    return names;
  }
  void EditCell(TDBGrid& grid, int row, int column, const QString& text) {
    grid.setCurrentIndex(grid.model()->index(row, column));
    SendKey(&grid, Qt::Key_F2);
    auto* editor = grid.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr) << "no cell editor opened";
    editor->selectAll();
    TypeText(editor, text);
    SendKey(editor, Qt::Key_Return);
  }

  // Members are destroyed in reverse order. So the sources go first, then the tables, then the
  // database, and last the directory it lives in.
  toto::test::TempDir dir;
  TTdbDatabase db{"Toto"};
  std::unique_ptr<TTdbTable> verband, wahl;
  TDataSource verbandSource, wahlSource;
};

TEST_F(EngineBindingTest, GridCellEditsReachTheTableAndEscapeRestoresThem) {
  TDBGrid grid;
  std::vector<TDBGridColumn> columns(2);
  columns[0].FieldName = "ID_Verband";
  columns[0].Title = "Verband";
  columns[1].FieldName = "Name";
  columns[1].Title = "Name";
  grid.SetColumns(columns);
  grid.SetDataSource(&wahlSource);
  grid.resize(260, 120);
  grid.show();
  ASSERT_EQ(grid.model()->rowCount(), 2);

  // Until the row is left, the edited name stays in wahl's edit buffer and the table still holds
  // the old names.
  EditCell(grid, 0, 1, QString::fromUtf8("Düsseldorf"));
  EXPECT_EQ(wahl->State(), dsEdit);
  EXPECT_EQ(StoredNames(), (std::vector<std::string>{"K\xF6ln", "Bremen"}));
  SendKey(&grid, Qt::Key_Down);  // leaving the row posts
  EXPECT_EQ(wahl->State(), dsBrowse);
  EXPECT_EQ(StoredNames(), (std::vector<std::string>{"D\xFCsseldorf", "Bremen"}));

  // Escape cancels the edit. The field and the cell go back to "Bremen", and the table is
  // unchanged.
  EditCell(grid, 1, 1, "Hamburg");
  EXPECT_EQ(wahl->FieldByName("Name")->AsString(), "Hamburg");
  SendKey(&grid, Qt::Key_Escape);
  EXPECT_EQ(wahl->State(), dsBrowse);
  EXPECT_EQ(wahl->FieldByName("Name")->AsString(), "Bremen");
  EXPECT_EQ(grid.model()->data(grid.model()->index(1, 1), Qt::DisplayRole).toString(), "Bremen");
  EXPECT_EQ(StoredNames(), (std::vector<std::string>{"D\xFCsseldorf", "Bremen"}));
  EXPECT_TRUE(Errors().empty());
}

TEST_F(EngineBindingTest, LookupComboBoxWritesTheKeyFieldOfAnEngineTable) {
  TDBLookupComboBox combo;
  combo.SetListSource(&verbandSource);
  combo.SetKeyField("ID_Verband");
  combo.SetListField("Verband");
  combo.SetDataSource(&wahlSource);
  combo.SetDataField("ID_Verband");
  combo.show();
  ASSERT_EQ(combo.count(), 2);
  EXPECT_EQ(combo.currentText(), "Deutschland");
  // Down chooses Österreich with key 2. Once posted, a new dataset on Wahl finds 2 in its first
  // record.
  SendKey(&combo, Qt::Key_Down);
  EXPECT_EQ(wahl->State(), dsEdit);
  wahl->Post();
  auto reader = Open("Wahl");
  EXPECT_EQ(reader->FieldByName("ID_Verband")->AsInteger(), 2);
  EXPECT_EQ(combo.currentText(), QString::fromUtf8("Österreich"));
  EXPECT_TRUE(Errors().empty());
}

}  // namespace
}  // namespace toto::widgets::test
