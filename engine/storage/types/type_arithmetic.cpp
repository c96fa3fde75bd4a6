// Arithmetic of the type objects: result types and calculation (rules in
// arithmetic_operator.h). Numbers are computed without allocating: whole numbers in
// 128 bits, so that every overflow of the 64-bit range is seen before it happens.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/storage/errors/exceptions.h"
#include "engine/storage/types/data_type.h"
#include "engine/storage/types/float_type.h"
#include "engine/storage/types/integer_type.h"
#include "engine/storage/types/string_type.h"

namespace tdb {
namespace {

using ST = TTdbSuperType;
using Op = TTdbArithmeticOp;
// Every result type built in this file is requested at this level.
constexpr int kLevel = 6;

bool IsWhole(const TTdbDataType& t) { return t.GetSuperType() == ST::Integer; }
bool IsNumber(const TTdbDataType& t) { return IsWhole(t) || t.GetSuperType() == ST::Float; }
bool IsString(const TTdbDataType& t) { return t.GetSuperType() == ST::String; }
// Only ctWideString counts here. The wide memo is excluded, since it never has the String super
// type.
bool IsWide(const TTdbDataType& t) { return t.GetColumnType() == ctWideString; }

// The result is BigInt when either operand is BigInt, otherwise Integer, and always nullable.
const TTdbDataType* IntegerResult(const TTdbDataType& a, const TTdbDataType& b) {
  const bool big = a.GetColumnType() == ctBigInt || b.GetColumnType() == ctBigInt;
  return GetDataType(big ? ctBigInt : ctInteger, true, kLevel);
}
const TTdbDataType* FloatResult() { return GetFloatType(true, kLevel, 0); }

// Operands that are not string types count as one character.
int MaxLengthOf(const TTdbDataType& t) {
  if (const auto* s = dynamic_cast<const TTdbStringType*>(&t)) return s->GetMaxLength();
  return 1;  // Char
}
std::string CollationNameOf(const TTdbDataType& t) {
  if (const auto* s = dynamic_cast<const TTdbStringType*>(&t)) return s->GetCollationName();
  return std::string();
}

// Each remainder's magnitude is taken instead of negating v, so the 128-bit minimum never
// overflows. Tracing −45: −45 % 10 = −5 gives '5', v becomes −4, which gives '4', so the result is
// "−45".
std::string Int128Text(__int128 v) {
  if (v == 0) return "0";
  const bool negative = v < 0;
  std::string digits;
  while (v != 0) {
    const int d = static_cast<int>(v % 10);
    digits.insert(digits.begin(), static_cast<char>('0' + (d < 0 ? -d : d)));
    v /= 10;
  }
  return negative ? "-" + digits : digits;
}

// The value is printed with 15 significant digits, the form used in range-error messages.
std::string DoubleText(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

[[noreturn]] void OutOfRange(const std::string& value, const TTdbDataType& type,
                             const std::string& min, const std::string& max) {
  throw ETdbEngine(81, {Arg(value), Arg(type.GetSqlName()), Arg(min), Arg(max)});
}

// The first check uses the 64-bit range and quotes the integer type's own bounds in the error.
// SetInteger then enforces the type's narrower range. For example, 2^62 × 4 = 2^64 fails here and
// is reported in full 128-bit text.
void StoreWhole(__int128 v, const TTdbDataType& type, std::uint8_t* result) {
  if (v < std::numeric_limits<std::int64_t>::min() || v > std::numeric_limits<std::int64_t>::max()) {
    const auto& t = static_cast<const TTdbIntegerType&>(type);
    OutOfRange(Int128Text(v), type, std::to_string(t.Minimum()), std::to_string(t.Maximum()));
  }
  type.SetInteger(result, static_cast<std::int64_t>(v));  // 81 outside the type's range
}

// Infinities and NaN are rejected with error 81, which quotes ±DBL_MAX as the bounds.
void StoreDouble(double v, const TTdbDataType& type, std::uint8_t* result) {
  if (!std::isfinite(v))
    OutOfRange(DoubleText(v), type, DoubleText(-std::numeric_limits<double>::max()),
               DoubleText(std::numeric_limits<double>::max()));
  type.SetDouble(result, v);
}

[[noreturn]] void DivisionByZero() { throw ETdbEngine(178); }

// Day counts of the first and last valid dates.
std::int64_t FirstDay() { return DayCount(PackDate({1, 1, 1})); }
std::int64_t LastDay() { return DayCount(PackDate({9999, 12, 31})); }

// The date of a day count (inverse of DayCount); the count must lie in the valid range.
TTdbDate DateOfDayCount(std::int64_t n) {
  // The search starts at year n / 366, steps forward while the next year's first day is still ≤ n,
  // then does the same with months. The day is the offset from that month's first day plus 1.
  int year = static_cast<int>(n / 366);
  if (year < 1) year = 1;
  while (year < 9999 && DayCount(PackDate({year + 1, 1, 1})) <= n) ++year;
  int month = 1;
  while (month < 12 && DayCount(PackDate({year, month + 1, 1})) <= n) ++month;
  const int day = static_cast<int>(n - DayCount(PackDate({year, month, 1}))) + 1;
  return {year, month, day};
}

// A day count and time of day into a Date or TimeStamp; `moved` tells by how much the
// value was moved, for the message when the result lies outside the valid dates.
void StoreDayCount(__int128 n, std::int64_t ticks, const TTdbDataType& type,
                   std::uint8_t* result, const std::string& moved) {
  // The range is checked first because DateOfDayCount needs a count inside the valid dates. The
  // message reports the shift, for example "400000 days".
  if (n < FirstDay() || n > LastDay())
    OutOfRange(moved + " days", type, "0001-01-01", "9999-12-31");
  const TTdbDate d = DateOfDayCount(static_cast<std::int64_t>(n));
  // A Date result drops the time of day, while a TimeStamp keeps the original ticks.
  if (type.GetColumnType() == ctDate) type.SetDate(result, d);
  else type.SetTimeStamp(result, {d, ticks});
}

std::int64_t DayCountOf(const TTdbDataType& t, const std::uint8_t* f) {
  return DayCount(PackDate(t.GetTimeStamp(f).Date));
}

constexpr std::int64_t kMsPerDay = kTicksPerDay / kTicksPerMillisecond;

// Milliseconds since the start of day 0 of a Date or TimeStamp.
__int128 MillisecondsOf(const TTdbDataType& t, const std::uint8_t* f) {
  const TTdbTimeStamp ts = t.GetTimeStamp(f);
  // Ticks are truncated to whole milliseconds, and the day count is widened to 128 bits before it
  // is multiplied.
  return static_cast<__int128>(DayCount(PackDate(ts.Date))) * kMsPerDay + ts.Ticks / kTicksPerMillisecond;
}

}  // namespace

// A Null operand yields the Null type. Unary minus or plus keeps the number's family: Integer or
// BigInt for whole numbers, Float for floats. Anything else calls Fail.
const TTdbDataType* TTdbDataType::GetResultDataType(TTdbArithmeticOp op) const {
  if (GetSuperType() == ST::Null) return GetNullType();
  // The single-operand forms are the signs: minus, and plus which keeps the value.
  if (op == Op::aoNegate || op == Op::aoAdd) {
    if (IsWhole(*this)) return IntegerResult(*this, *this);
    if (GetSuperType() == ST::Float) return FloatResult();
  }
  Fail("Cannot perform the operation on this data type.");
}

const TTdbDataType* TTdbDataType::GetResultDataTypeWith(TTdbArithmeticOp op,
                                                        const TTdbDataType& other) const {
  const ST a = GetSuperType(), b = other.GetSuperType();
  // Negation takes only one operand, so it is rejected for any pair.
  if (op == Op::aoNegate) Fail("Cannot perform this operation on these data types.");
  if (a == ST::Null || b == ST::Null) return GetNullType();
  if (IsWhole(*this) && IsWhole(other)) {
    // Whole numbers divided with "/" yield Float. Every other operator yields Integer, or BigInt
    // if either side is BigInt.
    return op == Op::aoDivide ? FloatResult() : IntegerResult(*this, other);
  }
  if (IsNumber(*this) && IsNumber(other)) {
    // Mixed whole and float operands yield Float, except integer division, which yields BigInt.
    return op == Op::aoIntDivide ? GetDataType(ctBigInt, true, kLevel) : FloatResult();
  }
  if (IsString(*this) && IsString(other) && op == Op::aoAdd) {
    const bool wide = IsWide(*this) || IsWide(other);
    const int limit = wide ? kMaxWideStringLength : kMaxAnsiStringLength;
    // The sum is taken in 64 bits and capped at the type limit. For example, VARCHAR(30) +
    // VARCHAR(40) gives VARCHAR(70) with the left operand's collation, and a wide side makes the
    // result wide.
    const long long sum = static_cast<long long>(MaxLengthOf(*this)) + MaxLengthOf(other);
    return GetStringType(wide ? ctWideString : ctString, true, kLevel, CollationNameOf(*this),
                         static_cast<int>(std::min<long long>(sum, limit)));
  }
  const bool add = op == Op::aoAdd, sub = op == Op::aoSubtract;
  if (a == ST::Date && IsWhole(other) && (add || sub)) return GetDateTimeType(ctDate, true, kLevel, -1, 0);
  if (IsWhole(*this) && b == ST::Date && add) return GetDateTimeType(ctDate, true, kLevel, -1, 0);
  // This rule comes before the Date/TimeStamp rule below, so Date − Date yields whole days as
  // Integer rather than Float.
  if (a == ST::Date && b == ST::Date && sub) return GetDataType(ctInteger, true, kLevel);
  if (a == ST::TimeStamp && IsNumber(other) && (add || sub))
    return GetDateTimeType(ctTimeStamp, true, kLevel, -1, 0);
  if (IsNumber(*this) && b == ST::TimeStamp && add)
    return GetDateTimeType(ctTimeStamp, true, kLevel, -1, 0);
  if ((a == ST::Date || a == ST::TimeStamp) && (b == ST::Date || b == ST::TimeStamp) && sub)
    return FloatResult();
  if (a == ST::Time && IsWhole(other) && (add || sub)) return GetDateTimeType(ctTime, true, kLevel, -1, 4);
  if (a == ST::Time && b == ST::Time && sub) return GetDataType(ctInteger, true, kLevel);
  Fail("Cannot perform this operation on these data types.");
}

void TTdbDataType::CalculateWith(TTdbArithmeticOp op, const std::uint8_t* field,
                                 const TTdbDataType& resultType, std::uint8_t* result) const {
  // With a Null result type, the result buffer is left untouched.
  if (resultType.GetSuperType() == ST::Null) return;
  if (IsNull(field)) return resultType.SetNull(result);
  if (op != Op::aoNegate && op != Op::aoAdd) Fail("Cannot perform the operation on this data type.");
  const int sign = op == Op::aoNegate ? -1 : 1;
  // Negating in 128 bits turns INT64_MIN into 2^63, which StoreWhole then reports as out of range.
  if (IsWhole(*this)) return StoreWhole(sign * static_cast<__int128>(GetInteger(field)), resultType, result);
  if (GetSuperType() == ST::Float) return StoreDouble(sign * GetDouble(field), resultType, result);
  Fail("Cannot perform the operation on this data type.");
}

void TTdbDataType::CalculateWith(TTdbArithmeticOp op, const std::uint8_t* field,
                                 const TTdbDataType& otherType, const std::uint8_t* other,
                                 const TTdbDataType& resultType, std::uint8_t* result) const {
  // With a Null result type nothing is written, and a NULL operand makes the result NULL.
  if (resultType.GetSuperType() == ST::Null) return;
  if (IsNull(field) || otherType.IsNull(other)) return resultType.SetNull(result);
  const ST a = GetSuperType(), b = otherType.GetSuperType();
  const ST r = resultType.GetSuperType();

  if (IsNumber(*this) && IsNumber(otherType)) {
    // Two 64-bit values cannot overflow 128 bits, even when multiplied. "/" truncates toward zero,
    // "%" takes the sign of x, and INT64_MIN / −1 = 2^63 is caught as out of range.
    if (IsWhole(*this) && IsWhole(otherType) && op != Op::aoDivide) {
      const __int128 x = GetInteger(field), y = otherType.GetInteger(other);
      switch (op) {
        case Op::aoAdd: return StoreWhole(x + y, resultType, result);
        case Op::aoSubtract: return StoreWhole(x - y, resultType, result);
        case Op::aoMultiply: return StoreWhole(x * y, resultType, result);
        case Op::aoIntDivide:
          if (y == 0) DivisionByZero();
          return StoreWhole(x / y, resultType, result);
        case Op::aoModulo:
          if (y == 0) DivisionByZero();
          return StoreWhole(x % y, resultType, result);
        default: break;
      }
    }
    // Float operands and whole-number "/" are both computed in double.
    const double x = GetDouble(field), y = otherType.GetDouble(other);
    switch (op) {
      case Op::aoAdd: return StoreDouble(x + y, resultType, result);
      case Op::aoSubtract: return StoreDouble(x - y, resultType, result);
      case Op::aoMultiply: return StoreDouble(x * y, resultType, result);
      case Op::aoDivide:
        if (y == 0) DivisionByZero();
        return StoreDouble(x / y, resultType, result);
      case Op::aoModulo:
        if (y == 0) DivisionByZero();
        return StoreDouble(std::fmod(x, y), resultType, result);
      case Op::aoIntDivide: {
        if (y == 0) DivisionByZero();
        const double q = std::trunc(x / y);
        // The quotient must lie within the 64-bit range before the cast, since converting a double
        // outside that range is undefined. NaN fails the comparison as well.
        if (!(q >= -9.2233720368547758e18 && q < 9.2233720368547758e18))
          OutOfRange(DoubleText(q), resultType, Int128Text(std::numeric_limits<std::int64_t>::min()),
                     Int128Text(std::numeric_limits<std::int64_t>::max()));
        return StoreWhole(static_cast<std::int64_t>(q), resultType, result);
      }
      default: break;
    }
  } else if (r == ST::String && op == Op::aoAdd) {
    // If the result type is wide, both sides are read as wide strings; otherwise both are read as
    // 8-bit.
    if (IsWide(resultType))
      return resultType.SetWideString(result, GetWideString(field) + otherType.GetWideString(other));
    return resultType.SetAnsiString(result, GetAnsiString(field) + otherType.GetAnsiString(other));
  } else if (r == ST::Date || r == ST::TimeStamp) {
    // A date or time stamp moved by a number of days.
    const bool leftDate = a == ST::Date || a == ST::TimeStamp;
    const TTdbDataType& dateType = leftDate ? *this : otherType;
    const std::uint8_t* dateField = leftDate ? field : other;
    const TTdbDataType& numType = leftDate ? otherType : *this;
    const std::uint8_t* numField = leftDate ? other : field;
    const int sign = op == Op::aoSubtract ? -1 : 1;
    // Whole days move only the day count and keep the time of day.
    if (IsWhole(numType)) {
      const __int128 days = sign * static_cast<__int128>(numType.GetInteger(numField));
      return StoreDayCount(DayCountOf(dateType, dateField) + days,
                           dateType.GetTimeStamp(dateField).Ticks, resultType, result,
                           Int128Text(days));
    }
    const double days = sign * numType.GetDouble(numField);
    // Beyond 4 million days every result lies outside the valid dates.
    if (!(days > -4e6 && days < 4e6)) OutOfRange(DoubleText(days) + " days", resultType, "0001-01-01", "9999-12-31");
    // Fractional days are rounded to whole milliseconds.
    const __int128 ms = MillisecondsOf(dateType, dateField) + std::llround(days * kMsPerDay);
    // Floor division keeps the time of day non-negative. For ms = −1, day = −((1 + 86399999) /
    // 86400000) = −1, and the time becomes 86399999 ms, the last millisecond of the previous day.
    const __int128 day = ms >= 0 ? ms / kMsPerDay : -((-ms + kMsPerDay - 1) / kMsPerDay);
    return StoreDayCount(day, static_cast<std::int64_t>(ms - day * kMsPerDay) * kTicksPerMillisecond,
                         resultType, result, DoubleText(days));
  } else if ((a == ST::Date || a == ST::TimeStamp) && (b == ST::Date || b == ST::TimeStamp)) {
    // An Integer result counts whole days and ignores the times. Otherwise the millisecond
    // difference is converted to days, so a 36-hour gap gives 1.5.
    if (r == ST::Integer) return StoreWhole(DayCountOf(*this, field) - DayCountOf(otherType, other), resultType, result);
    const __int128 ms = MillisecondsOf(*this, field) - MillisecondsOf(otherType, other);
    return StoreDouble(static_cast<double>(ms) / kMsPerDay, resultType, result);
  } else if (a == ST::Time) {
    // Times are in milliseconds. Time − Time yields a millisecond count, and Time ± whole number
    // moves by that many milliseconds.
    const __int128 x = GetTime(field) / kTicksPerMillisecond;
    if (b == ST::Time) return StoreWhole(x - otherType.GetTime(other) / kTicksPerMillisecond, resultType, result);
    const __int128 ms = x + (op == Op::aoSubtract ? -1 : 1) * static_cast<__int128>(otherType.GetInteger(other));
    // The limit is inclusive, so exactly one day, 24:00:00.000, is accepted.
    if (ms < 0 || ms > kTicksPerDay / kTicksPerMillisecond)
      OutOfRange(Int128Text(ms) + " ms", resultType, "00:00:00.000", "24:00:00.000");
    return resultType.SetTime(result, static_cast<std::int64_t>(ms) * kTicksPerMillisecond);
  }
  Fail("Cannot perform this operation on these data types.");
}

}  // namespace tdb
