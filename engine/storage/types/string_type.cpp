/*
 * Lays out bounded 8-bit and UTF-16 string fields and the memo fields that hold a 32-bit block
 * number. The shared base keeps the maximum length, prefix width and collation, reads and writes
 * the length prefix with the stored length clamped to the maximum, and treats memo fields as
 * integers. The two final classes place characters after the prefix. Each converts to the other
 * encoding by routing through its own native setter or getter, so the length check and tail
 * clearing happen in one place per class. Most character accessors call Fail on memo types.
 */
#include "engine/storage/types/string_type.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/storage/errors/exceptions.h"
#include "engine/storage/types/collation.h"
#include "engine/storage/types/little_endian.h"
#include "engine/storage/types/win1252.h"

namespace tdb {
namespace {

// Memo fields have no prefix because they hold only a 4-byte block number. Otherwise the width
// follows the maximum length: 255 gives 1 byte, 256 gives 2, and 70000 gives 4.
int AnsiPrefix(int code, int maxLength) {
  if (code == ctMemo) return 0;
  return maxLength < 256 ? 1 : (maxLength <= 65535 ? 2 : 4);
}

// Wide strings never get a 1-byte prefix. A maximum of 100 gives 2 bytes, and 70000 gives 4.
int WidePrefix(int code, int maxLength) {
  if (code == ctWideMemo) return 0;
  return maxLength > 65535 ? 4 : 2;
}

// The clause is added only for a named collation, so "VARCHAR(20)" with collation X becomes
// "VARCHAR(20) COLLATE X", and an empty name leaves it unchanged.
std::string WithCollation(std::string sql, const std::string& collation) {
  if (!collation.empty()) sql += " COLLATE " + collation;
  return sql;
}

}  // namespace

// Worked examples: a wide string of size 43 with a null byte gives s = 42 and (42 − 2) / 2 = 20.
// An 8-bit string of size 101 with a null byte gives 99, and one of size 301 without gives 299.
// Only ctWideString takes the wide formula, and sizes too small for the prefix yield 0.
int CalcMaxLength(int code, int size, bool hasNullByte) {
  const int s = size - (hasNullByte ? 1 : 0);
  if (code == ctWideString) return std::max(0, (s - 2) / 2);
  return std::max(0, s <= 256 ? s - 1 : s - 2);
}

// --- TTdbStringType ----------------------------------------------------------------

std::size_t TTdbStringType::StoredLength(const std::uint8_t* field) const {
  // The prefix is read as an unsigned number FPrefixSize bytes wide.
  const auto n = le::LoadUnsigned(Value(field), FPrefixSize);
  // A damaged length never reads past the field.
  return static_cast<std::size_t>(std::min<std::uint64_t>(n, static_cast<std::uint64_t>(FMaxLength)));
}

// Callers pass at most the maximum length, which always fits the prefix width chosen for that
// maximum.
void TTdbStringType::StoreLength(std::uint8_t* field, std::size_t length) const {
  le::Store(Value(field), length, FPrefixSize);
}

// Memo fields defer to the base check on the raw value. A string counts as zero when its length is
// 0, whatever the bytes after it hold.
bool TTdbStringType::ValueIsZero(const std::uint8_t* field) const {
  if (IsMemo()) return TTdbDataType::ValueIsZero(field);
  return StoredLength(field) == 0;
}

// A nullable column's minimum is NULL. A non-nullable one gets a cleared field instead.
void TTdbStringType::SetMinimum(std::uint8_t* field) const {
  if (GetNullable()) return SetNull(field);
  Clear(field);
}

// The memo maximum is block number INT32_MAX. For strings, the field is cleared and marked present
// first, so the fill runs from the cleared field's length up to the full maximum.
void TTdbStringType::SetMaximum(std::uint8_t* field) const {
  if (IsMemo()) return SetInteger(field, INT32_MAX);
  Clear(field);
  SetPresent(field);
  SetMaximumFill(field);
}

// Only memo fields accept integers. A value outside 0..INT32_MAX, such as −1, raises engine error
// 81 with the value, the SQL name and both bounds, and the field is not written.
void TTdbStringType::SetInteger(std::uint8_t* field, std::int64_t value) const {
  if (!IsMemo()) Fail("Cannot assign integer.");
  if (value < 0 || value > INT32_MAX)
    throw ETdbEngine(81, {Arg(std::to_string(value)), Arg(GetSqlName()), Arg("0"),
                          Arg(std::to_string(INT32_MAX))});
  le::Store(Value(field), static_cast<std::uint64_t>(value), 4);
  SetPresent(field);
}

// The 4 bytes are read as unsigned, so the block number comes back non-negative.
std::int64_t TTdbStringType::GetInteger(const std::uint8_t* field) const {
  if (!IsMemo()) Fail("Is not an integer.");
  return static_cast<std::int64_t>(le::LoadUnsigned(Value(field), 4));
}

// --- TTdbAnsiStringType ------------------------------------------------------------

TTdbAnsiStringType::TTdbAnsiStringType(std::int16_t code, std::int16_t level, bool nullable,
                                       bool hasNullByte, int maxLength,
                                       std::string collationName,
                                       const TTdbCollation& collation)
    : TTdbStringType(code, level, nullable, hasNullByte, maxLength, std::move(collationName),
                     collation, AnsiPrefix(code, maxLength)) {}

// For example, a maximum of 300 gives a 2-byte prefix plus 300 character bytes, which is 302.
int TTdbAnsiStringType::GetDataSize() const {
  return IsMemo() ? 4 : PrefixSize() + GetMaxLength();
}

std::string TTdbAnsiStringType::GetSqlName() const {
  if (IsMemo()) return "LONGVARCHAR";
  return WithCollation("VARCHAR(" + std::to_string(GetMaxLength()) + ")", GetCollationName());
}

// The clamped stored length is returned, so a damaged prefix never reports more than the maximum.
int TTdbAnsiStringType::GetLength(const std::uint8_t* field) const {
  if (IsMemo() || IsNull(field)) return 0;
  return static_cast<int>(StoredLength(field));
}

// The first len characters are kept, the rest are set to the collation's greatest byte, and the
// length becomes the maximum. For example, "ab" in a field of maximum 5 becomes "ab" followed by
// three fill bytes, with length 5. A NULL field is filled from position 0.
void TTdbAnsiStringType::SetMaximumFill(std::uint8_t* field) const {
  if (IsMemo()) return;
  const std::size_t len = IsNull(field) ? 0 : StoredLength(field);
  std::uint8_t* chars = Value(field) + PrefixSize();
  std::memset(chars + len, static_cast<unsigned char>(GetCollation().MaxChar()),
              static_cast<std::size_t>(GetMaxLength()) - len);
  StoreLength(field, static_cast<std::size_t>(GetMaxLength()));
  SetPresent(field);
}

// This and SetAnsiStringRef share StoreCharacters and differ only in the argument type.
void TTdbAnsiStringType::SetAnsiString(std::uint8_t* field, const std::string& value) const {
  if (IsMemo()) Fail("Cannot assign ANSI string.");
  StoreCharacters(field, value);
}

void TTdbAnsiStringType::SetAnsiStringRef(std::uint8_t* field, std::string_view value) const {
  // A memo field holds a block number; its text lives in the memo file.
  if (IsMemo()) Fail("Cannot assign ANSI string reference.");
  StoreCharacters(field, value);
}

// The length check runs before any byte is written. For example, "abc" with a maximum of 10 copies
// 3 bytes, zeroes 7 and stores length 3.
void TTdbAnsiStringType::StoreCharacters(std::uint8_t* field, std::string_view value) const {
  if (value.size() > static_cast<std::size_t>(GetMaxLength())) Fail("String too long");
  std::uint8_t* chars = Value(field) + PrefixSize();
  // An empty view may have no data pointer at all.
  if (!value.empty()) std::memcpy(chars, value.data(), value.size());
  // Bytes after the length are not significant; clear them so records compare and
  // compress alike.
  std::memset(chars + value.size(), 0, static_cast<std::size_t>(GetMaxLength()) - value.size());
  StoreLength(field, value.size());
  SetPresent(field);
}

// NULL reads as an empty string. Only the clamped stored length is copied, never the tail bytes.
std::string TTdbAnsiStringType::GetAnsiString(const std::uint8_t* field) const {
  if (IsMemo()) Fail("Is not an ANSI string.");
  if (IsNull(field)) return std::string();
  const std::uint8_t* chars = Value(field) + PrefixSize();
  return std::string(reinterpret_cast<const char*>(chars), StoredLength(field));
}

// The string is converted to 8-bit first, so the "String too long" check applies to the converted
// text.
void TTdbAnsiStringType::SetWideString(std::uint8_t* field, const std::u16string& value) const {
  if (IsMemo()) Fail("Cannot assign Unicode string.");
  SetAnsiString(field, WideToAnsi(value));
}

std::u16string TTdbAnsiStringType::GetWideString(const std::uint8_t* field) const {
  if (IsMemo()) Fail("Is not a wide string.");
  return AnsiToWide(GetAnsiString(field));
}

// Only the first stored-length bytes of each field reach the collation, so differing tail bytes
// never affect order.
int TTdbAnsiStringType::CompareValues(const std::uint8_t* a, const std::uint8_t* b) const {
  if (IsMemo()) Fail("Cannot compare these types");
  const char* ca = reinterpret_cast<const char*>(Value(a) + PrefixSize());
  const char* cb = reinterpret_cast<const char*>(Value(b) + PrefixSize());
  return GetCollation().Compare(ca, StoredLength(a), cb, StoredLength(b));
}

// A memo field renders its block number in decimal.
std::string TTdbAnsiStringType::ConvertToString(const std::uint8_t* field) const {
  if (IsMemo()) return std::to_string(GetInteger(field));
  return GetAnsiString(field);
}

void TTdbAnsiStringType::ConvertFromString(std::uint8_t* field, const std::string& text) const {
  if (IsMemo()) Fail("Cannot assign ANSI string.");
  SetAnsiString(field, text);
}

// --- TTdbWideStringType ------------------------------------------------------------

TTdbWideStringType::TTdbWideStringType(std::int16_t code, std::int16_t level, bool nullable,
                                       bool hasNullByte, int maxLength,
                                       std::string collationName,
                                       const TTdbCollation& collation)
    : TTdbStringType(code, level, nullable, hasNullByte, maxLength, std::move(collationName),
                     collation, WidePrefix(code, maxLength)) {}

// For example, a maximum of 100 gives a 2-byte prefix plus 200 bytes of code units, which is 202.
int TTdbWideStringType::GetDataSize() const {
  return IsMemo() ? 4 : PrefixSize() + 2 * GetMaxLength();
}

std::string TTdbWideStringType::GetSqlName() const {
  if (IsMemo()) return "LONGVARWCHAR";
  return WithCollation("VARWCHAR(" + std::to_string(GetMaxLength()) + ")", GetCollationName());
}

int TTdbWideStringType::GetLength(const std::uint8_t* field) const {
  if (IsMemo() || IsNull(field)) return 0;
  return static_cast<int>(StoredLength(field));
}

// Each unit from the current length up to the maximum gets the collation's greatest wide
// character, written as 2 bytes.
void TTdbWideStringType::SetMaximumFill(std::uint8_t* field) const {
  if (IsMemo()) return;
  const std::size_t len = IsNull(field) ? 0 : StoredLength(field);
  std::uint8_t* units = Value(field) + PrefixSize();
  const char16_t fill = GetCollation().MaxWideChar();
  for (std::size_t i = len; i < static_cast<std::size_t>(GetMaxLength()); ++i)
    le::Store(units + 2 * i, fill, 2);
  StoreLength(field, static_cast<std::size_t>(GetMaxLength()));
  SetPresent(field);
}

// For example, "hi" with a maximum of 4 writes 4 bytes of units, zeroes the remaining 4 bytes and
// stores length 2.
void TTdbWideStringType::SetWideString(std::uint8_t* field, const std::u16string& value) const {
  if (IsMemo()) Fail("Cannot assign Unicode string.");
  if (value.size() > static_cast<std::size_t>(GetMaxLength())) Fail("String too long");
  std::uint8_t* units = Value(field) + PrefixSize();
  for (std::size_t i = 0; i < value.size(); ++i) le::Store(units + 2 * i, value[i], 2);
  std::memset(units + 2 * value.size(), 0,
              2 * (static_cast<std::size_t>(GetMaxLength()) - value.size()));
  StoreLength(field, value.size());
  SetPresent(field);
}

// The string is rebuilt one 2-byte unit at a time, up to the clamped stored length. NULL gives an
// empty string.
std::u16string TTdbWideStringType::GetWideString(const std::uint8_t* field) const {
  if (IsMemo()) Fail("Is not a wide string.");
  if (IsNull(field)) return std::u16string();
  const std::uint8_t* units = Value(field) + PrefixSize();
  const std::size_t n = StoredLength(field);
  std::u16string out(n, u'\0');
  for (std::size_t i = 0; i < n; ++i)
    out[i] = static_cast<char16_t>(le::LoadUnsigned(units + 2 * i, 2));
  return out;
}

void TTdbWideStringType::SetAnsiString(std::uint8_t* field, const std::string& value) const {
  if (IsMemo()) Fail("Cannot assign ANSI string.");
  SetWideString(field, AnsiToWide(value));
}

std::string TTdbWideStringType::GetAnsiString(const std::uint8_t* field) const {
  if (IsMemo()) Fail("Is not an ANSI string.");
  return WideToAnsi(GetWideString(field));
}

// Both values are decoded into strings before the collation compares them, so the tail after each
// length is ignored.
int TTdbWideStringType::CompareValues(const std::uint8_t* a, const std::uint8_t* b) const {
  if (IsMemo()) Fail("Cannot compare these types");
  const std::u16string wa = GetWideString(a);
  const std::u16string wb = GetWideString(b);
  return GetCollation().Compare(wa.data(), wa.size(), wb.data(), wb.size());
}

std::string TTdbWideStringType::ConvertToString(const std::uint8_t* field) const {
  if (IsMemo()) return std::to_string(GetInteger(field));
  return GetAnsiString(field);
}

// There is no memo check here because SetAnsiString performs it.
void TTdbWideStringType::ConvertFromString(std::uint8_t* field, const std::string& text) const {
  SetAnsiString(field, text);
}

}  // namespace tdb
