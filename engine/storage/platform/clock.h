#pragma once
// Time, sleeping and randomness for the engine. Tests may replace the clock.
#include <cstdint>
#include <functional>

namespace tdb::platform {

// Date-time as days since 30 December 1899, the fraction being the time of day
// (local time).
double NowAsDateTime();
// Packed DOS date-time of a Unix time stamp (local time), as directory searches report it.
std::int32_t DosDateTimeFromUnix(std::int64_t unixSeconds);
std::int32_t DosDateTimeFromDateTime(double dateTime);
// Replaces the clock used by NowAsDateTime; an empty function restores the real one.
void SetClockForTesting(std::function<double()> now);

// Milliseconds since some fixed point, wrapping at 2^32.
std::uint32_t TickCountMs();
void SleepMs(std::uint32_t ms);
// A pseudo-random value in [0, n) from a per-thread generator; n > 0.
std::uint32_t RandomBelow(std::uint32_t n);
// Reseeds the calling thread's generator, for reproducible tests.
void SeedRandomForThread(std::uint32_t seed);

}  // namespace tdb::platform
