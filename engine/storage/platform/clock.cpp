// Clock, calendar conversions, pauses and the per-thread random source.
#include "engine/storage/platform/clock.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <mutex>
#include <random>
#include <thread>

namespace tdb::platform {

namespace {

// Days between 1899-12-30 (day 0 of the date-time) and 1970-01-01.
constexpr double kUnixEpochDateTime = 25569.0;

// Both are created on first call; ClockMutex guards every read and write of TestClock.
std::mutex& ClockMutex() {
  static std::mutex m;
  return m;
}
std::function<double()>& TestClock() {
  static std::function<double()> clock;
  return clock;
}

// Converts the real-time clock to local days since the date-time origin by adding the UTC offset
// from localtime_r to the seconds: Unix time 0 at offset 0 gives 25569.0, and 43200 seconds later
// adds 0.5.
double RealNow() {
  struct timespec ts;
  ::clock_gettime(CLOCK_REALTIME, &ts);
  struct tm local;
  time_t secs = ts.tv_sec;
  ::localtime_r(&secs, &local);
  const double localSecs = static_cast<double>(secs + local.tm_gmtoff) + ts.tv_nsec / 1e9;
  return kUnixEpochDateTime + localSecs / 86400.0;
}

// Packs a broken-down local time; dates outside 1980..2107 are clamped to the range.
std::int32_t Pack(int year, int month, int day, int hour, int minute, int second) {
  if (year < 1980) return (1 << 5 | 1) << 16;  // 1980-01-01 00:00:00
  if (year > 2107) return static_cast<std::int32_t>(0xFF9FBF7Du);  // 2107-12-31 23:59:58
  // Year 2024, March 15 packs as (44 << 9) | (3 << 5) | 15 in the upper 16 bits.
  std::uint32_t date = static_cast<std::uint32_t>((year - 1980) << 9 | month << 5 | day);
  // Seconds are stored halved, so packed values have two-second resolution: 14:30:45 packs as hour
  // 14, minute 30 and 22.
  std::uint32_t time = static_cast<std::uint32_t>(hour << 11 | minute << 5 | second / 2);
  return static_cast<std::int32_t>(date << 16 | time);
}

// Civil date of a day count since 1970-01-01 (proleptic Gregorian).
void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
  // Shifts the count so day 0 is 0000-03-01, which puts the leap day at the end of each year; eras
  // are 400-year blocks of 146097 days, and negative counts round the era down. For z = 0 this
  // yields era 4, doe 135080, yoe 369, doy 306 and mp 10, hence 1970-01-01.
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t yy = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // mp counts months from March, so mp 10 and 11 are January and February of the next year, which
  // is why the year is raised when m <= 2.
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2 ? 1 : 0));
}

std::mt19937& ThreadGenerator() {
  // Each thread seeds its own generator once from the random device, its thread id and the
  // monotonic clock, so threads share no sequence and need no lock.
  thread_local std::mt19937 gen([] {
    std::random_device rd;
    std::seed_seq seq{rd(), rd(),
                      static_cast<unsigned>(std::hash<std::thread::id>()(std::this_thread::get_id())),
                      static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())};
    return std::mt19937(seq);
  }());
  return gen;
}

}  // namespace

double NowAsDateTime() {
  {
    // The test clock runs while the mutex is held, so it must not call NowAsDateTime or
    // SetClockForTesting itself.
    std::lock_guard<std::mutex> lock(ClockMutex());
    if (TestClock()) return TestClock()();
  }
  return RealNow();
}

void SetClockForTesting(std::function<double()> now) {
  std::lock_guard<std::mutex> lock(ClockMutex());
  TestClock() = std::move(now);
}

std::int32_t DosDateTimeFromUnix(std::int64_t unixSeconds) {
  time_t secs = static_cast<time_t>(unixSeconds);
  struct tm local;
  if (::localtime_r(&secs, &local) == nullptr) return Pack(1980, 1, 1, 0, 0, 0);
  return Pack(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
              local.tm_min, local.tm_sec);
}

std::int32_t DosDateTimeFromDateTime(double dateTime) {
  // NaN and infinities pack as the earliest date.
  if (!std::isfinite(dateTime)) return Pack(1980, 1, 1, 0, 0, 0);
  double days = std::floor(dateTime);
  // Outside any packable year anyway; keeps the conversions below in range.
  if (days < 0) return Pack(1980, 1, 1, 0, 0, 0);
  // Pack clamps 2108 to the latest packable value.
  if (days > 100000) return Pack(2108, 1, 1, 0, 0, 0);
  // Rounding the fraction can reach a whole day: 45000.999999999 rounds to 86400 seconds, which
  // becomes 00:00:00 of day 45001.
  std::int64_t secOfDay = std::llround((dateTime - days) * 86400.0);
  std::int64_t dayNo = static_cast<std::int64_t>(days);
  if (secOfDay >= 86400) {
    secOfDay -= 86400;
    ++dayNo;
  }
  int y, m, d;
  // Subtracting the epoch offset gives days since 1970-01-01, which CivilFromDays expects.
  CivilFromDays(dayNo - static_cast<std::int64_t>(kUnixEpochDateTime), y, m, d);
  return Pack(y, m, d, static_cast<int>(secOfDay / 3600), static_cast<int>(secOfDay / 60 % 60),
              static_cast<int>(secOfDay % 60));
}

std::uint32_t TickCountMs() {
  struct timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  const std::uint64_t ms =
      static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
  // Only the low 32 bits are kept, so the value wraps about every 49.7 days.
  return static_cast<std::uint32_t>(ms);
}

void SleepMs(std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::uint32_t RandomBelow(std::uint32_t n) {
  // An n of 0 or 1 gives 0 without touching the generator.
  if (n <= 1) return 0;
  return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(ThreadGenerator());
}

// Only the calling thread's generator is reseeded; other threads keep their sequences.
void SeedRandomForThread(std::uint32_t seed) { ThreadGenerator().seed(seed); }

}  // namespace tdb::platform
