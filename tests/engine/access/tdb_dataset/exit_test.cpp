// A process that ends with a table open on an automatic database ends cleanly (exit 0
// under the sanitizers, no leak reported) and what it appended is kept.
#include <gtest/gtest.h>

#include "tests/engine/access/tdb_dataset/tdb_fixture.h"
#include "tests/support/helper_process.h"

namespace tdb::test {
namespace {

// args[0]: the database location. The table stays open until the process ends (held by
// a static pointer, so it is reachable, not leaked).
TOTO_TEST_HELPER(leave_automatic_database_open) {
  static TTdbTable* table = new TTdbTable;
  table->SetDatabaseName(args[0]);
  table->SetTableName("Kopf");
  table->Open();
  table->AppendRecord({Unassigned, std::int64_t{7}, std::string("Sieben")});
  return table->RecordCount() == 1 ? 0 : 20;
}

TEST(TdbProcessExit, AnAutomaticDatabaseLeftOpenEndsSoundlyAndKeepsItsRecord) {
  TdbFixture f;
  f.Db.reset();
  EXPECT_EQ(toto::test::RunHelper("leave_automatic_database_open", {f.Location}), 0);
  TTdbDatabase db("Nachher");
  db.SetLocation(f.Location);
  TTdbTable kopf;
  kopf.SetDatabaseName("Nachher");
  kopf.SetTableName("Kopf");
  kopf.Open();
  EXPECT_EQ(kopf.RecordCount(), 1);
}

}  // namespace
}  // namespace tdb::test
