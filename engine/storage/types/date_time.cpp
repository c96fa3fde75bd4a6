/*
 * Packs dates into 32-bit values and back, maps packed dates to day counts and back, and turns
 * dates, times and time stamps into text and back. The parsers trim blanks and tabs, split the
 * text with SplitNumbers and check the ranges only after converting. The formatters write
 * fixed-width, zero-padded fields with snprintf. ParseTimeStamp and FormatTimeStamp combine the
 * date and time routines, and DateOfDayCount inverts DayCount by searching forward with it.
 */
#include "engine/storage/types/date_time.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace tdb {
namespace {

// Days in the months before month m of a common year, with indexes 0 and 1 both 0; for example,
// March gets 59 = 31 + 28.
constexpr int kDaysBefore[13] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

std::string Trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

// Splits at `sep`; each part must be 1 to maxDigits decimal digits.
bool SplitNumbers(const std::string& s, char sep, std::vector<int>& out, std::size_t maxDigits) {
  out.clear();
  std::size_t start = 0;
  while (true) {
    const std::size_t end = s.find(sep, start);
    const std::string part = s.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // An empty part, as in "1--2" or from a trailing separator, fails, and so do signs and blanks.
    // The digit limit keeps v far from int overflow.
    if (part.empty() || part.size() > maxDigits) return false;
    int v = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    out.push_back(v);
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month];
}

bool IsValidDate(const TTdbDate& d) {
  return d.Year >= 1 && d.Year <= 9999 && d.Month >= 1 && d.Month <= 12 && d.Day >= 1 &&
         d.Day <= DaysInMonth(d.Year, d.Month);
}

std::int32_t PackDate(const TTdbDate& d) {
  // No range check is made here; 2024-03-15 packs to 2024 × 512 + 3 × 32 + 15 = 1,036,399.
  return static_cast<std::int32_t>(d.Year * 512 + d.Month * 32 + d.Day);
}

TTdbDate UnpackDate(std::int32_t packed) {
  const auto u = static_cast<std::uint32_t>(packed);
  // The year comes from shifting the signed value, while month and day are masked from the
  // unsigned one, so months 13 to 15 can appear.
  return TTdbDate{static_cast<int>(packed >> 9), static_cast<int>((u >> 5) & 15),
                  static_cast<int>(u & 31)};
}

std::int64_t DayCount(std::int32_t packed) {
  const TTdbDate d = UnpackDate(packed);
  const std::int64_t y = d.Year;
  // Month 0 adds no preceding days and months 13 to 15 count as 12, which keeps the table index in
  // range.
  const int m = d.Month < 1 ? 0 : (d.Month > 12 ? 12 : d.Month);
  const std::int64_t prev = y - 1;
  // Adds the leap days of all earlier years. For 2024, prev 2023 gives 505 − 20 + 5 = 490, so the
  // total is 2024 × 365 + 490 = 739,250. March 15 then adds 59, plus 1 for the leap year, plus 15,
  // giving 739,325.
  std::int64_t days = y * 365 + (prev / 4 - prev / 100 + prev / 400);
  days += kDaysBefore[m];
  if (m > 2 && IsLeapYear(d.Year)) ++days;
  return days + d.Day;
}

bool DateOfDayCount(std::int64_t count, TTdbDate& out) {
  auto first = [](int y, int m) { return DayCount(PackDate(TTdbDate{y, m, 1})); };
  if (count < first(1, 1) || count > DayCount(PackDate(TTdbDate{9999, 12, 31}))) return false;
  // A year has at most 366 days, so count / 366 does not pass the year sought.
  int y = std::max(1, static_cast<int>(count / 366));
  while (y < 9999 && first(y + 1, 1) <= count) ++y;
  // For 739,325 the year search starts at 2020 and steps up to 2024. The month search then stops
  // at month 3, whose first day is 739,311, so the day is 739,325 − 739,311 + 1 = 15.
  int m = 1;
  while (m < 12 && first(y, m + 1) <= count) ++m;
  out = TTdbDate{y, m, static_cast<int>(count - first(y, m)) + 1};
  return true;
}

std::string FormatDate(const TTdbDate& d) {
  char buf[32];
  // No validation is done here: the default date prints as 0000-00-00.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.Year, d.Month, d.Day);
  return buf;
}

bool ParseDate(const std::string& text, TTdbDate& out) {
  const std::string s = Trim(text);
  std::vector<int> n;
  TTdbDate d;
  // A hyphen takes precedence, so text that mixes both separators fails. "15.3.2024" is read as
  // day, month, year and becomes 2024-03-15.
  if (s.find('-') != std::string::npos) {
    if (!SplitNumbers(s, '-', n, 4) || n.size() != 3) return false;
    d = {n[0], n[1], n[2]};
  } else if (s.find('.') != std::string::npos) {
    if (!SplitNumbers(s, '.', n, 4) || n.size() != 3) return false;
    d = {n[2], n[1], n[0]};
  } else {
    return false;
  }
  if (!IsValidDate(d)) return false;
  out = d;
  return true;
}

std::string FormatTime(std::int64_t ticks, int precision) {
  // Ticks are truncated to milliseconds and hours are not wrapped, so kTicksPerDay prints as
  // 24:00.
  if (precision <= 0) precision = 2;
  const std::int64_t ms = ticks / kTicksPerMillisecond;
  const int h = static_cast<int>(ms / 3600000);
  const int n = static_cast<int>(ms / 60000 % 60);
  const int s = static_cast<int>(ms / 1000 % 60);
  const int z = static_cast<int>(ms % 1000);
  char buf[32];
  if (precision == 1) std::snprintf(buf, sizeof buf, "%02d", h);
  else if (precision == 2) std::snprintf(buf, sizeof buf, "%02d:%02d", h, n);
  else if (precision == 3) std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, n, s);
  else std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", h, n, s, z);
  return buf;
}

bool ParseTime(const std::string& text, std::int64_t& ticks) {
  std::string s = Trim(text);
  int ampm = 0;  // 1 AM, 2 PM
  // A suffix needs a blank three characters from the end; any two letters other than AM or PM fail
  // there, and the match ignores case.
  if (s.size() > 3 && s[s.size() - 3] == ' ') {
    std::string suffix = s.substr(s.size() - 2);
    for (char& c : suffix) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    if (suffix == "AM") ampm = 1;
    else if (suffix == "PM") ampm = 2;
    else return false;
    s = Trim(s.substr(0, s.size() - 3));
  }
  std::string fraction;
  const std::size_t dot = s.find('.');
  if (dot != std::string::npos) {
    fraction = s.substr(dot + 1);
    s = s.substr(0, dot);
    // Seven digits resolve one tick (100 ns); ".5" is padded to 5000000 ticks, which is half a
    // second.
    if (fraction.empty() || fraction.size() > 7) return false;
    for (char c : fraction)
      if (c < '0' || c > '9') return false;
  }
  std::vector<int> n;
  // Missing parts become 0, so "7" alone means 07:00:00.
  if (!SplitNumbers(s, ':', n, 2) || n.size() > 3) return false;
  // Fractions belong to seconds only.
  if (!fraction.empty() && n.size() != 3) return false;
  while (n.size() < 3) n.push_back(0);
  int h = n[0];
  const int m = n[1], sec = n[2];
  std::int64_t frac = 0;
  if (!fraction.empty()) {
    std::string padded = fraction + std::string(7 - fraction.size(), '0');
    frac = std::stoll(padded);
  }
  if (ampm != 0) {
    if (h < 1 || h > 12) return false;
    // 12 AM becomes hour 0, 12 PM stays 12, and 1 PM becomes 13.
    if (ampm == 1 && h == 12) h = 0;
    if (ampm == 2 && h != 12) h += 12;
  }
  if (m > 59 || sec > 59) return false;
  if (h == 24) {
    if (m != 0 || sec != 0 || frac != 0 || ampm != 0) return false;
  } else if (h > 23) {
    return false;
  }
  // 13:34:56 gives 48,896 seconds, which is 488,960,000,000 ticks.
  ticks = h * 60 * kTicksPerMinute + m * kTicksPerMinute + sec * kTicksPerSecond + frac;
  return true;
}

std::string FormatTimeStamp(const TTdbTimeStamp& ts) {
  // Seconds are always shown; milliseconds appear only when the time has a part below one second.
  return FormatDate(ts.Date) + " " + FormatTime(ts.Ticks, ts.Ticks % kTicksPerSecond ? 4 : 3);
}

bool ParseTimeStamp(const std::string& text, TTdbTimeStamp& out) {
  const std::string s = Trim(text);
  // Only the first blank splits the text, so an AM/PM suffix stays with the time. Without a blank,
  // the time stays at midnight.
  const std::size_t blank = s.find(' ');
  TTdbTimeStamp ts;
  if (!ParseDate(s.substr(0, blank), ts.Date)) return false;
  if (blank != std::string::npos && !ParseTime(s.substr(blank + 1), ts.Ticks)) return false;
  out = ts;
  return true;
}

}  // namespace tdb
