// Refresh: another process appends and edits records of a table a cursor shows.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/engine/access/cursor/cursor_fixture.h"
#include "tests/support/helper_process.h"

namespace tdb::test {
namespace {

using Texts = std::vector<std::string>;

// args: directory. Appends KNr 5 "Aaron" and 40 "Zora", renames record 2 to "Berta".
TOTO_TEST_HELPER(cursor_writer) {
  // Runs in a separate process on the shared directory, so the test's cursors see these writes
  // only through Refresh.
  return ChangeSharedKunde(args[0], [](TTdbRelation& r) {
    for (auto [code, name] : std::vector<std::pair<int, std::string>>{{5, "Aaron"}, {40, "Zora"}})
      CursorFixture::AddTo(r, {std::to_string(code), name});
    // Record 2 keeps its key 20 but gets a new name, so it still passes the filter "KNr >= 20" and
    // sorts between Anna and Cora.
    CursorFixture::Replace(r, 2, {"20", "Berta"});
  });
}

TEST(CursorRefresh, SeesAnotherProcessesChangesAndKeepsItsRecord) {
  SharedKunde kunde({{10, "Anna"}, {20, "Bert"}, {30, "Cora"}}, true);
  TTdbRelation& r = kunde.Rel();
  TTdbCursor byName(kunde.Catalog(), kunde.Idx), filtered(kunde.Catalog(), kunde.Idx);
  byName.SetSorting(u"Name");
  filtered.SetStaticFilter(u"KNr >= 20");
  byName.Accessor().GotoRecord(2);
  filtered.Accessor().GotoRecord(2);
  EXPECT_EQ(Walk(filtered, 2), (Texts{"Bert", "Cora"}));
  // Puts the cursor back on record 2 before the other process writes, so the test can check that
  // Refresh keeps that record.
  filtered.Accessor().GotoRecord(2);

  auto helper = toto::test::SpawnHelper("cursor_writer", {kunde.Dir.Path()});
  ASSERT_EQ(helper.Wait(), 0);

  for (TTdbCursor* c : {&byName, &filtered}) {
    EXPECT_TRUE(c->Refresh(true));
    EXPECT_EQ(c->Accessor().RecordNo(), 2);
    EXPECT_EQ(CursorFixture::Value(r, c->Accessor().Record(), 2), "Berta");
    // A second Refresh right after the first finds no new changes and returns false.
    EXPECT_FALSE(c->Refresh(true));  // nothing new
  }
  // By name, the new records Aaron and Zora take both ends, and Berta replaces Bert.
  EXPECT_EQ(Walk(byName, 2), (Texts{"Aaron", "Anna", "Berta", "Cora", "Zora"}));
  // Aaron's KNr 5 fails the filter, so only Zora joins.
  EXPECT_EQ(Walk(filtered, 2), (Texts{"Berta", "Cora", "Zora"}));
}

}  // namespace
}  // namespace tdb::test
