// Table locks of a shared table: the lock-file lock a table keeps after its last End is
// given back once it has been idle for the idle time, never earlier.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "tests/engine/access/relation/relation_fixture.h"

namespace tdb::test {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
// The tick count has whole milliseconds, so 10 ms may be 9 ms and a fraction.
constexpr auto kIdleAtLeast = 9ms;

TEST(TableLocks, AnIdleLockIsGivenBackOnlyOnceTheLastEndLiesTheIdleTimeInThePast) {
  RelationFixture fx(true);
  auto table = fx.MakeProbe();
  ASSERT_TRUE(table->Shared());
  // Reads every 2 ms or so, looking for idle locks in between as the unlock thread does.
  Clock::time_point lastEnd;
  const Clock::time_point start = Clock::now();
  while (Clock::now() - start < 60ms) {
    table->BeginRead(true);
    table->EndRead();
    lastEnd = Clock::now();
    std::this_thread::sleep_for(2ms);
    const Clock::time_point look = Clock::now();
    if (table->ReleaseIdleLocks()) {
      EXPECT_GE(look - lastEnd, kIdleAtLeast);
    }
  }
  // Left alone, the lock is given back.
  bool released = false;
  for (int i = 0; i < 2000 && !released; ++i) {
    std::this_thread::sleep_for(2ms);
    const Clock::time_point look = Clock::now();
    released = table->ReleaseIdleLocks();
    if (released) {
      EXPECT_GE(look - lastEnd, kIdleAtLeast);
    }
  }
  EXPECT_TRUE(released);
  // Nothing is held any more; a lock still in use is never given back.
  EXPECT_FALSE(table->ReleaseIdleLocks());
  table->BeginRead(true);
  std::this_thread::sleep_for(15ms);
  EXPECT_FALSE(table->ReleaseIdleLocks());
  std::this_thread::sleep_for(15ms);
  EXPECT_FALSE(table->ReleaseIdleLocks());
  table->EndRead();
}

// The read stamp lets a reader keep records: it must move with every way a record can
// change (this session's writes; other sessions' once the lock-file lock is given back)
// and stay put otherwise, or kept records would be read again for nothing.
TEST(TableLocks, TheReadStampMovesExactlyWhenRecordsMayHaveChanged) {
  RelationFixture fx(true);
  auto table = fx.MakeProbe();
  struct Case {
    const char* Name;
    std::function<void(TTdbBaseTable&)> Step;
    bool Moves;
  };
  const std::vector<Case> cases{
      {"read lock taken", [](TTdbBaseTable& t) { t.BeginRead(true); }, false},
      {"read lock ended", [](TTdbBaseTable& t) { t.EndRead(); }, false},
      {"upgrade lock taken and ended",
       [](TTdbBaseTable& t) {
         t.BeginUpgrade(true);
         t.EndUpgrade();
       },
       false},
      {"write lock taken", [](TTdbBaseTable& t) { t.BeginWrite(true); }, true},
      {"write lock ended", [](TTdbBaseTable& t) { t.EndWrite(); }, true},
      {"exclusive lock taken", [](TTdbBaseTable& t) { t.BeginExclusive(); }, true},
      {"exclusive lock ended", [](TTdbBaseTable& t) { t.EndExclusive(); }, true},
      {"idle lock given back",
       [](TTdbBaseTable& t) {
         std::this_thread::sleep_for(15ms);
         t.ReleaseIdleLocks();  // once to note the last End, once to give back
         std::this_thread::sleep_for(15ms);
         ASSERT_TRUE(t.ReleaseIdleLocks());
       },
       true},
      {"nothing held, nothing given back", [](TTdbBaseTable& t) { EXPECT_FALSE(t.ReleaseIdleLocks()); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::uint64_t before = table->ReadStamp();
    c.Step(*table);
    EXPECT_EQ(table->ReadStamp() != before, c.Moves);
    EXPECT_NE(table->ReadStamp(), 0u);
  }
}

}  // namespace
}  // namespace tdb::test
