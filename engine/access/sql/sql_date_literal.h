#pragma once
// Reading a literal's text as a date, as statements do (local formats off):
// day.month.year, month/day/year or year-month-day, digits only, the whole text used.
// A one- or two-digit year below 30 is 20xx, else 19xx.
#include <string>

#include "engine/storage/types/date_time.h"  // IsLeapYear

namespace tdb {

struct TSqlDate {
  bool IsNull = false;  // the empty text
  int Year = 0;
  int Month = 0;
  int Day = 0;
};

// The date of a text; engine error 137 ("\"%s\" is not a valid date") for a text that
// is no date by these rules.
TSqlDate ReadSqlDate(const std::u16string& text);

}  // namespace tdb
