// A process that returns from main with its sessions, tables and cursors still open:
// the objects that live until the process ends close them in a sound order, and what
// the process stored is kept. Under the sanitizers a use of freed memory or a leak at
// exit makes the helper's exit code non-zero.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/access/session/api.h"
#include "engine/access/session/session.h"
#include "engine/storage/platform/clock.h"
#include "engine/storage/types/data_type.h"
#include "tests/support/helper_process.h"
#include "tests/support/temp_dir.h"

namespace tdb::test {
namespace {

const TTdbDataType* IntType() { return GetDataType(ctInteger, false, 6); }

// Spieltag: Nr RecordId, Tag Integer (primary key).
TTdbTableDefinition Spieltag() {
  TTdbTableDefinition def;
  def.Name = u"Spieltag";
  def.Defs.ColumnDefs.push_back(NewColumnDef(u"Nr", GetDataType(ctRecordId, false, 6)));
  def.Defs.ColumnDefs.push_back(NewColumnDef(u"Tag", IntType()));
  def.Defs.KeyDefs.push_back({true, u"", u"Tag"});
  return def;
}

// Opens the database and the table in a new session; 0 or a step number.
int OpenTable(const std::string& location, int& session, int& rel) {
  if (TdbSessionCreate(session) != 0) return 10;
  if (TdbDatabaseOpen(session, location, 0, u"", 4096) != 0) return 11;
  if (TdbRelationOpen(session, u"Spieltag", u"", kTdbAllRights, rel) != 0) return 12;
  return 0;
}

int AppendDay(int rel, int day) {
  std::int32_t size = 0, count = 0;
  if (TdbRelationGetInfo(rel, size, count) != 0) return 20;
  std::vector<TdbColumnInfo> cols;
  if (TdbRelationGetColumns(rel, cols) != 0 || cols.size() != 2) return 21;
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(size));
  if (TdbRelationInitRecord(rel, rec.data(), rec.size()) != 0) return 22;
  IntType()->SetInteger(rec.data() + cols[1].Position, day);
  std::int32_t recNo = 0;
  return TdbRelationAppend(rel, rec.data(), rec.size(), recNo) == 0 ? 0 : 23;
}

// args: a mode ("read" or "lock"), then the database locations. Per database: a
// session, the table, a cursor on its first record and one appended record; with
// "lock" record 1 stays locked. Then main returns with everything open, after the
// catalogs' unlock threads and the containers' threads have run a few rounds.
TOTO_TEST_HELPER(leave_open) {
  const bool lock = args[0] == "lock";
  for (std::size_t i = 1; i < args.size(); ++i) {
    int session = 0, rel = 0, cursor = 0;
    if (int rc = OpenTable(args[i], session, rel); rc != 0) return rc;
    if (TdbCursorOpen(rel, cursor) != 0) return 13;
    if (TdbCursorFirst(cursor) != 0 || TdbCursorMoveBy(cursor, 1) != 0) return 14;
    if (int rc = AppendDay(rel, 100 + static_cast<int>(i)); rc != 0) return rc;
    if (lock && TdbRelationLockRecord(rel, 1) != 0) return 15;
  }
  platform::SleepMs(200);
  return 0;
}

struct ExitCase {
  const char* Name;
  const char* Mode;
  bool Directory;
  bool Container;
};

TEST(ProcessExit, SessionsLeftOpenAreClosedSoundlyAndKeepTheirRecords) {
  const ExitCase cases[] = {
      {"directory database", "read", true, false},
      {"container database", "read", false, true},
      {"both, record locked", "lock", true, true},
  };
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(c.Name);
    toto::test::TempDir dir;
    std::vector<std::string> locations;
    if (c.Directory) {
      locations.push_back(dir.File("Verzeichnis"));
      TTdbLocalSession::CreateDatabase(locations.back(), false);
    }
    if (c.Container) {
      locations.push_back(dir.File("Toto.tdbd"));
      TTdbLocalSession::CreateDatabase(locations.back(), true);
    }
    for (const std::string& location : locations) {
      int session = 0, rel = 0;
      ASSERT_EQ(TdbSessionCreate(session), 0);
      ASSERT_EQ(TdbDatabaseOpen(session, location, 0, u"", 4096), 0);
      TTdbTableDefinition def = Spieltag();
      ASSERT_EQ(TdbTableCreate(session, def), 0);
      ASSERT_EQ(TdbRelationOpen(session, u"Spieltag", u"", kTdbAllRights, rel), 0);
      ASSERT_EQ(AppendDay(rel, 1), 0);
      TdbSessionDelete(session);
    }

    std::vector<std::string> args{c.Mode};
    args.insert(args.end(), locations.begin(), locations.end());
    EXPECT_EQ(toto::test::SpawnHelper("leave_open", args).Wait(), 0);

    for (const std::string& location : locations) {
      SCOPED_TRACE(location);
      int session = 0, rel = 0;
      ASSERT_EQ(OpenTable(location, session, rel), 0);
      std::int32_t size = 0, count = 0;
      ASSERT_EQ(TdbRelationGetInfo(rel, size, count), 0);
      EXPECT_EQ(count, 2);
      EXPECT_EQ(TdbRelationLockRecord(rel, 1), 0);
      TdbSessionDelete(session);
    }
  }
}

}  // namespace
}  // namespace tdb::test
