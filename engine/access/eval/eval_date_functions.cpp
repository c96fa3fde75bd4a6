// Date and time functions: the clock, parts of dates and times, making dates and times
// from numbers, and their texts.
#include <cmath>
#include <string_view>

#include "engine/access/eval/eval_functions.h"
#include "engine/access/sql/sql_functions.h"
#include "engine/access/sql/sql_text.h"
#include "engine/storage/errors/exceptions.h"
#include "engine/storage/platform/clock.h"

namespace tdb {
namespace {

// Days since 1 January 1970 of a civil date and back (proleptic Gregorian calendar).
std::int64_t DaysFromCivil(int y, int m, int d) {
  // Moves January and February to the end of the previous year, so a leap day is the last day of
  // its year. Traced for 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, doe 135080, and 4 *
  // 146097 + 135080 - 719468 gives 0.
  y -= m <= 2;
  // Rounds toward minus infinity, so years before 0 fall into the right 400-year era instead of
  // being truncated toward zero.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * static_cast<unsigned>(m + (m > 2 ? -3 : 9)) + 2) / 5 + static_cast<unsigned>(d) - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Inverse of DaysFromCivil: 0 gives back 1970-01-01, and the era, year-of-era and March-based
// day-of-year are rebuilt in the same way.
TTdbDate CivilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The subtracted and added quotients absorb the shorter 4-, 100- and 400-year cycles, so the
  // last day of a cycle does not start a new year.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Month counted from March as 0, which makes the month lengths a regular 153-day pattern over
  // five months.
  const unsigned mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // March-based years put January and February a year late, so they are moved back to their civil
  // year here.
  const int y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
  return {y, m, d};
}

// ISO weekday: 1 Monday ... 7 Sunday.
int IsoWeekDay(const TTdbDate& d) {
  const std::int64_t z = DaysFromCivil(d.Year, d.Month, d.Day);
  // Day 0 is a Thursday: z = 0 gives (0 + 7 + 3) % 7 + 1 = 4. The + 7 keeps negative remainders in
  // range, so z = -1 gives 3, a Wednesday.
  return static_cast<int>(((z % 7) + 7 + 3) % 7) + 1;
}

// ISO 8601 week: the week of the year that holds the week's Thursday.
int IsoWeek(const TTdbDate& d) {
  const std::int64_t z = DaysFromCivil(d.Year, d.Month, d.Day);
  // Thursday of the same Monday-to-Sunday week; for a Monday (weekday 1) it is z + 3.
  const std::int64_t thursday = z + 4 - IsoWeekDay(d);
  const TTdbDate t = CivilFromDays(thursday);
  // The week counts from 1 January of the Thursday's year. For 2021-01-01, a Friday, the Thursday
  // is 2020-12-31, 365 days after 2020-01-01, which gives week 53.
  return static_cast<int>((thursday - DaysFromCivil(t.Year, 1, 1)) / 7) + 1;
}

TTdbTimeStamp Now() {
  const double v = platform::NowAsDateTime();  // days since 30 December 1899
  // The whole part counts days and the fraction is the time of day.
  const double day = std::floor(v);
  // The fraction is rounded to milliseconds, so 0.5 gives 43200000 ms before conversion to ticks.
  auto ticks = static_cast<std::int64_t>(std::llround((v - day) * 86400000.0)) * kTicksPerMillisecond;
  // Rounding a fraction just below 1 can reach a full day; clamping to the last millisecond keeps
  // the date from needing to advance.
  if (ticks >= kTicksPerDay) ticks = kTicksPerDay - kTicksPerMillisecond;
  return {CivilFromDays(DaysFromCivil(1899, 12, 30) + static_cast<std::int64_t>(day)), ticks};
}

// Indexed by ISO weekday minus 1, so Monday is index 0.
const char* const kWeekDayNames[] = {"Monday", "Tuesday", "Wednesday", "Thursday",
                                     "Friday", "Saturday", "Sunday"};

// Date and time of day of a Date, Time or TimeStamp value.
TTdbTimeStamp Parts(const TTdbDataValue& v) {
  // A Time value has no date, so the date part is left default-constructed; Date and TimeStamp
  // values are read through GetTimeStamp.
  if (v.Type().GetSuperType() == TTdbSuperType::Time) return {{}, v.GetTime()};
  return v.GetTimeStamp();
}

// Binding has already checked that these arguments are whole numbers.
std::int64_t Arg64(const TCallArgs& a, std::size_t i) { return a[i]->GetInteger(); }

std::int64_t TimeTicks(std::int64_t h, std::int64_t m, std::int64_t s, std::int64_t ms) {
  // 24:00:00.000 is accepted only exactly; any later instant on hour 24 raises engine error 140
  // with the parts as h:m:s.ms.
  if (h < 0 || h > 24 || m < 0 || m > 59 || s < 0 || s > 59 || ms < 0 || ms > 999 ||
      (h == 24 && (m || s || ms)))
    throw ETdbEngine(140, {Arg(std::to_string(h) + ":" + std::to_string(m) + ":" +
                               std::to_string(s) + "." + std::to_string(ms))});
  // 1:02:03.004 gives 3723 seconds of ticks plus 4 milliseconds of ticks.
  return ((h * 60 + m) * 60 + s) * kTicksPerSecond + ms * kTicksPerMillisecond;
}

TTdbDate MakeDateOf(std::int64_t y, std::int64_t m, std::int64_t d) {
  // Ranges are checked on the 64-bit values before narrowing to int. IsValidDate then rejects days
  // the month lacks, such as 2023-2-30.
  const bool fits = y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= 31;
  const TTdbDate date{static_cast<int>(fits ? y : 0), static_cast<int>(m), static_cast<int>(d)};
  if (!fits || !IsValidDate(date))
    throw ETdbEngine(137, {Arg(std::to_string(y) + "-" + std::to_string(m) + "-" + std::to_string(d))});
  return date;
}

// Writes the last two decimal digits, zero-padded: 5 gives "05" and 2024 gives "24".
void Append2(std::u16string& out, int v) {
  out += static_cast<char16_t>(u'0' + v / 10 % 10);
  out += static_cast<char16_t>(u'0' + v % 10);
}

// A date and time written by a format: yyyy, yy, mm, dd, hh, nn, ss and zzz (case
// ignored) stand for the parts; every other character stands for itself.
std::u16string Format(const TTdbTimeStamp& ts, const std::u16string& format) {
  // Tokens are matched in an upper-cased copy, while literal characters are copied from the
  // original format, so they keep their case.
  const std::u16string f = SqlUpperCase(format);
  const std::int64_t ms = ts.Ticks / kTicksPerMillisecond;
  const int h = static_cast<int>(ms / 3600000), n = static_cast<int>(ms / 60000 % 60);
  const int s = static_cast<int>(ms / 1000 % 60), z = static_cast<int>(ms % 1000);
  std::u16string out;
  for (std::size_t i = 0; i < f.size();) {
    auto at = [&](std::u16string_view token) { return f.compare(i, token.size(), token) == 0; };
    // YYYY is tested before YY so that the longer token wins; 2024 is written as "20" then "24".
    // ZZZ writes three digits, so 7 ms gives "007".
    if (at(u"YYYY")) { Append2(out, ts.Date.Year / 100); Append2(out, ts.Date.Year % 100); i += 4; }
    else if (at(u"YY")) { Append2(out, ts.Date.Year % 100); i += 2; }
    else if (at(u"MM")) { Append2(out, ts.Date.Month); i += 2; }
    else if (at(u"DD")) { Append2(out, ts.Date.Day); i += 2; }
    else if (at(u"HH")) { Append2(out, h); i += 2; }
    else if (at(u"NN")) { Append2(out, n); i += 2; }
    else if (at(u"SS")) { Append2(out, s); i += 2; }
    else if (at(u"ZZZ")) { out += static_cast<char16_t>(u'0' + z / 100); Append2(out, z % 100); i += 3; }
    else out += format[i++];
  }
  return out;
}

}  // namespace

// Each of the three functions reads the clock by itself, so date and time in one statement come
// from separate readings.
void FnCurrentDate(TCallNode& c, const TCallArgs&) { c.Result().SetDate(Now().Date); }
void FnCurrentTime(TCallNode& c, const TCallArgs&) { c.Result().SetTime(Now().Ticks); }
void FnCurrentTimeStamp(TCallNode& c, const TCallArgs&) { c.Result().SetTimeStamp(Now()); }

// FOption: the TDatePart.
void FnDatePart(TCallNode& c, const TCallArgs& a) {
  const TTdbTimeStamp ts = Parts(*a[0]);
  const std::int64_t ms = ts.Ticks / kTicksPerMillisecond;
  std::int64_t v = 0;
  switch (static_cast<TDatePart>(c.FOption)) {
    case TDatePart::Year: v = ts.Date.Year; break;
    case TDatePart::Month: v = ts.Date.Month; break;
    case TDatePart::Day: v = ts.Date.Day; break;
    case TDatePart::WeekDay: v = IsoWeekDay(ts.Date); break;
    // Converts to Sunday-first numbering: ISO 7 (Sunday) gives 1, Monday 2 and Saturday 7.
    case TDatePart::DayOfWeek: v = IsoWeekDay(ts.Date) % 7 + 1; break;
    case TDatePart::Week: v = IsoWeek(ts.Date); break;
    case TDatePart::Hour: v = ms / 3600000; break;
    case TDatePart::Minute: v = ms / 60000 % 60; break;
    case TDatePart::Second: v = ms / 1000 % 60; break;
    case TDatePart::Millisecond: v = ms % 1000; break;
    case TDatePart::WeekDayName:
      // Returns early because this part is a string, so the SetInteger below is skipped.
      return c.Result().SetAnsiString(kWeekDayNames[IsoWeekDay(ts.Date) - 1]);
  }
  c.Result().SetInteger(v);
}

void FnCombineDateTime(TCallNode& c, const TCallArgs& a) {
  // The time comes from Parts, so the second argument may be a Time or a TimeStamp.
  c.Result().SetTimeStamp({a[0]->GetTimeStamp().Date, Parts(*a[1]).Ticks});
}

void FnMakeTime(TCallNode& c, const TCallArgs& a) {
  // The milliseconds argument is optional and defaults to 0.
  c.Result().SetTime(TimeTicks(Arg64(a, 0), Arg64(a, 1), Arg64(a, 2), c.ArgCount() > 3 ? Arg64(a, 3) : 0));
}

void FnMakeDate(TCallNode& c, const TCallArgs& a) {
  c.Result().SetDate(MakeDateOf(Arg64(a, 0), Arg64(a, 1), Arg64(a, 2)));
}

void FnMakeDateTime(TCallNode& c, const TCallArgs& a) {
  // The date is validated before the time, so a bad date is reported first.
  const TTdbDate d = MakeDateOf(Arg64(a, 0), Arg64(a, 1), Arg64(a, 2));
  const std::int64_t t =
      TimeTicks(Arg64(a, 3), Arg64(a, 4), Arg64(a, 5), c.ArgCount() > 6 ? Arg64(a, 6) : 0);
  c.Result().SetTimeStamp({d, t});
}

// TimeStr, DateStr, DateTimeStr (FOption the data function): the value's text in the
// engine's format ("hh:nn:ss", "yyyy-mm-dd", both with a blank between), or in the
// format given as second argument.
void FnDateText(TCallNode& c, const TCallArgs& a) {
  // FOption holds the TTdbDataFunc set at binding and chooses the default format.
  const auto fn = static_cast<TTdbDataFunc>(c.FOption);
  std::u16string format = fn == TTdbDataFunc::dfTimeStr   ? u"hh:nn:ss"
                          : fn == TTdbDataFunc::dfDateStr ? u"yyyy-mm-dd"
                                                          : u"yyyy-mm-dd hh:nn:ss";
  if (c.ArgCount() > 1) format = a[1]->GetWideString();
  // Formats longer than 255 characters are rejected with engine error 43.
  if (format.size() > 255) OutsideRange(WideToUtf8(format));
  c.Result().SetWideString(Format(Parts(*a[0]), format));
}

}  // namespace tdb
