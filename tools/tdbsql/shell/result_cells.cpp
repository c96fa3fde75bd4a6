/*
 * Rebuilds, for each result column, a type object from its type code, width and nullability, then
 * uses those objects to turn record bytes into text cells. The ResultColumns constructor resolves
 * every column once through LayoutType, which tries candidate layouts until one's size matches the
 * width; Read then finds each field at its column's offset and asks the matching type for null or
 * text. FormatFloat and FormatTimeOfDay give the float and time texts.
 */
#include "tools/tdbsql/shell/result_cells.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "engine/storage/errors/exceptions.h"
#include "engine/storage/types/data_type.h"
#include "engine/storage/types/type_codes.h"
#include "engine/storage/types/win1252.h"

namespace toto::tdbsql {
namespace {

using namespace tdb;

// The table level passed to every type factory below.
constexpr int kLevel = 6;

// A string or bounded binary type of the column's width: its maximum length follows
// from the width of the one-character type.
template <typename Make>
const TTdbDataType* Sized(int width, int bytesPerUnit, Make make) {
  // The length follows from how much wider the column is than the one-unit type: if that type is 3
  // bytes and a column with 2 bytes per unit is 21 bytes wide, extra is 9 and the length 10. A
  // column narrower than the one-unit type gives nullptr, and that candidate is skipped.
  const TTdbDataType* one = make(1);
  const int extra = (width - one->GetSize()) / bytesPerUnit;
  return extra < 0 ? nullptr : make(1 + extra);
}

// `variant` tells apart layouts of the same code: a Time of minutes (precision 2 and
// below) takes 2 bytes, a finer one 4.
const TTdbDataType* Candidate(const TdbColumnInfo& c, int nullByte, int variant) {
  const int code = c.TypeCode;
  const bool n = c.Nullable;
  switch (code) {
    case ctChar:
    case ctString:
      return Sized(c.Size, 1, [&](int len) { return GetStringType(code, n, kLevel, {}, len, nullByte); });
    case ctWideString:
      return Sized(c.Size, 2, [&](int len) { return GetStringType(code, n, kLevel, {}, len, nullByte); });
    case ctMemo:
    case ctWideMemo:
      return GetStringType(code, n, kLevel, {}, 1, nullByte);
    case ctBoundedBinary:
      return Sized(c.Size, 1, [&](int len) { return GetBinaryType(code, n, kLevel, len, nullByte); });
    case ctBlob:
      return GetBinaryType(code, n, kLevel, 0, nullByte);
    case ctFloat:
      return GetFloatType(n, kLevel, 4, nullByte);
    case ctTime:
      // Variant 0 is tried first and passes 4, variant 1 passes 2; only ctTime uses the variant.
      return GetDateTimeType(code, n, kLevel, nullByte, variant == 0 ? 4 : 2);
    case ctDate:
    case ctTimeStamp:
      return GetDateTimeType(code, n, kLevel, nullByte, 0);
    case ctEnum:
      return GetEnumType(n, kLevel, "", 0, {});
    default:
      return GetDataType(code, n, kLevel, nullByte);
  }
}

const TTdbDataType* LayoutType(const TdbColumnInfo& c) {
  for (int variant : {0, 1}) {
    // The null byte is tried first as the level's default for this code, then 0, then 1; the first
    // candidate whose size equals the column width wins, and for codes other than ctTime the
    // second variant repeats the first.
    for (int nullByte : {DefaultHasNullByte(c.TypeCode, c.Nullable, kLevel) ? 1 : 0, 0, 1}) {
      try {
        const TTdbDataType* t = Candidate(c, nullByte, variant);
        if (t != nullptr && t->GetSize() == c.Size) return t;
      } catch (const ETdbEngine&) {
        // This combination is no type; the next one may be.
      }
    }
  }
  // No combination matched; the error leaves the constructor, so no ResultColumns exists for such
  // a result.
  throw std::runtime_error("result column " + WideToUtf8(c.Name) + ": type " + std::to_string(c.TypeCode) +
                           " of width " + std::to_string(c.Size) + " cannot be read");
}

std::string CellText(const TTdbDataType& t, const std::uint8_t* field) {
  switch (t.GetColumnType()) {
    case ctFloat: return FormatFloat(t.GetDouble(field));
    case ctDate: return FormatDate(t.GetDate(field));
    case ctTime: return FormatTimeOfDay(t.GetTime(field));
    case ctTimeStamp: {
      const TTdbTimeStamp ts = t.GetTimeStamp(field);
      // Date and time of day joined by a blank.
      return FormatDate(ts.Date) + " " + FormatTimeOfDay(ts.Ticks);
    }
    case ctChar:
    case ctString: return AnsiToUtf8(t.GetAnsiString(field));
    case ctWideString: return WideToUtf8(t.GetWideString(field));
    case ctMemo:
    case ctWideMemo: return "(MEMO)";
    case ctBlob: return "(BLOB)";
    // An enum cell shows the number stored in the field.
    case ctEnum: return std::to_string(*t.Value(field));
    default: return t.ConvertToString(field);
  }
}

}  // namespace

std::string FormatFloat(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  // 0 and -0 compare equal, so both print "0" rather than "-0".
  if (value == 0) return "0";  // also -0
  char buffer[40];
  // %.15G drops trailing zeros and uses an uppercase exponent for large or small magnitudes: 0.1
  // gives "0.1", 1e20 gives "1E+20".
  std::snprintf(buffer, sizeof buffer, "%.15G", value);
  return buffer;
}

std::string FormatTimeOfDay(std::int64_t ticks) {
  // Ticks are truncated to whole milliseconds, and hours do not wrap at 24: 3723004 ms gives
  // "01:02:03.004".
  const std::int64_t ms = ticks / kTicksPerMillisecond;
  char buffer[32];
  int n = std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld", static_cast<long long>(ms / 3600000),
                        static_cast<long long>(ms / 60000 % 60), static_cast<long long>(ms / 1000 % 60));
  // The fraction is written after the n characters that the first snprintf produced.
  if (ms % 1000 != 0) std::snprintf(buffer + n, sizeof buffer - n, ".%03lld", static_cast<long long>(ms % 1000));
  return buffer;
}

ResultColumns::ResultColumns(std::vector<TdbColumnInfo> columns) : FColumns(std::move(columns)) {
  // FTypes is filled in column order, so FTypes[i] always reads the field of FColumns[i].
  for (const TdbColumnInfo& c : FColumns) FTypes.push_back(LayoutType(c));
}

std::vector<std::string> ResultColumns::Names() const {
  std::vector<std::string> names;
  for (const TdbColumnInfo& c : FColumns) names.push_back(WideToUtf8(c.Name));
  return names;
}

bool ResultColumns::IsNumeric(std::size_t column) const {
  // Decided by the type code alone, not by a cell's contents.
  switch (FColumns[column].TypeCode) {
    case ctSmallInt: case ctFloat: case ctByte: case ctRecordId: case ctInteger: case ctBigInt:
      return true;
    default:
      return false;
  }
}

std::vector<Cell> ResultColumns::Read(const std::uint8_t* record) const {
  std::vector<Cell> cells;
  cells.reserve(FColumns.size());
  for (std::size_t i = 0; i < FColumns.size(); ++i) {
    // Each field sits at its column's offset in the record; the null check comes before any read
    // of the value.
    const std::uint8_t* field = record + FColumns[i].Position;
    if (FTypes[i]->IsNull(field))
      cells.push_back({true, {}});
    else
      cells.push_back({false, CellText(*FTypes[i], field)});
  }
  return cells;
}

}  // namespace toto::tdbsql
