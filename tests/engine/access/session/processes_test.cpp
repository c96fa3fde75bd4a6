// Two processes on one shared table inside one container.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "engine/access/session/api.h"
#include "engine/access/session/session.h"
#include "engine/access/session/session_list.h"
#include "engine/storage/platform/clock.h"
#include "engine/storage/types/data_type.h"
#include "tests/engine/access/session/code_name_table.h"
#include "tests/support/helper_process.h"
#include "tests/support/temp_dir.h"

namespace tdb::test {
namespace {

// Each appender process writes this many records.
constexpr int kPerProcess = 300;

const TTdbDataType* IntType() { return CodeType(); }
const TTdbDataType* NameType() { return test::NameType(20); }
TTdbTableDefinition Teilnahme() { return CodeNameTable(u"Teilnahme", 20); }

// Returns 0 or a step number from 10 to 12, which the helpers pass on as their exit code.
int OpenShared(const std::string& container, int& session, int& rel) {
  if (TdbSessionCreate(session) != 0) return 10;
  if (TdbDatabaseOpen(session, container, 0, u"", 4096) != 0) return 11;
  if (TdbRelationOpen(session, u"Teilnahme", u"", kTdbAllRights, rel) != 0) return 12;
  return 0;
}

// Formats the session's last error code and message for the helper's stderr.
std::string LastMessage(int session) {
  std::int16_t code = 0;
  std::string message;
  TdbGetLastError(session, code, message);
  return std::to_string(code) + " " + message;
}

// args: container, process number, ready file, go file.
TOTO_TEST_HELPER(appender) {
  int session = 0, rel = 0;
  if (int rc = OpenShared(args[0], session, rel); rc != 0) return rc;
  // The process number keeps the two helpers' codes apart: id * 100000 + i, with i below 100000.
  const int id = std::stoi(args[1]);
  // The ready file reports the table is open. Waiting for the shared go file lets both helpers
  // start appending together.
  std::ofstream(args[2]).put('x');
  if (!toto::test::WaitForFile(args[3])) return 13;
  std::vector<TdbColumnInfo> cols;
  TdbRelationGetColumns(rel, cols);
  std::int32_t size = 0, count = 0;
  TdbRelationGetInfo(rel, size, count);
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(size));
  for (int i = 0; i < kPerProcess; ++i) {
    if (TdbRelationInitRecord(rel, rec.data(), rec.size()) != 0) return 14;
    IntType()->SetInteger(rec.data() + cols[1].Position, id * 100000 + i);
    NameType()->SetAnsiString(rec.data() + cols[2].Position, "P" + std::to_string(id) + "-" + std::to_string(i));
    std::int32_t recNo = 0;
    // A failed append writes the session's error to stderr before exiting with 15.
    if (TdbRelationAppend(rel, rec.data(), rec.size(), recNo) != 0) {
      std::fprintf(stderr, "append: %s\n", LastMessage(session).c_str());
      return 15;
    }
  }
  TdbSessionDelete(session);
  return 0;
}

// args: container, locked file, release file. Holds record 1 for editing until told.
TOTO_TEST_HELPER(holder) {
  int session = 0, rel = 0;
  if (int rc = OpenShared(args[0], session, rel); rc != 0) return rc;
  // Record 1 is locked in this process's session before the locked file is written, so the test
  // only ever sees it held.
  if (TdbRelationLockRecord(rel, 1) != 0) return 16;
  std::ofstream(args[1]).put('x');
  if (!toto::test::WaitForFile(args[2])) return 17;
  // The lock is given back only once the release file appears.
  TdbRelationUnlockRecord(rel, 1);
  TdbSessionDelete(session);
  return 0;
}

TEST(TwoProcesses, AppendToOneSharedTableInAContainer) {
  toto::test::TempDir dir;
  const std::string container = dir.File("Toto.tdbd");
  // An empty string from the setup means it succeeded.
  ASSERT_EQ(CreateContainerWithTables(container, {{u"Teilnahme", 20}}), "");
  std::vector<toto::test::HelperProcess> helpers;
  for (int p = 1; p <= 2; ++p)
    helpers.push_back(toto::test::SpawnHelper(
        "appender", {container, std::to_string(p), dir.File("ready" + std::to_string(p)), dir.File("go")}));
  ASSERT_TRUE(toto::test::WaitForFile(dir.File("ready1")));
  ASSERT_TRUE(toto::test::WaitForFile(dir.File("ready2")));
  // Go is written only after both ready files exist, so the two helpers overlap.
  std::ofstream(dir.File("go")).put('x');
  // Exit code 0 means all of that helper's appends succeeded.
  for (auto& h : helpers) EXPECT_EQ(h.Wait(), 0);

  // Every record of both is there once, and the indexes agree.
  TTdbLocalSession session(TTdbSessionList::kMaxSessions);
  session.OpenDatabase(container, 0, u"", 4096);
  TTdbCatalog& catalog = session.Catalog();
  TTdbBaseTable& t = *catalog.GetRelation(catalog.OpenTable(u"Teilnahme", {}));
  ASSERT_EQ(t.GetRecordCount(), 2 * kPerProcess);
  std::set<std::int64_t> codes, ids;
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(t.GetRecordSize()));
  const auto& c = t.GetDefs().ColumnDefs;
  // Record numbers 1 to the record count are read; with only appends, each is a stored record.
  for (std::int32_t n = 1; n <= t.GetRecordCount(); ++n) {
    t.ReadRecord(n, rec.data());
    codes.insert(c[1]->DataType->GetInteger(c[1]->Field(rec.data())));
    ids.insert(c[0]->DataType->GetInteger(c[0]->Field(rec.data())));
  }
  EXPECT_EQ(codes.size(), static_cast<std::size_t>(2 * kPerProcess));
  // The Nr values are all distinct, so no record id was handed out twice across the processes.
  EXPECT_EQ(ids.size(), static_cast<std::size_t>(2 * kPerProcess));  // record ids drawn once each
  for (int p = 1; p <= 2; ++p)
    for (int i = 0; i < kPerProcess; ++i) EXPECT_EQ(codes.count(p * 100000 + i), 1u);
  // An empty result means the indexes agree with the records.
  EXPECT_EQ(t.VerifyIndexes(), "");
}

TEST(TwoProcesses, EditOfARecordTheOtherHoldsTimesOut) {
  toto::test::TempDir dir;
  const std::string container = dir.File("Toto.tdbd");
  // The container is created here without tables; Teilnahme is created in the test's own session.
  TTdbLocalSession::CreateDatabase(container, true);
  int session = 0, rel = 0;
  ASSERT_EQ(TdbSessionCreate(session), 0);
  ASSERT_EQ(TdbDatabaseOpen(session, container, 0, u"", 4096), 0);
  TTdbTableDefinition def = Teilnahme();
  ASSERT_EQ(TdbTableCreate(session, def), 0);
  ASSERT_EQ(TdbRelationOpen(session, u"Teilnahme", u"", kTdbAllRights, rel), 0);
  std::vector<TdbColumnInfo> cols;
  TdbRelationGetColumns(rel, cols);
  std::int32_t size = 0, count = 0, recNo = 0;
  TdbRelationGetInfo(rel, size, count);
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(size));
  // Records 1 and 2 are appended with codes 1 and 2.
  for (int i = 1; i <= 2; ++i) {
    TdbRelationInitRecord(rel, rec.data(), rec.size());
    IntType()->SetInteger(rec.data() + cols[1].Position, i);
    ASSERT_EQ(TdbRelationAppend(rel, rec.data(), rec.size(), recNo), 0);
  }
  TdbSessionSettings settings;
  // A lock request waits up to 400 ms before giving up.
  settings.LockTimeoutMs = 400;
  TdbSessionSetSettings(session, settings);

  auto holder = toto::test::SpawnHelper("holder", {container, dir.File("locked"), dir.File("release")});
  ASSERT_TRUE(toto::test::WaitForFile(dir.File("locked")));
  const std::uint32_t start = platform::TickCountMs();
  // Record 1 is held by the helper, so the request waits the timeout and returns -31.
  EXPECT_EQ(TdbRelationLockRecord(rel, 1), -31);
  // Unsigned subtraction keeps the elapsed time correct even if the tick count wraps.
  EXPECT_GE(platform::TickCountMs() - start, 400u);
  std::int16_t code = 0;
  std::string message;
  TdbGetLastError(session, code, message);
  // The session's last error holds its own code, 105, and message, separate from the API's text
  // for -31.
  EXPECT_EQ(code, 105);
  EXPECT_EQ(message, "Record is being edited by another user");
  EXPECT_STREQ(TdbApiMessage(-31), "Table access not possible at this time");
  // Deleting it is refused too; the other record is free.
  EXPECT_EQ(TdbRelationDelete(rel, 1), -20);
  EXPECT_EQ(TdbRelationLockRecord(rel, 2), 0);
  EXPECT_EQ(TdbRelationUnlockRecord(rel, 2), 0);
  std::ofstream(dir.File("release")).put('x');
  EXPECT_EQ(holder.Wait(), 0);
  // The helper has exited and released record 1, so the lock now succeeds.
  EXPECT_EQ(TdbRelationLockRecord(rel, 1), 0);
  TdbSessionDelete(session);
}

}  // namespace
}  // namespace tdb::test
