// Table locks of a shared table: the lock-file lock a table keeps after its last End is
// given back once it has been idle for the idle time, never earlier.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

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

}  // namespace
}  // namespace tdb::test
