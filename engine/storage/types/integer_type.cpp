/*
 * Implements every fixed-width integer column through one class. The constructor picks a byte
 * width and a legal range from the column code. Writes store the low FWidth bytes little-endian,
 * and reads sign-extend except for Byte and Boolean, which read unsigned. SetDouble and
 * ConvertFromString both end in SetInteger, so they share its range check and error 81. SetMinimum
 * and SetMaximum write the bounds directly.
 */
#include "engine/storage/types/integer_type.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "engine/storage/errors/exceptions.h"
#include "engine/storage/types/little_endian.h"
#include "engine/storage/types/text_util.h"

namespace tdb {

TTdbIntegerType::TTdbIntegerType(std::int16_t code, std::int16_t level, bool nullable,
                                 bool hasNullByte)
    : TTdbDataType(code, level, nullable, hasNullByte) {
  // Byte and Boolean get unsigned ranges; any code not listed gets four bytes with a non-negative
  // range.
  switch (code) {
    case ctSmallInt: FWidth = 2; FMin = -32768; FMax = 32767; break;
    case ctByte: FWidth = 1; FMin = 0; FMax = 255; break;
    case ctBoolean: FWidth = 1; FMin = 0; FMax = 1; break;
    case ctInteger: FWidth = 4; FMin = INT32_MIN; FMax = INT32_MAX; break;
    case ctBigInt:
      FWidth = 8;
      FMin = std::numeric_limits<std::int64_t>::min();
      FMax = std::numeric_limits<std::int64_t>::max();
      break;
    default:  // RecordId, Link
      FWidth = 4; FMin = 0; FMax = INT32_MAX; break;
  }
}

std::string TTdbIntegerType::GetSqlName() const {
  switch (GetColumnType()) {
    case ctSmallInt: return "SmallInt";
    case ctByte: return "Byte";
    case ctBoolean: return "Boolean";
    case ctInteger: return "Integer";
    case ctBigInt: return "BigInt";
    case ctRecordId: return "RecordId";
    default: return "Link";
  }
}

void TTdbIntegerType::SetMinimum(std::uint8_t* field) const {
  // Nullable columns at level 4 or above use NULL as their minimum instead of FMin.
  if (GetNullable() && GetLevel() >= 4) {
    SetNull(field);
    return;
  }
  Clear(field);
  // The cast to unsigned keeps the two's-complement bits, and Store writes only the low FWidth
  // bytes; for example, -32768 in a SmallInt is written as 00 80.
  le::Store(Value(field), static_cast<std::uint64_t>(FMin), FWidth);
  SetPresent(field);
}

void TTdbIntegerType::SetMaximum(std::uint8_t* field) const {
  Clear(field);
  le::Store(Value(field), static_cast<std::uint64_t>(FMax), FWidth);
  SetPresent(field);
}

void TTdbIntegerType::SetInteger(std::uint8_t* field, std::int64_t value) const {
  // Boolean folds any nonzero value to 1 before the range check, so 5 is stored as 1 rather than
  // rejected.
  if (GetColumnType() == ctBoolean) value = value != 0 ? 1 : 0;
  if (value < FMin || value > FMax)
    throw ETdbEngine(81, {Arg(std::to_string(value)), Arg(GetSqlName()),
                          Arg(std::to_string(FMin)), Arg(std::to_string(FMax))});
  le::Store(Value(field), static_cast<std::uint64_t>(value), FWidth);
  SetPresent(field);
}

std::int64_t TTdbIntegerType::GetInteger(const std::uint8_t* field) const {
  if (IsNull(field)) return 0;
  if (GetColumnType() == ctByte || GetColumnType() == ctBoolean)
    return static_cast<std::int64_t>(le::LoadUnsigned(Value(field), FWidth));
  return le::LoadSigned(Value(field), FWidth);
}

void TTdbIntegerType::SetDouble(std::uint8_t* field, double value) const {
  // The bounds stay just inside the int64 range, so the cast below cannot overflow. Fractions such
  // as 2.5 fail the trunc test.
  if (!std::isfinite(value) || value != std::trunc(value) || value < -9.2233720368547e18 ||
      value > 9.2233720368547e18)
    Fail("Cannot assign double.");
  SetInteger(field, static_cast<std::int64_t>(value));
}

double TTdbIntegerType::GetDouble(const std::uint8_t* field) const {
  return static_cast<double>(GetInteger(field));
}

int TTdbIntegerType::CompareValues(const std::uint8_t* a, const std::uint8_t* b) const {
  const std::int64_t x = GetInteger(a), y = GetInteger(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

std::string TTdbIntegerType::ConvertToString(const std::uint8_t* field) const {
  if (IsNull(field)) return std::string();
  const std::int64_t v = GetInteger(field);
  if (GetColumnType() == ctBoolean) return v ? "True" : "False";
  return std::to_string(v);
}

void TTdbIntegerType::ConvertFromString(std::uint8_t* field, const std::string& text) const {
  const std::string s = TrimBlanks(text);
  if (s.empty()) {
    if (GetNullable()) SetNull(field);
    else Clear(field);
    return;
  }
  if (GetColumnType() == ctBoolean) {
    // Boolean text that is neither word falls through to the number parse, so "2" is accepted and
    // becomes 1 in SetInteger.
    if (EqualsIgnoreCase(s, "True")) return SetInteger(field, 1);
    if (EqualsIgnoreCase(s, "False")) return SetInteger(field, 0);
  }
  std::int64_t v = 0;
  const char* begin = s.data() + (s[0] == '+' ? 1 : 0);
  auto [p, ec] = std::from_chars(begin, s.data() + s.size(), v);
  // A number too large for int64, such as twenty digits, raises the same error 81 as an
  // out-of-range value, quoting the text.
  if (ec == std::errc::result_out_of_range)
    throw ETdbEngine(81, {Arg(AnsiToUtf8Text(s)), Arg(GetSqlName()), Arg(std::to_string(FMin)),
                          Arg(std::to_string(FMax))});
  // Text with no digits, or with characters left after the number, raises format error 46.
  if (ec != std::errc() || p != s.data() + s.size())
    throw ETdbEngine(46, {Arg(AnsiToUtf8Text(s))});
  SetInteger(field, v);
}

}  // namespace tdb
