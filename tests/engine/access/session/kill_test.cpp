// A process killed at any moment while it empties, refills and appends to tables in a
// container: afterwards the container passes its check and every table opens with
// indexes that agree with its records.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include "engine/access/session/api.h"
#include "engine/access/session/session.h"
#include "engine/access/session/session_list.h"
#include "engine/storage/container/compound_file_intf.h"
#include "engine/storage/platform/clock.h"
#include "engine/storage/types/data_type.h"
#include "tests/engine/access/session/code_name_table.h"
#include "tests/support/helper_process.h"
#include "tests/support/temp_dir.h"

namespace tdb::test {
namespace {

constexpr unsigned kSeed = 20261213;
const char16_t* const kTables[] = {u"Reihen", u"Protokoll"};  // emptied and refilled; appended

const TTdbDataType* IntType() { return CodeType(); }
const TTdbDataType* NameType() { return test::NameType(200); }

struct TAppender {
  int Rel = 0;
  std::vector<TdbColumnInfo> Cols;
  std::vector<std::uint8_t> Rec;

  int Open(int session, const char16_t* table) {
    if (TdbRelationOpen(session, table, u"", kTdbAllRights, Rel) != 0) return 1;
    TdbRelationGetColumns(Rel, Cols);
    std::int32_t size = 0, count = 0;
    TdbRelationGetInfo(Rel, size, count);
    Rec.resize(static_cast<std::size_t>(size));
    return 0;
  }
  int Append(std::int64_t code) {
    if (TdbRelationInitRecord(Rel, Rec.data(), Rec.size()) != 0) return 1;
    IntType()->SetInteger(Rec.data() + Cols[1].Position, code);
    const std::string key = std::to_string(code * 7919 % 100003);
    NameType()->SetAnsiString(Rec.data() + Cols[2].Position, key + std::string(150, 'x') + key);
    std::int32_t recNo = 0;
    return TdbRelationAppend(Rel, Rec.data(), Rec.size(), recNo) != 0 ? 1 : 0;
  }
};

// args: container, ready file, round. Empties Reihen and refills it in bursts, appends
// a line to Protokoll after each burst, with pauses in which the unlock thread gives the
// write locks back (and flushes), until it is killed.
TOTO_TEST_HELPER(table_writer) {
  int session = 0;
  if (TdbSessionCreate(session) != 0) return 10;
  if (TdbDatabaseOpen(session, args.at(0), 0, u"", 4096) != 0) return 11;
  TAppender reihen, protokoll;
  if (reihen.Open(session, kTables[0]) != 0 || protokoll.Open(session, kTables[1]) != 0) return 12;
  const std::int64_t round = std::stoi(args.at(2));
  for (std::int64_t cycle = 0;; ++cycle) {
    // The emptied table is flushed on its own: its files shrink.
    if (TdbRelationEmpty(reihen.Rel) != 0) return 13;
    platform::SleepMs(15);
    for (int burst = 0; burst < 4; ++burst) {
      for (int i = 0; i < 100; ++i)
        if (reihen.Append(burst * 100 + i) != 0) return 14;
      if (protokoll.Append((round * 100000 + cycle) * 10 + burst) != 0) return 15;
      platform::SleepMs(5 + platform::RandomBelow(20));
    }
    if (cycle == 0) std::ofstream(args.at(1)).put('x');
  }
}

TEST(KilledWhileWriting, EveryTableOpensAndItsIndexesAgreeWithItsRecords) {
  toto::test::TempDir dir;
  const std::string container = dir.File("Toto.tdbd");
  ASSERT_EQ(CreateContainerWithTables(container, {{kTables[0], 200}, {kTables[1], 200}}), "");

  std::mt19937 random(kSeed);
  for (int round = 0; round < 10; ++round) {
    const int wait = std::uniform_int_distribution<int>(0, 400)(random);
    SCOPED_TRACE("round " + std::to_string(round) + ", killed " + std::to_string(wait) +
                 " ms after the first cycle (seed " + std::to_string(kSeed) + ")");
    const std::string ready = dir.File("ready" + std::to_string(round));
    auto writer = toto::test::SpawnHelper("table_writer", {container, ready, std::to_string(round)});
    ASSERT_TRUE(toto::test::WaitForFile(ready));
    std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    writer.Kill(SIGKILL);
    writer.Wait();

    {
      TdwCompoundFileIntf file(container);
      std::string first;
      const int defects = file.PerformCheck([&](const std::string& f, const std::string& m) {
        if (first.empty()) first = f + ": " + m;
      });
      ASSERT_EQ(defects, 0) << first;
    }
    TTdbLocalSession session(TTdbSessionList::kMaxSessions);
    session.OpenDatabase(container, 0, u"", 4096);
    TTdbCatalog& catalog = session.Catalog();
    for (int t = 0; t < 2; ++t) {
      SCOPED_TRACE(t == 0 ? "Reihen" : "Protokoll");
      TTdbBaseTable* table = nullptr;
      try {
        table = catalog.GetRelation(catalog.OpenTable(kTables[t], {}));
      } catch (const std::exception& e) {
        FAIL() << e.what();
      }
      EXPECT_EQ(table->VerifyIndexes(), "");
    }
  }
}

}  // namespace
}  // namespace tdb::test
