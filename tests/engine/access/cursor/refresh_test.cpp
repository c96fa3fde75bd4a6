// Refresh: another process appends and edits records of a table a cursor shows.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/engine/access/cursor/cursor_fixture.h"
#include "tests/support/helper_process.h"
#include "tests/support/temp_dir.h"

namespace tdb::test {
namespace {

using Texts = std::vector<std::string>;

// args: directory. Appends KNr 5 "Aaron" and 40 "Zora", renames record 2 to "Berta".
TOTO_TEST_HELPER(cursor_writer) {
  try {
    SharedCatalog shared(args[0]);
    const int idx = shared.Catalog->OpenTable(u"Kunde", {});
    TTdbRelation& r = *shared.Catalog->GetAnyRelation(idx);
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(r.GetRecordSize()));
    for (auto [code, name] : std::vector<std::pair<int, std::string>>{{5, "Aaron"}, {40, "Zora"}}) {
      r.InitRecord(rec.data());
      CursorFixture::SetValues(r, rec.data(), {std::to_string(code), name});
      r.AppendRecord(rec.data());
    }
    r.LockRecordForEdit(2, &rec);
    r.ReadRecord(2, rec.data());
    CursorFixture::SetValues(r, rec.data(), {"20", "Berta"});
    r.ReplaceRecord(2, rec.data());
    r.EndEdit(2, &rec);
  } catch (const ETdbEngine& e) {
    std::fprintf(stderr, "writer: %d %s\n", e.ErrorCode(), e.what());
    return 1;
  }
  return 0;
}

TEST(CursorRefresh, SeesAnotherProcessesChangesAndKeepsItsRecord) {
  toto::test::TempDir dir;
  SharedCatalog shared(dir.Path());
  TTdbCatalog& catalog = *shared.Catalog;
  TTdbTableDefinition def = TableDef(u"Kunde", {{u"KNr", NullableInt()}, {u"Name", Text20()}}, u"KNr");
  def.Indexes.push_back({u"Index_Name", u"Name", false});
  catalog.CreateTable(def);
  const int idx = catalog.OpenTable(u"Kunde", {});
  TTdbRelation& r = *catalog.GetAnyRelation(idx);
  for (auto [code, name] : std::vector<std::pair<int, std::string>>{{10, "Anna"}, {20, "Bert"}, {30, "Cora"}}) {
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(r.GetRecordSize()));
    r.InitRecord(rec.data());
    CursorFixture::SetValues(r, rec.data(), {std::to_string(code), name});
    r.AppendRecord(rec.data());
  }
  TTdbCursor byName(catalog, idx), filtered(catalog, idx);
  byName.SetSorting(u"Name");
  filtered.SetStaticFilter(u"KNr >= 20");
  byName.Accessor().GotoRecord(2);
  filtered.Accessor().GotoRecord(2);
  EXPECT_EQ(Walk(filtered, 2), (Texts{"Bert", "Cora"}));
  filtered.Accessor().GotoRecord(2);

  auto helper = toto::test::SpawnHelper("cursor_writer", {dir.Path()});
  ASSERT_EQ(helper.Wait(), 0);

  for (TTdbCursor* c : {&byName, &filtered}) {
    EXPECT_TRUE(c->Refresh(true));
    EXPECT_EQ(c->Accessor().RecordNo(), 2);
    EXPECT_EQ(CursorFixture::Value(r, c->Accessor().Record(), 2), "Berta");
    EXPECT_FALSE(c->Refresh(true));  // nothing new
  }
  EXPECT_EQ(Walk(byName, 2), (Texts{"Aaron", "Anna", "Berta", "Cora", "Zora"}));
  EXPECT_EQ(Walk(filtered, 2), (Texts{"Berta", "Cora", "Zora"}));
}

}  // namespace
}  // namespace tdb::test
