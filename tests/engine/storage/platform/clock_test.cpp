/*
 * Checks the platform clock functions: packing a moment into the DOS date-time format from both a
 * Unix time and a day-count date-time, a clock that tests can replace and restore, millisecond
 * ticks across a sleep, and a per-thread random source that repeats the same draws after
 * reseeding.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <set>

#include "engine/storage/platform/clock.h"

namespace tdb::platform {
namespace {

TEST(Clock, DosDateTimePacking) {
  // 2024-03-05 14:37:58 local time.
  struct tm t {};
  t.tm_year = 124;
  t.tm_mon = 2;
  t.tm_mday = 5;
  t.tm_hour = 14;
  t.tm_min = 37;
  t.tm_sec = 58;
  t.tm_isdst = -1;
  const std::int64_t unix = ::mktime(&t);
  // Year 2024 minus 1980 gives 44 in bits 25 and up, month 3 at bit 21, day 5 at bit 16, hour 14
  // at bit 11, minute 37 at bit 5, and the seconds halved, 58 / 2 = 29.
  const std::int32_t expected = (44 << 25) | (3 << 21) | (5 << 16) | (14 << 11) | (37 << 5) | 29;
  EXPECT_EQ(DosDateTimeFromUnix(unix), expected);
  // The same moment as a date-time: 2024-03-05 is day 45356.
  const double dt = 45356.0 + (14 * 3600 + 37 * 60 + 58) / 86400.0;
  EXPECT_EQ(DosDateTimeFromDateTime(dt), expected);
  // Outside the packable years: clamped.
  EXPECT_EQ(DosDateTimeFromDateTime(100.0), 0x00210000);
  EXPECT_EQ(DosDateTimeFromUnix(0), 0x00210000);
}

TEST(Clock, ReplaceableNow) {
  const double real = NowAsDateTime();
  EXPECT_GT(real, 45000.0);  // after 2023
  SetClockForTesting([] { return 12345.5; });
  EXPECT_EQ(NowAsDateTime(), 12345.5);
  // An empty function restores the real clock, which must not run behind the reading taken before
  // the replacement.
  SetClockForTesting({});
  EXPECT_GE(NowAsDateTime(), real);
}

TEST(Clock, TicksAndSleep) {
  const std::uint32_t before = TickCountMs();
  SleepMs(20);
  // Unsigned subtraction gives the right interval even if the tick count wraps between the two
  // reads.
  const std::uint32_t elapsed = TickCountMs() - before;
  EXPECT_GE(elapsed, 19u);
}

TEST(Clock, RandomBelowIsInRangeAndSeedable) {
  SeedRandomForThread(4711);
  std::set<std::uint32_t> seen;
  std::vector<std::uint32_t> first;
  for (int i = 0; i < 1000; ++i) {
    std::uint32_t v = RandomBelow(10);
    ASSERT_LT(v, 10u);
    seen.insert(v);
    first.push_back(v);
  }
  // With the seed fixed, 1000 draws must hit each of the 10 values, and reseeding must repeat
  // every draw in order.
  EXPECT_EQ(seen.size(), 10u);
  SeedRandomForThread(4711);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(RandomBelow(10), first[i]) << "seed 4711, draw " << i;
  EXPECT_EQ(RandomBelow(1), 0u);
}

}  // namespace
}  // namespace tdb::platform
