/*
 * Implements the float column. Values are stored as eight little-endian bytes through
 * le::StoreDouble and read back through GetDouble. CompareDoubles orders them so that numbers
 * agreeing to 15 significant digits count as equal. Text goes out through %.15g and comes in
 * through std::from_chars. NaN is refused by SetDouble and by ConvertFromString.
 */
#include "engine/storage/types/float_type.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "engine/storage/errors/exceptions.h"
#include "engine/storage/types/little_endian.h"
#include "engine/storage/types/text_util.h"

namespace tdb {

int CompareDoubles(double a, double b) {
  if (a == b) return 0;
  const bool na = std::isnan(a), nb = std::isnan(b);
  // A single NaN sorts below any number: the result is -1 when only a is NaN and 1 when only b is.
  if (na || nb) return na && nb ? 0 : (na ? -1 : 1);
  const double bigger = std::max(std::fabs(a), std::fabs(b));
  // Numbers that round to the same 15 digits differ by less than one unit of the 15th
  // digit of the bigger, i.e. less than 1e-14 of it; a larger difference decides
  // directly, a smaller one is settled by the rounded texts.
  if (std::isinf(bigger) || std::fabs(a - b) >= bigger * 1e-14) return a < b ? -1 : 1;
  // Each value is formatted with one digit before the point and fourteen after, and identical
  // texts mean equal. For example, 0.1+0.2 and 0.3 differ by about 5.5e-17, below the 3e-15
  // tolerance, and both print 3.00000000000000e-01, so they compare 0.
  char ta[40], tb[40];
  std::snprintf(ta, sizeof ta, "%.14e", a);
  std::snprintf(tb, sizeof tb, "%.14e", b);
  if (std::strcmp(ta, tb) == 0) return 0;
  return a < b ? -1 : 1;
}

void TTdbFloatType::SetMinimum(std::uint8_t* field) const {
  // Nullable columns at level 4 or above use NULL as their minimum instead of minus infinity.
  if (GetNullable() && GetLevel() >= 4) return SetNull(field);
  SetDouble(field, -std::numeric_limits<double>::infinity());
}

void TTdbFloatType::SetMaximum(std::uint8_t* field) const {
  SetDouble(field, std::numeric_limits<double>::infinity());
}

void TTdbFloatType::SetInteger(std::uint8_t* field, std::int64_t value) const {
  SetDouble(field, static_cast<double>(value));
}

void TTdbFloatType::SetDouble(std::uint8_t* field, double value) const {
  if (std::isnan(value)) Fail("Cannot assign double.");
  le::StoreDouble(Value(field), value);
  SetPresent(field);
}

double TTdbFloatType::GetDouble(const std::uint8_t* field) const {
  if (IsNull(field)) return 0.0;
  return le::LoadDouble(Value(field));
}

int TTdbFloatType::CompareValues(const std::uint8_t* a, const std::uint8_t* b) const {
  return CompareDoubles(GetDouble(a), GetDouble(b));
}

std::string TTdbFloatType::ConvertToString(const std::uint8_t* field) const {
  if (IsNull(field)) return std::string();
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", GetDouble(field));
  return buf;
}

void TTdbFloatType::ConvertFromString(std::uint8_t* field, const std::string& text) const {
  const std::string s = TrimBlanks(text);
  if (s.empty()) {
    // Blank text becomes NULL, or a cleared field when the column is not nullable.
    if (GetNullable()) SetNull(field);
    else Clear(field);
    return;
  }
  double v = 0;
  // A leading '+' is skipped because std::from_chars rejects it, while a '-' is handled by
  // from_chars itself.
  const char* begin = s.data() + (s[0] == '+' ? 1 : 0);
  auto [p, ec] = std::from_chars(begin, s.data() + s.size(), v);
  // The whole trimmed text must parse. For "1.5x", p stops short of the end and error 46 is raised
  // with the text converted to UTF-8. A parsed "nan" is refused here as well.
  if (ec != std::errc() || p != s.data() + s.size() || std::isnan(v))
    throw ETdbEngine(46, {Arg(AnsiToUtf8Text(s))});
  SetDouble(field, v);
}

}  // namespace tdb
