/*
 * Implements the Date, Time and TimeStamp column types on top of the date and time helpers, with
 * each method switching on the column type. A Date stores its packed date in 4 little-endian
 * bytes. A Time stores minutes in 2 bytes when StoresMinutes holds, otherwise milliseconds in 4. A
 * TimeStamp stores the packed date followed by 4 bytes of milliseconds. Setters check the ranges,
 * write through Value(field) and then call SetPresent; getters return zeroed values for NULL, and
 * text goes through the Parse and Format helpers.
 */
#include "engine/storage/types/date_time_type.h"

#include "engine/storage/errors/exceptions.h"
#include "engine/storage/types/little_endian.h"
#include "engine/storage/types/text_util.h"

namespace tdb {
namespace {


// Error 158 is raised both for out-of-range time stamps and for text that does not parse, with the
// text quoted in the message.
[[noreturn]] void InvalidTimeStamp(const std::string& text) {
  throw ETdbEngine(158, "\"" + text + "\" is not a valid time stamp", true);
}

}  // namespace

int TTdbDateTimeType::GetDataSize() const {
  switch (GetColumnType()) {
    case ctDate: return 4;
    case ctTime: return StoresMinutes() ? 2 : 4;
    default: return 8;
  }
}

std::string TTdbDateTimeType::GetSqlName() const {
  switch (GetColumnType()) {
    case ctDate: return "Date";
    case ctTime: return "Time";
    default: return "TimeStamp";
  }
}

std::string TTdbDateTimeType::GetTplName() const {
  switch (GetColumnType()) {
    case ctDate: return "Date";
    case ctTime: return "Time";
    default: return "DateTime";
  }
}

TTdbSuperType TTdbDateTimeType::GetSuperType() const {
  switch (GetColumnType()) {
    case ctDate: return TTdbSuperType::Date;
    case ctTime: return TTdbSuperType::Time;
    default: return TTdbSuperType::TimeStamp;
  }
}

void TTdbDateTimeType::SetMinimum(std::uint8_t* field) const {
  // Date and TimeStamp have no value below NULL (0); a Time's smallest is midnight.
  if ((GetNullable() && GetLevel() >= 4) || GetColumnType() != ctTime) {
    if (GetNullable()) return SetNull(field);
    return Clear(field);
  }
  SetTime(field, 0);
}

void TTdbDateTimeType::SetMaximum(std::uint8_t* field) const {
  switch (GetColumnType()) {
    case ctDate: return SetDate(field, {9999, 12, 31});
    // 24:00 (kTicksPerDay) is the largest time, and it fits both storage widths: 1440 minutes or
    // 86,400,000 milliseconds.
    case ctTime: return SetTime(field, kTicksPerDay);
    default: return SetTimeStamp(field, {{9999, 12, 31}, kTicksPerDay});
  }
}

void TTdbDateTimeType::SetDate(std::uint8_t* field, const TTdbDate& value) const {
  if (GetColumnType() == ctTime) Fail("Cannot assign date.");
  // A TimeStamp column takes the date at midnight, and SetTimeStamp does the validation.
  if (GetColumnType() == ctTimeStamp) return SetTimeStamp(field, {value, 0});
  if (!IsValidDate(value)) throw ETdbEngine(137, {Arg(FormatDate(value))});
  le::Store(Value(field), static_cast<std::uint32_t>(PackDate(value)), 4);
  SetPresent(field);
}

TTdbDate TTdbDateTimeType::GetDate(const std::uint8_t* field) const {
  if (GetColumnType() == ctTime) Fail("Is not a date.");
  if (IsNull(field)) return TTdbDate{};
  return UnpackDate(static_cast<std::int32_t>(le::LoadSigned(Value(field), 4)));
}

void TTdbDateTimeType::StoreTime(std::uint8_t* value, std::int64_t ticks) const {
  // Truncates the time. With minute storage, 13:34:56 is kept as 814 minutes and reads back as
  // 13:34:00; otherwise it is kept as 48,896,000 milliseconds.
  if (StoresMinutes()) le::Store(value, static_cast<std::uint64_t>(ticks / kTicksPerMinute), 2);
  else le::Store(value, static_cast<std::uint64_t>(ticks / kTicksPerMillisecond), 4);
}

void TTdbDateTimeType::SetTime(std::uint8_t* field, std::int64_t ticks) const {
  if (GetColumnType() != ctTime) Fail("Cannot assign time.");
  // The upper bound is inclusive so that 24:00 can be stored; the error reports the value in
  // milliseconds.
  if (ticks < 0 || ticks > kTicksPerDay)
    throw ETdbEngine(140, {Arg(std::to_string(ticks / kTicksPerMillisecond) + " ms")});
  StoreTime(Value(field), ticks);
  SetPresent(field);
}

std::int64_t TTdbDateTimeType::GetTime(const std::uint8_t* field) const {
  if (GetColumnType() != ctTime) Fail("Is not a time.");
  if (IsNull(field)) return 0;
  if (StoresMinutes())
    return static_cast<std::int64_t>(le::LoadUnsigned(Value(field), 2)) * kTicksPerMinute;
  return static_cast<std::int64_t>(le::LoadUnsigned(Value(field), 4)) * kTicksPerMillisecond;
}

void TTdbDateTimeType::SetTimeStamp(std::uint8_t* field, const TTdbTimeStamp& value) const {
  if (GetColumnType() == ctTime) Fail("Cannot assign time stamp.");
  if (GetColumnType() == ctDate) return SetDate(field, value.Date);
  if (!IsValidDate(value.Date) || value.Ticks < 0 || value.Ticks > kTicksPerDay)
    InvalidTimeStamp(FormatDate(value.Date) + " " +
                     std::to_string(value.Ticks / kTicksPerMillisecond) + " ms");
  std::uint8_t* v = Value(field);
  le::Store(v, static_cast<std::uint32_t>(PackDate(value.Date)), 4);
  // Ticks below one millisecond are dropped, so a seven-digit fraction from ParseTime keeps only
  // its first three digits.
  le::Store(v + 4, static_cast<std::uint64_t>(value.Ticks / kTicksPerMillisecond), 4);
  SetPresent(field);
}

TTdbTimeStamp TTdbDateTimeType::GetTimeStamp(const std::uint8_t* field) const {
  if (GetColumnType() == ctTime) Fail("Is not a date.");
  // A Date column reports its date at midnight.
  if (GetColumnType() == ctDate) return {GetDate(field), 0};
  if (IsNull(field)) return {};
  const std::uint8_t* v = Value(field);
  return {UnpackDate(static_cast<std::int32_t>(le::LoadSigned(v, 4))),
          static_cast<std::int64_t>(le::LoadUnsigned(v + 4, 4)) * kTicksPerMillisecond};
}

namespace {

int Cmp(std::int64_t x, std::int64_t y) { return x < y ? -1 : (x > y ? 1 : 0); }

// Whether a packed date is surely valid: year 1 or later, month 1 to 12, day 1 to 28.
// Such dates order by their packed value (year × 512 + month × 32 + day) just as by
// their day count, which costs far more to work out.
bool PlainPackedDate(std::int32_t packed) {
  const auto u = static_cast<std::uint32_t>(packed);
  const std::uint32_t month = (u >> 5) & 15, day = u & 31;
  // Day 28 is valid in every month, so no month length or leap year needs checking, and packed ≥
  // 512 means year 1 or later.
  return packed >= 512 && month >= 1 && month <= 12 && day >= 1 && day <= 28;
}

// Day order of two packed dates; damaged values order by their day count.
int CompareDates(const std::uint8_t* va, const std::uint8_t* vb) {
  const auto x = static_cast<std::int32_t>(le::LoadSigned(va, 4));
  const auto y = static_cast<std::int32_t>(le::LoadSigned(vb, 4));
  if (x == y) return 0;
  // Damaged dates, such as month 13, take the DayCount path, which clamps the month. Valid dates
  // with days 29 to 31 take that path too.
  if (PlainPackedDate(x) && PlainPackedDate(y)) return x < y ? -1 : 1;
  return Cmp(DayCount(x), DayCount(y));
}

}  // namespace

int TTdbDateTimeType::CompareValues(const std::uint8_t* a, const std::uint8_t* b) const {
  auto cmp = Cmp;
  const std::uint8_t* va = Value(a);
  const std::uint8_t* vb = Value(b);
  switch (GetColumnType()) {
    case ctDate:
      return CompareDates(va, vb);
    case ctTime:
      // Both storage widths compare in ticks. GetTime reads NULL as 0, so NULL orders like
      // midnight.
      return cmp(GetTime(a), GetTime(b));
    default: {
      const int d = CompareDates(va, vb);
      if (d != 0) return d;
      // When the dates are equal, the stored milliseconds decide.
      return cmp(static_cast<std::int64_t>(le::LoadUnsigned(va + 4, 4)),
                 static_cast<std::int64_t>(le::LoadUnsigned(vb + 4, 4)));
    }
  }
}

std::string TTdbDateTimeType::ConvertToString(const std::uint8_t* field) const {
  if (IsNull(field)) return std::string();
  switch (GetColumnType()) {
    case ctDate: return FormatDate(GetDate(field));
    // An FPrecision of 0 or less formats as hh:nn.
    case ctTime: return FormatTime(GetTime(field), FPrecision);
    default: return FormatTimeStamp(GetTimeStamp(field));
  }
}

void TTdbDateTimeType::ConvertFromString(std::uint8_t* field, const std::string& text) const {
  const std::string s = TrimBlanks(text);
  // Blank text empties the value: NULL if the type is nullable, otherwise cleared bytes.
  if (s.empty()) {
    if (GetNullable()) SetNull(field);
    else Clear(field);
    return;
  }
  switch (GetColumnType()) {
    case ctDate: {
      TTdbDate d;
      if (!ParseDate(s, d)) throw ETdbEngine(137, {Arg(AnsiToUtf8Text(s))});
      return SetDate(field, d);
    }
    case ctTime: {
      std::int64_t t = 0;
      if (!ParseTime(s, t)) throw ETdbEngine(140, {Arg(AnsiToUtf8Text(s))});
      return SetTime(field, t);
    }
    default: {
      TTdbTimeStamp ts;
      // Text with only a date is accepted and stored at midnight.
      if (!ParseTimeStamp(s, ts)) InvalidTimeStamp(AnsiToUtf8Text(s));
      return SetTimeStamp(field, ts);
    }
  }
}

}  // namespace tdb
