/*
 * Implements the small column types. Each type writes its value into the field's bytes through
 * Value, marks the field present, and reads or orders it back from the same bytes. Char goes
 * through the engine collation, and enumerations check values against their item list. Guid
 * converts between the braced text form and its mixed-endian bytes. The binary type serves both
 * Blob block numbers and bounded byte strings, chosen by column code. Relation and the NULL type
 * refuse all text.
 */
#include "engine/storage/types/misc_types.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "engine/storage/errors/exceptions.h"
#include "engine/storage/types/collation.h"
#include "engine/storage/types/little_endian.h"
#include "engine/storage/types/text_util.h"
#include "engine/storage/types/win1252.h"

namespace tdb {
namespace {

// Gives the value of one hexadecimal digit in either case, or -1, which every caller treats as
// invalid input.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// --- Char --------------------------------------------------------------------------

void TTdbCharType::SetMaximum(std::uint8_t* field) const {
  // The largest Char is the collation's greatest character rather than byte 255, because
  // CompareValues orders by the collation.
  SetAnsiString(field, std::string(1, EngineCollation().MaxChar()));
}

void TTdbCharType::SetAnsiString(std::uint8_t* field, const std::string& value) const {
  SetAnsiStringRef(field, value);
}

void TTdbCharType::SetAnsiStringRef(std::uint8_t* field, std::string_view value) const {
  if (value.size() > 1) Fail("String too long");
  // Empty text becomes NULL on nullable columns and byte 0 otherwise. GetAnsiString turns both
  // back into empty text.
  if (value.empty() && GetNullable()) return SetNull(field);
  *Value(field) = value.empty() ? 0 : static_cast<std::uint8_t>(value[0]);
  SetPresent(field);
}

std::string TTdbCharType::GetAnsiString(const std::uint8_t* field) const {
  if (IsNull(field) || *Value(field) == 0) return std::string();
  return std::string(1, static_cast<char>(*Value(field)));
}

void TTdbCharType::SetWideString(std::uint8_t* field, const std::u16string& value) const {
  SetAnsiString(field, WideToAnsi(value));
}

std::u16string TTdbCharType::GetWideString(const std::uint8_t* field) const {
  return AnsiToWide(GetAnsiString(field));
}

int TTdbCharType::CompareValues(const std::uint8_t* a, const std::uint8_t* b) const {
  const char ca = static_cast<char>(*Value(a));
  const char cb = static_cast<char>(*Value(b));
  // Ordering follows the engine collation, not raw byte values.
  return EngineCollation().Compare(&ca, 1, &cb, 1);
}

std::string TTdbCharType::ConvertToString(const std::uint8_t* field) const {
  return GetAnsiString(field);
}

void TTdbCharType::ConvertFromString(std::uint8_t* field, const std::string& text) const {
  SetAnsiString(field, text);
}

// --- Enumeration -------------------------------------------------------------------

TTdbEnumType::TTdbEnumType(std::int16_t level, bool nullable, std::string name,
                           std::uint32_t flags, std::vector<TTdbEnumItem> items)
    : TTdbDataType(ctEnum, level, nullable, false),
      FName(std::move(name)),
      FFlags(flags),
      FItems(std::move(items)) {
  // Each item without a name gets one such as "Enum3", so the text conversions always have a name
  // to print or match.
  for (auto& item : FItems)
    if (item.Name.empty()) item.Name = "Enum" + std::to_string(item.Value);
}

// 255 is the largest value a one-byte field holds; it is written directly, without consulting the
// item list.
void TTdbEnumType::SetMaximum(std::uint8_t* field) const { *Value(field) = 255; }

void TTdbEnumType::SetInteger(std::uint8_t* field, std::int64_t value) const {
  // 0 is the NULL value of an enumeration, so it bypasses the item check.
  if (value == 0) return SetNull(field);
  const bool known = std::any_of(FItems.begin(), FItems.end(),
                                 [&](const TTdbEnumItem& i) { return i.Value == value; });
  if (!known)
    throw ETdbEngine(135, {Arg("\"" + std::to_string(value) +
                               "\" is not a valid enumeration value for " + FName + ".")});
  *Value(field) = static_cast<std::uint8_t>(value);
}

// The stored byte is returned as is, so NULL, held as 0, reads as 0.
std::int64_t TTdbEnumType::GetInteger(const std::uint8_t* field) const { return *Value(field); }

// Orders by stored item value, not by name or list position, so NULL (0) comes first.
int TTdbEnumType::CompareValues(const std::uint8_t* a, const std::uint8_t* b) const {
  const int x = *Value(a), y = *Value(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

std::string TTdbEnumType::ConvertToString(const std::uint8_t* field) const {
  const std::uint8_t v = *Value(field);
  if (v == 0) return std::string();
  for (const auto& item : FItems)
    if (item.Value == v) return item.Name;
  // A byte that matches no item, such as 7, still prints, as "Enum7".
  return "Enum" + std::to_string(v);
}

void TTdbEnumType::ConvertFromString(std::uint8_t* field, const std::string& text) const {
  const std::string s = TrimBlanks(text);
  if (s.empty()) return SetNull(field);
  for (const auto& item : FItems)
    if (EqualsIgnoreCase(item.Name, s)) return SetInteger(field, item.Value);
  throw ETdbEngine(135, {Arg("\"" + AnsiToUtf8Text(s) + "\" is not a valid enumeration value for " +
                             FName + ".")});
}

// --- Guid --------------------------------------------------------------------------

void TTdbGuidType::SetMaximum(std::uint8_t* field) const {
  TTdbGuid g;
  // All bytes 0xFF is the largest value under the bytewise comparison.
  g.fill(0xFF);
  SetGuid(field, g);
}

void TTdbGuidType::SetGuid(std::uint8_t* field, const TTdbGuid& value) const {
  std::memcpy(Value(field), value.data(), 16);
  SetPresent(field);
}

TTdbGuid TTdbGuidType::GetGuid(const std::uint8_t* field) const {
  TTdbGuid g{};
  if (!IsNull(field)) std::memcpy(g.data(), Value(field), 16);
  return g;
}

int TTdbGuidType::CompareValues(const std::uint8_t* a, const std::uint8_t* b) const {
  // The order is memcmp over the stored bytes. Because the first three groups are stored
  // little-endian, this differs from text order: {00000001-...} stores 01 00 00 00 and sorts after
  // {00000100-...}, which stores 00 01 00 00.
  const int r = std::memcmp(Value(a), Value(b), 16);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

std::string TTdbGuidType::ConvertToString(const std::uint8_t* field) const {
  if (IsNull(field)) return std::string();
  const std::uint8_t* g = Value(field);
  char buf[40];
  // The first three groups are loaded back little-endian and the last eight bytes are printed in
  // stored order, undoing ConvertFromString's byte swap.
  std::snprintf(buf, sizeof buf,
                "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(le::LoadUnsigned(g, 4)),
                static_cast<unsigned>(le::LoadUnsigned(g + 4, 2)),
                static_cast<unsigned>(le::LoadUnsigned(g + 6, 2)), g[8], g[9], g[10], g[11],
                g[12], g[13], g[14], g[15]);
  return buf;
}

void TTdbGuidType::ConvertFromString(std::uint8_t* field, const std::string& text) const {
  std::string s = TrimBlanks(text);
  if (s.empty()) {
    if (GetNullable()) return SetNull(field);
    return Clear(field);
  }
  const std::string original = s;
  // Braces are optional: a braced 38-character form is reduced to the 36 characters inside.
  if (s.size() == 38 && s.front() == '{' && s.back() == '}') s = s.substr(1, 36);
  std::string hex;
  // The hyphens must sit at positions 8, 13, 18 and 23. The loop collects the other 32 characters,
  // each of which must be a hex digit.
  bool ok = s.size() == 36 && s[8] == '-' && s[13] == '-' && s[18] == '-' && s[23] == '-';
  for (std::size_t i = 0; ok && i < s.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) continue;
    if (HexDigit(s[i]) < 0) ok = false;
    hex += s[i];
  }
  // The message quotes the text as given, braces included.
  if (!ok) throw ETdbEngine(135, {Arg("\"" + AnsiToUtf8Text(original) + "\" is not a valid GUID")});
  std::uint8_t raw[16];
  // Each pair of digits becomes one byte in text order; for example, "4A" gives 74.
  for (int i = 0; i < 16; ++i)
    raw[i] = static_cast<std::uint8_t>(HexDigit(hex[2 * i]) * 16 + HexDigit(hex[2 * i + 1]));
  TTdbGuid g;
  // Data1, Data2, Data3 little-endian; Data4 as written.
  g[0] = raw[3]; g[1] = raw[2]; g[2] = raw[1]; g[3] = raw[0];
  g[4] = raw[5]; g[5] = raw[4];
  g[6] = raw[7]; g[7] = raw[6];
  std::memcpy(g.data() + 8, raw + 8, 8);
  SetGuid(field, g);
}

// --- Binary ------------------------------------------------------------------------

std::size_t TTdbBinaryType::StoredLength(const std::uint8_t* field) const {
  // Capping at FMaxLength keeps GetBytes and CompareValues inside the field's data, whatever the
  // length word holds.
  return static_cast<std::size_t>(
      std::min<std::uint64_t>(le::LoadUnsigned(Value(field), 4), static_cast<std::uint64_t>(FMaxLength)));
}

bool TTdbBinaryType::ValueIsZero(const std::uint8_t* field) const {
  // Only the four-byte length or block number is examined.
  return le::LoadUnsigned(Value(field), 4) == 0;
}

void TTdbBinaryType::SetMaximum(std::uint8_t* field) const {
  // For a Blob the maximum is the largest block number. For bounded binary it is a full-length run
  // of 0xFF bytes, which CompareValues ranks above any other value.
  if (IsBlob()) return SetInteger(field, INT32_MAX);
  SetBytes(field, std::vector<std::uint8_t>(static_cast<std::size_t>(FMaxLength), 0xFF));
}

void TTdbBinaryType::SetInteger(std::uint8_t* field, std::int64_t value) const {
  if (!IsBlob()) Fail("Cannot assign integer.");
  if (value < 0 || value > INT32_MAX)
    throw ETdbEngine(81, {Arg(std::to_string(value)), Arg(GetSqlName()), Arg("0"),
                          Arg(std::to_string(INT32_MAX))});
  le::Store(Value(field), static_cast<std::uint64_t>(value), 4);
  SetPresent(field);
}

std::int64_t TTdbBinaryType::GetInteger(const std::uint8_t* field) const {
  if (!IsBlob()) Fail("Is not an integer.");
  return static_cast<std::int64_t>(le::LoadUnsigned(Value(field), 4));
}

void TTdbBinaryType::SetBytes(std::uint8_t* field, std::span<const std::uint8_t> value) const {
  if (IsBlob()) Fail("Cannot assign bytes.");
  if (value.size() > static_cast<std::size_t>(FMaxLength)) Fail("String too long");
  std::uint8_t* v = Value(field);
  le::Store(v, value.size(), 4);
  if (!value.empty()) std::memcpy(v + 4, value.data(), value.size());
  // The unused tail is zeroed, so equal values leave identical bytes; with FMaxLength 10 and 3
  // bytes given, 7 zero bytes follow.
  std::memset(v + 4 + value.size(), 0, static_cast<std::size_t>(FMaxLength) - value.size());
  SetPresent(field);
}

std::vector<std::uint8_t> TTdbBinaryType::GetBytes(const std::uint8_t* field) const {
  if (IsBlob()) Fail("Is not a binary.");
  if (IsNull(field)) return {};
  const std::uint8_t* v = Value(field) + 4;
  return std::vector<std::uint8_t>(v, v + StoredLength(field));
}

int TTdbBinaryType::CompareValues(const std::uint8_t* a, const std::uint8_t* b) const {
  if (IsBlob()) Fail("Cannot compare these types");
  const std::size_t la = StoredLength(a), lb = StoredLength(b);
  // The shared prefix decides first; otherwise the shorter value is smaller, so 01 02 sorts before
  // 01 02 00.
  const int r = std::memcmp(Value(a) + 4, Value(b) + 4, std::min(la, lb));
  if (r != 0) return r < 0 ? -1 : 1;
  return la < lb ? -1 : (la > lb ? 1 : 0);
}

std::string TTdbBinaryType::ConvertToString(const std::uint8_t* field) const {
  // A Blob prints its block number, not its data.
  if (IsBlob()) return std::to_string(GetInteger(field));
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (std::uint8_t b : GetBytes(field)) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

void TTdbBinaryType::ConvertFromString(std::uint8_t* field, const std::string& text) const {
  if (IsBlob()) Fail("Cannot assign ANSI string.");
  const std::string s = TrimBlanks(text);
  std::vector<std::uint8_t> bytes;
  // Two hex digits make each byte, and an odd length or any non-hex character fails. Empty text
  // yields a present value of length 0, not NULL.
  if (s.size() % 2 != 0) Fail("Cannot assign ANSI string.");
  for (std::size_t i = 0; i < s.size(); i += 2) {
    const int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
    if (hi < 0 || lo < 0) Fail("Cannot assign ANSI string.");
    bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  SetBytes(field, bytes);
}

// --- Relation and NULL -------------------------------------------------------------

void TTdbRelationType::ConvertFromString(std::uint8_t*, const std::string&) const {
  // A Relation stores no data, so there is nothing for text to set.
  Fail("Cannot assign ANSI string.");
}

void TTdbNullType::ConvertFromString(std::uint8_t*, const std::string&) const {
  Fail("Cannot assign ANSI string.");
}

}  // namespace tdb
