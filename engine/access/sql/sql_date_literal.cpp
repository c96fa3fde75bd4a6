/*
 * Parses a literal's text into year, month and day, or throws engine error 137 naming the text.
 * The separator present, checked as '.' then '/' then '-' by default, fixes the order of the
 * fields. SplitParts then requires exactly three digit runs spanning the whole text, and
 * ReadSqlDate checks the year's range and the month's length.
 */
#include "engine/access/sql/sql_date_literal.h"

#include "engine/access/sql/sql_char_classes.h"
#include "engine/access/sql/sql_text.h"
#include "engine/storage/errors/exceptions.h"

namespace tdb {
namespace {

[[noreturn]] void Refuse(const std::u16string& text) {
  throw ETdbEngine(137, {Arg(WideToUtf8(text))});
}

// Three runs of digits separated by `separator`, covering the whole text.
bool SplitParts(const std::u16string& text, char16_t separator, int values[3], int digits[3]) {
  size_t i = 0;
  for (int part = 0; part < 3; ++part) {
    if (part > 0) {
      if (i >= text.size() || text[i] != separator) return false;
      ++i;
    }
    const size_t from = i;
    long value = 0;
    while (i < text.size() && IsSqlDigit(text[i])) {
      // Once past 99999 the value is held at 100000, so a long run of digits cannot overflow and
      // is still refused by the year, month and day range checks.
      if (value <= 99999) value = value * 10 + (text[i] - u'0');
      else value = 100000;  // large enough to be refused, without overflowing
      ++i;
    }
    if (i == from) return false;
    values[part] = static_cast<int>(value);
    digits[part] = static_cast<int>(i - from);
  }
  return i == text.size();
}

}  // namespace

TSqlDate ReadSqlDate(const std::u16string& text) {
  TSqlDate date;
  if (text.empty()) {
    date.IsNull = true;
    return date;
  }
  int v[3], n[3];
  int dayIdx, monthIdx, yearIdx;
  char16_t separator;
  // Only the presence of a separator picks the layout: "1.2/3" takes '.', and SplitParts then
  // fails at the '/'.
  if (text.find(u'.') != std::u16string::npos) {
    separator = u'.', dayIdx = 0, monthIdx = 1, yearIdx = 2;
  } else if (text.find(u'/') != std::u16string::npos) {
    separator = u'/', monthIdx = 0, dayIdx = 1, yearIdx = 2;
  } else {
    separator = u'-', yearIdx = 0, monthIdx = 1, dayIdx = 2;
  }
  if (!SplitParts(text, separator, v, n)) Refuse(text);
  int year = v[yearIdx];
  if (year > 9999) Refuse(text);
  // The digit count, not the value, decides the century: "5.3.07" is 2007, "5.3.95" is 1995, and
  // "5.3.0007" stays year 7.
  if (n[yearIdx] <= 2) year += year < 30 ? 2000 : 1900;
  // The calendar has no year 0; a date of that year cannot be held.
  if (year < 1) Refuse(text);
  const int month = v[monthIdx], day = v[dayIdx];
  if (month < 1 || month > 12 || day < 1 || day > 31) Refuse(text);
  if (day == 31 && (month == 4 || month == 6 || month == 9 || month == 11)) Refuse(text);
  // February allows a 29th day only when IsLeapYear holds for the year after the century was
  // applied.
  if (month == 2 && day > (IsLeapYear(year) ? 29 : 28)) Refuse(text);
  date.Year = year;
  date.Month = month;
  date.Day = day;
  return date;
}

}  // namespace tdb
