/*
 * Converts dates to and from a day count and builds the weekday, ISO week and Monday helpers on
 * top of it. Every shift of a date goes through DayNumber, an addition and DateOfDayNumber. Today
 * reads the local clock with localtime_r.
 */
#include "tools/totodb/provision/calendar.h"

#include <ctime>

namespace toto::provision {

// Civil-date conversions over 400-year eras (proleptic Gregorian calendar).
std::int64_t DayNumber(const tdb::TTdbDate& date) {
  // Counting years from March puts the leap day at the end of the year, so the days within a
  // 400-year era follow from year and month alone.
  const std::int64_t y = date.Year - (date.Month <= 2 ? 1 : 0);
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t mp = (date.Month + 9) % 12;
  const std::int64_t doy = (153 * mp + 2) / 5 + date.Day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // A 400-year era has 146097 days. Subtracting 719468 makes the epoch day 0, so earlier dates get
  // negative numbers.
  return era * 146097 + doe - 719468;
}

tdb::TTdbDate DateOfDayNumber(std::int64_t day) {
  day += 719468;
  // Rounding toward minus infinity keeps negative day numbers in the right era.
  const std::int64_t era = (day >= 0 ? day : day - 146096) / 146097;
  const std::int64_t doe = day - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0)), m, d};
}

tdb::TTdbDate AddDays(const tdb::TTdbDate& date, int days) { return DateOfDayNumber(DayNumber(date) + days); }

int IsoWeekday(const tdb::TTdbDate& date) {
  // 1970-01-01 was a Thursday (4).
  const std::int64_t r = ((DayNumber(date) + 3) % 7 + 7) % 7;
  return static_cast<int>(r) + 1;
}

tdb::TTdbDate MondayOf(const tdb::TTdbDate& date) { return AddDays(date, 1 - IsoWeekday(date)); }

IsoWeek IsoWeekOf(const tdb::TTdbDate& date) {
  // A week belongs to the year of its Thursday, so days at a year's edge can fall in week 1 of the
  // next year or in the last week of the year before.
  const tdb::TTdbDate thursday = AddDays(date, 4 - IsoWeekday(date));
  const std::int64_t firstOfYear = DayNumber({thursday.Year, 1, 1});
  return {thursday.Year, static_cast<int>((DayNumber(thursday) - firstOfYear) / 7 + 1)};
}

tdb::TTdbDate Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace toto::provision
