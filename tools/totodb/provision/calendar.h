#pragma once
// Calendar arithmetic on dates: day numbers, weekdays (Monday = 1 … Sunday = 7) and
// ISO 8601 weeks (week 1 holds the year's first Thursday).
#include <cstdint>

#include "engine/storage/types/date_time.h"

namespace toto::provision {

// Days since 1970-01-01.
std::int64_t DayNumber(const tdb::TTdbDate& date);
tdb::TTdbDate DateOfDayNumber(std::int64_t day);
tdb::TTdbDate AddDays(const tdb::TTdbDate& date, int days);
int IsoWeekday(const tdb::TTdbDate& date);
struct IsoWeek {
  int Year = 0;
  int Week = 0;
};
IsoWeek IsoWeekOf(const tdb::TTdbDate& date);
// Monday of the ISO week that holds `date`.
tdb::TTdbDate MondayOf(const tdb::TTdbDate& date);
// The local date of today.
tdb::TTdbDate Today();

}  // namespace toto::provision
