/*
 * Converts between a column's stored cell and the integer, floating-point and text forms the
 * framework asks for, with one field class per column type. Each class overrides the TField hooks
 * that read a cell (CellToInteger, CellToFloat, CellToString) and build one (IntegerToCell,
 * FloatToCell, StringToCell). A conversion that cannot hold raises through RaiseInvalid or
 * EDatabaseError, using a framework_message or dataset_message text. Integer fields hold an int64
 * cell checked against MinValue and MaxValue, and date fields hold an int64 packed date. Strings,
 * memos and blobs hold a byte string. CreateField maps a column type to its class.
 */
#include "engine/access/dataset/field_types.h"

#include <cmath>

#include "engine/access/dataset/framework_messages.h"
#include "engine/access/dataset/number_format.h"
#include "engine/access/errors/access_exceptions.h"
#include "engine/access/errors/dataset_messages.h"
#include "engine/storage/types/date_time.h"
#include "engine/storage/types/little_endian.h"
#include "engine/storage/types/win1252.h"

namespace tdb {

// Integers.

TIntegerField::TIntegerField(TFieldType type, std::int64_t minValue, std::int64_t maxValue)
    : TField(type, 0), MinValue(minValue), MaxValue(maxValue) {
  // Numbers line up on the right, so columns of digits align in a grid.
  Alignment = TAlignment::taRightJustify;
}

std::string TIntegerField::CellToString(const TCellValue& cell) const {
  return std::to_string(CellToInteger(cell));
}

TCellValue TIntegerField::IntegerToCell(std::int64_t value) const {
  // Every integer written to the field passes this check, including parsed text and rounded
  // floats. For example, 40000 given to a TSmallintField raises with the limits INT16_MIN and
  // INT16_MAX in the message.
  if (value < MinValue || value > MaxValue)
    throw EDatabaseError(FormatMessage(
        framework_message::kValueOutOfRange,
        {Arg(std::to_string(value)), Arg(DisplayName()), Arg(std::to_string(MinValue)),
         Arg(std::to_string(MaxValue))}));
  return value;
}

TCellValue TIntegerField::FloatToCell(double value) const {
  // The bound keeps std::llround within the int64 range, so a huge or non-finite value raises a
  // format error instead of reaching the range check.
  if (!std::isfinite(value) || std::fabs(value) > 9.2e18)
    RaiseInvalid(framework_message::kInvalidInteger, FloatToText(value));
  // std::llround rounds halves away from zero, so 2.5 stores 3 and -2.5 stores -3 before the
  // MinValue/MaxValue check.
  return IntegerToCell(std::llround(value));
}

TCellValue TIntegerField::StringToCell(const std::string& value) const {
  std::int64_t v = 0;
  if (!TextToInt(value, v)) RaiseInvalid(framework_message::kInvalidInteger, value);
  return IntegerToCell(v);
}

// Floating point.

TFloatField::TFloatField() : TField(ftFloat, 0) { Alignment = TAlignment::taRightJustify; }

std::int64_t TFloatField::CellToInteger(const TCellValue& cell) const {
  double d = CellToFloat(cell);
  // The result is limited to the 32-bit range, although the return type is 64-bit. For example,
  // 3e9 raises instead of being returned.
  if (!std::isfinite(d) || std::fabs(d) > 2147483647.0)
    RaiseInvalid(framework_message::kInvalidInteger, FloatToText(d));
  return std::llround(d);
}

std::string TFloatField::CellToString(const TCellValue& cell) const {
  return FloatToText(CellToFloat(cell));
}

std::string TFloatField::DisplayTextOf(const TCellValue& cell) const {
  // A null cell displays as empty text rather than as a formatted zero.
  if (std::holds_alternative<std::monostate>(cell)) return {};
  return FormatFloatMask(DisplayFormat, CellToFloat(cell));
}

std::string TFloatField::DisplayText() const {
  if (IsNull()) return {};
  return FormatFloatMask(DisplayFormat, AsFloat());
}

// Editing uses EditFormat. An empty mask falls back to FloatToText, the plain number.
std::string TFloatField::Text() const {
  if (IsNull()) return {};
  return FormatFloatMask(EditFormat, AsFloat());
}

TCellValue TFloatField::StringToCell(const std::string& value) const {
  double d = 0;
  if (!TextToFloat(value, d)) RaiseInvalid(framework_message::kInvalidFloat, value);
  return d;
}

// Strings.

std::int64_t TStringField::CellToInteger(const TCellValue& cell) const {
  // The cell must hold a string. std::get throws std::bad_variant_access for a null or numeric
  // cell.
  const std::string& s = std::get<std::string>(cell);
  std::int64_t v = 0;
  if (!TextToInt(s, v)) RaiseInvalid(framework_message::kInvalidInteger, s);
  return v;
}

double TStringField::CellToFloat(const TCellValue& cell) const {
  const std::string& s = std::get<std::string>(cell);
  double v = 0;
  if (!TextToFloat(s, v)) RaiseInvalid(framework_message::kInvalidFloat, s);
  return v;
}

std::string TStringField::CellToString(const TCellValue& cell) const {
  // A null cell gives empty text.
  if (auto* s = std::get_if<std::string>(&cell)) return *s;
  return {};
}

TCellValue TStringField::IntegerToCell(std::int64_t value) const {
  // Numbers are stored as their text, so they go through the same Size cut as any string.
  return StringToCell(std::to_string(value));
}

TCellValue TStringField::FloatToCell(double value) const { return StringToCell(FloatToText(value)); }

TCellValue TStringField::StringToCell(const std::string& value) const {
  // Size counts bytes. With Size 5, "Hamburg" is stored as "Hambu". Size 0, as blob fields use,
  // means no limit.
  if (Size > 0 && value.size() > static_cast<std::size_t>(Size)) return value.substr(0, Size);
  return value;
}

// Blobs and wide memos.

std::string TBlobField::AsBytes() const {
  // A null cell reads as an empty byte string, so BlobSize is 0 for null.
  const auto* bytes = std::get_if<std::string>(&CurrentCell());
  return bytes != nullptr ? *bytes : std::string();
}

void TBlobField::SetAsBytes(const std::string& bytes) {
  // Empty input clears the field and returns before CheckBytes, so an empty value is never checked
  // or written as bytes.
  if (bytes.empty()) return Clear();
  // The check runs before the write, so rejected bytes leave the current cell unchanged.
  CheckBytes(bytes);
  WriteCurrentCell(bytes);
}

void TWideMemoField::CheckBytes(const std::string& bytes) const {
  // Each UTF-16 code unit takes two bytes, so a count of 5 bytes raises with the field name.
  if (bytes.size() % 2 != 0) RaiseInvalid(dataset_message::kInvalidWideMemo, FieldName());
}

std::u16string TWideMemoField::AsWideString() const { return le::Utf16FromBytes(AsBytes()); }

void TWideMemoField::SetAsWideString(const std::u16string& text) { SetAsBytes(le::Utf16Bytes(text)); }

std::int64_t TWideMemoField::CellToInteger(const TCellValue& cell) const {
  // Numbers are parsed from the Windows-1252 form of the text, through the string field's parser.
  return TStringField::CellToInteger(CellToString(cell));
}

double TWideMemoField::CellToFloat(const TCellValue& cell) const {
  return TStringField::CellToFloat(CellToString(cell));
}

std::string TWideMemoField::CellToString(const TCellValue& cell) const {
  const auto* bytes = std::get_if<std::string>(&cell);
  return bytes != nullptr ? WideToAnsi(le::Utf16FromBytes(*bytes)) : std::string();
}

// Incoming 8-bit text is widened and stored as UTF-16LE bytes, so every stored value has an even
// byte count.
TCellValue TWideMemoField::StringToCell(const std::string& value) const { return le::Utf16Bytes(AnsiToWide(value)); }

// Dates.

namespace {

// Days from 30 December 1899 (day 0) to a date, by the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(int y, int m, int d) {
  // Counting years from March puts the leap day last in the year. January and February belong to
  // the previous year.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // The offsets move the count from the algorithm's own zero day onto the day-0 base named above.
  // The comment gives the day number of the Unix epoch.
  return era * 146097 + doe - 719468 + 25569;  // 1970-01-01 is day 25569
}

TTdbDate CivilFromDays(std::int64_t days) {
  // This is the inverse of DaysFromCivil. It shifts back to the algorithm's base and splits the
  // day count into 400-year eras of 146097 days.
  std::int64_t z = days - 25569 + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  TTdbDate d;
  d.Day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  d.Month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February were counted in the previous March-based year, so one is added back here.
  d.Year = static_cast<int>(yoe + era * 400 + (d.Month <= 2));
  return d;
}

// Pads single digits, so 5 becomes "05".
std::string TwoDigits(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

}  // namespace

std::int64_t TDateField::CellToInteger(const TCellValue& cell) const {
  // The conversion truncates toward zero. The day count has no fraction anyway.
  return static_cast<std::int64_t>(CellToFloat(cell));
}

double TDateField::CellToFloat(const TCellValue& cell) const {
  // The int64 cell holds the packed date, which is narrowed to 32 bits for UnpackDate.
  TTdbDate d = UnpackDate(static_cast<std::int32_t>(std::get<std::int64_t>(cell)));
  return static_cast<double>(DaysFromCivil(d.Year, d.Month, d.Day));
}

std::string TDateField::CellToString(const TCellValue& cell) const {
  TTdbDate d = UnpackDate(static_cast<std::int32_t>(std::get<std::int64_t>(cell)));
  std::string year = std::to_string(d.Year);
  while (year.size() < 4) year.insert(0, "0");
  return TwoDigits(d.Day) + "." + TwoDigits(d.Month) + "." + year;
}

TCellValue TDateField::IntegerToCell(std::int64_t value) const {
  return FloatToCell(static_cast<double>(value));
}

TCellValue TDateField::FloatToCell(double value) const {
  // The limits are the day counts of the first and last day of years 1 and 9999 on this day-0
  // base. Anything outside them, or not finite, raises.
  if (!std::isfinite(value) || value < -693593 || value > 2958465)  // years 1 to 9999
    RaiseInvalid(framework_message::kInvalidDate, FloatToText(value));
  // std::floor drops any time-of-day fraction, and it rounds negative values down, so -0.5 becomes
  // day -1.
  TTdbDate d = CivilFromDays(static_cast<std::int64_t>(std::floor(value)));
  return static_cast<std::int64_t>(PackDate(d));
}

TCellValue TDateField::StringToCell(const std::string& value) const {
  TTdbDate d;
  // ParseDate accepts the text forms named in the class comment. Any other text raises with the
  // input quoted.
  if (!ParseDate(value, d)) RaiseInvalid(framework_message::kInvalidDate, value);
  return static_cast<std::int64_t>(PackDate(d));
}

std::unique_ptr<TField> CreateField(TFieldType type, int size) {
  // ftString, ftUnknown and any type not listed get a string field. Only that field uses size; the
  // other classes ignore it.
  switch (type) {
    case ftSmallint:
      return std::make_unique<TSmallintField>();
    case ftInteger:
      return std::make_unique<TIntegerField>();
    case ftAutoInc:
      return std::make_unique<TAutoIncField>();
    case ftFloat:
      return std::make_unique<TFloatField>();
    case ftDate:
      return std::make_unique<TDateField>();
    case ftMemo:
      return std::make_unique<TMemoField>();
    case ftBlob:
      return std::make_unique<TBlobField>();
    case ftWideMemo:
      return std::make_unique<TWideMemoField>();
    case ftString:
    case ftUnknown:
      break;
  }
  return std::make_unique<TStringField>(size);
}

}  // namespace tdb
