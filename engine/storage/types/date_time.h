#pragma once
// Dates, times and time stamps as the engine stores and shows them.
//
// A date is packed into 32 bits as year × 512 + month × 32 + day (day in bits 0-4,
// month in bits 5-8, year from bit 9); 0 is no date. In memory a time of day is a
// 64-bit count of 100-nanosecond ticks since midnight (24:00 is allowed as the end
// of the day).
#include <cstdint>
#include <string>

namespace tdb {

struct TTdbDate {
  int Year = 0;
  int Month = 0;
  int Day = 0;
  bool operator==(const TTdbDate&) const = default;
};

struct TTdbTimeStamp {
  TTdbDate Date;
  std::int64_t Ticks = 0;  // time of day
  bool operator==(const TTdbTimeStamp&) const = default;
};

constexpr std::int64_t kTicksPerMillisecond = 10000;
constexpr std::int64_t kTicksPerSecond = 1000 * kTicksPerMillisecond;
constexpr std::int64_t kTicksPerMinute = 60 * kTicksPerSecond;
constexpr std::int64_t kTicksPerDay = 1440 * kTicksPerMinute;

// Leap years: divisible by 4 and not by 100, or divisible by 400.
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
// Years 1 to 9999, months 1 to 12, days up to the month's length.
bool IsValidDate(const TTdbDate& d);

std::int32_t PackDate(const TTdbDate& d);
TTdbDate UnpackDate(std::int32_t packed);
// 365 per year plus leap days plus the days of the preceding months plus the day;
// months outside 1 to 12 count as 12 so that damaged values still order.
std::int64_t DayCount(std::int32_t packed);
// The valid date of a day count (the inverse of DayCount); false outside the years
// 1 to 9999.
bool DateOfDayCount(std::int64_t count, TTdbDate& out);

// "yyyy-mm-dd".
std::string FormatDate(const TTdbDate& d);
// "yyyy-mm-dd" or "d.m.yyyy"; false for anything else or an invalid date.
bool ParseDate(const std::string& text, TTdbDate& out);

// Times by precision: 1 "hh", 2 "hh:nn", 3 "hh:nn:ss", 4 and more "hh:nn:ss.zzz"
// (0 counts as 2).
std::string FormatTime(std::int64_t ticks, int precision);
// Hours, minutes, seconds and fractions separated by ":" and ".", optionally a blank
// and "AM" or "PM" (12-hour form); hour 24 only as 24:00:00. False on failure.
bool ParseTime(const std::string& text, std::int64_t& ticks);

// Date, a blank and the time; the time part may be missing.
std::string FormatTimeStamp(const TTdbTimeStamp& ts);
bool ParseTimeStamp(const std::string& text, TTdbTimeStamp& out);

}  // namespace tdb
