/*
 * Implements the type-independent part of TTdbDataType: NULL detection and filling of fields,
 * refusing stubs for the typed accessors, and comparison and conversion across types. CompareTo
 * and Assign first check the pair through CanCompareTo or CanConvertFrom. They then dispatch on
 * the two super types and go through the typed getters and setters that subclasses supply, so a
 * pair that passes the check still raises if an accessor it needs is left at its stub. Every
 * refusal goes through Fail.
 */
#include "engine/storage/types/data_type.h"

#include <cstring>

#include "engine/storage/errors/exceptions.h"
#include "engine/storage/types/collation.h"
#include "engine/storage/types/float_type.h"
#include "engine/storage/types/string_type.h"

namespace tdb {

// Fail throws engine error 135 with the message and never returns, so the stubs below that return
// values end with it and need no return statement.
void TTdbDataType::Fail(const char* message) { throw ETdbEngine(135, {Arg(message)}); }

bool DefaultHasNullByte(int code, bool nullable, int /*level*/) {
  // The level is not consulted; ZeroIsNull types and the Null type never get a null byte, even
  // when nullable.
  return nullable && !ZeroIsNull(code) && code != ctNull;
}

bool EffectiveNullable(int code, bool nullable, int level) {
  // RecordId is checked first, so it is never nullable at any level; other codes keep the
  // nullability that was asked for unless the level rule applies.
  if (code == ctRecordId) return false;
  if (level <= 3 && (code == ctChar || code == ctString || code == ctWideString)) return false;
  return nullable;
}

// --- NULL ----------------------------------------------------------------------------

bool TTdbDataType::ValueIsZero(const std::uint8_t* field) const {
  // Only the value bytes are tested, starting after a leading null byte at level 6 and above.
  const std::uint8_t* v = Value(field);
  const int size = GetDataSize();
  for (int i = 0; i < size; ++i)
    if (v[i] != 0) return false;
  return true;
}

bool TTdbDataType::IsNull(const std::uint8_t* field) const {
  // With a null byte, only that byte decides: it sits at offset 0 from level 6 and after the value
  // below.
  if (FHasNullByte) return field[NullByteOffset()] == 0;
  // Without a null byte, a nullable or ZeroIsNull type is NULL exactly when its value is all zero;
  // any other type is never NULL.
  if (FNullable || ZeroIsNull(FColumnType)) return ValueIsZero(field);
  return false;
}

void TTdbDataType::SetNull(std::uint8_t* field) const {
  // The refusal comes before any write, so a field of a type that is not nullable keeps its bytes.
  if (!FNullable) throw ETdbEngine(47, {Arg(GetSqlName())});
  // Zeroing the whole field also sets the null byte to 0, which means NULL.
  Clear(field);
}

void TTdbDataType::Clear(std::uint8_t* field) const {
  std::memset(field, 0, static_cast<std::size_t>(GetSize()));
}

void TTdbDataType::SetMinimum(std::uint8_t* field) const {
  // Both branches leave every byte zero: for a nullable type that is NULL, otherwise the zero or
  // empty value.
  if (FNullable) return SetNull(field);
  Clear(field);
}

void TTdbDataType::SetMaximum(std::uint8_t* field) const {
  // Zeroes the field and then marks it present, so the base maximum is a present all-zero value
  // that differs from Clear only in the null byte.
  Clear(field);
  SetPresent(field);
}

// --- Unsupported access --------------------------------------------------------------

void TTdbDataType::SetInteger(std::uint8_t*, std::int64_t) const { Fail("Cannot assign integer."); }
std::int64_t TTdbDataType::GetInteger(const std::uint8_t*) const { Fail("Is not an integer."); }
void TTdbDataType::SetDouble(std::uint8_t*, double) const { Fail("Cannot assign double."); }
double TTdbDataType::GetDouble(const std::uint8_t*) const { Fail("Is not an integer."); }
void TTdbDataType::SetGuid(std::uint8_t*, const TTdbGuid&) const { Fail("Cannot assign GUID."); }
TTdbGuid TTdbDataType::GetGuid(const std::uint8_t*) const { Fail("Is not a GUID."); }
void TTdbDataType::SetTime(std::uint8_t*, std::int64_t) const { Fail("Cannot assign time."); }
std::int64_t TTdbDataType::GetTime(const std::uint8_t*) const { Fail("Is not a time."); }
void TTdbDataType::SetDate(std::uint8_t*, const TTdbDate&) const { Fail("Cannot assign date."); }
TTdbDate TTdbDataType::GetDate(const std::uint8_t*) const { Fail("Is not a date."); }
void TTdbDataType::SetTimeStamp(std::uint8_t*, const TTdbTimeStamp&) const {
  Fail("Cannot assign time stamp.");
}
TTdbTimeStamp TTdbDataType::GetTimeStamp(const std::uint8_t*) const { Fail("Is not a date."); }
void TTdbDataType::SetAnsiString(std::uint8_t*, const std::string&) const {
  Fail("Cannot assign ANSI string.");
}
void TTdbDataType::SetAnsiStringRef(std::uint8_t*, std::string_view) const {
  Fail("Cannot assign ANSI string reference.");
}
std::string TTdbDataType::GetAnsiString(const std::uint8_t*) const {
  Fail("Is not an ANSI string.");
}
void TTdbDataType::SetWideString(std::uint8_t*, const std::u16string&) const {
  Fail("Cannot assign Unicode string.");
}
std::u16string TTdbDataType::GetWideString(const std::uint8_t*) const {
  Fail("Is not a wide string.");
}
void TTdbDataType::SetBytes(std::uint8_t*, std::span<const std::uint8_t>) const {
  Fail("Cannot assign bytes.");
}
std::vector<std::uint8_t> TTdbDataType::GetBytes(const std::uint8_t*) const {
  Fail("Is not a binary.");
}
void TTdbDataType::SetObject(std::uint8_t*, TTdbObject*) const { Fail("Cannot assign object."); }
TTdbObject* TTdbDataType::GetObject(const std::uint8_t*) const { Fail("Is not a class."); }

// --- Comparison ----------------------------------------------------------------------

namespace {

using ST = TTdbSuperType;

// Enum counts as a whole number, so enums compare and assign with integers through GetInteger.
bool IsWhole(ST s) { return s == ST::Integer || s == ST::Enum; }
bool IsNumber(ST s) { return IsWhole(s) || s == ST::Float; }
bool IsDateLike(ST s) { return s == ST::Date || s == ST::TimeStamp; }
bool IsWide(const TTdbDataType& t) { return t.GetColumnType() == ctWideString; }

// Types that are not strings fall back to the engine's default collation.
const TTdbCollation& CollationOf(const TTdbDataType& t) {
  if (const auto* s = dynamic_cast<const TTdbStringType*>(&t)) return s->GetCollation();
  return EngineCollation();
}

int Sign(std::int64_t a, std::int64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

}  // namespace

bool TTdbDataType::CanCompareTo(const TTdbDataType& other) const {
  const ST a = GetSuperType(), b = other.GetSuperType();
  // Null is checked first, so a Null type compares with anything, Memo and Relation included;
  // those two compare with nothing else.
  if (a == ST::Null || b == ST::Null) return true;
  if (a == ST::Memo || b == ST::Memo || a == ST::Relation || b == ST::Relation) return false;
  if (IsNumber(a) && IsNumber(b)) return true;
  if (IsDateLike(a) && IsDateLike(b)) return true;
  return a == b;
}

int TTdbDataType::CompareValues(const std::uint8_t*, const std::uint8_t*) const {
  Fail("Cannot compare these types");
}

int TTdbDataType::CompareTo(const std::uint8_t* field, const TTdbDataType& otherType,
                            const std::uint8_t* other) const {
  // Pairs that cannot compare raise before the NULL check, so a NULL operand does not hide a
  // mismatch of types.
  if (!CanCompareTo(otherType)) Fail("Cannot compare these types");
  if (IsNull(field) || otherType.IsNull(other)) return 0;
  int r = 0;
  const ST a = GetSuperType(), b = otherType.GetSuperType();
  // Type objects are shared per combination of parameters, so the same pointer means the same
  // layout and CompareValues can read both fields.
  if (this == &otherType) {
    r = CompareValues(field, other);
  } else if (IsWhole(a) && IsWhole(b)) {
    // Integer and enum pairs compare as int64 before the double branch, so large values are not
    // rounded.
    r = Sign(GetInteger(field), otherType.GetInteger(other));
  } else if (IsNumber(a) && IsNumber(b)) {
    r = CompareDoubles(GetDouble(field), otherType.GetDouble(other));
  } else if (a == ST::String) {
    // Only this side's collation is used; the other side's collation plays no part.
    const TTdbCollation& coll = CollationOf(*this);
    // If either side is wide, both are read as wide strings; only two 8-bit strings compare as
    // 8-bit text.
    if (IsWide(*this) || IsWide(otherType)) {
      const std::u16string x = GetWideString(field), y = otherType.GetWideString(other);
      r = coll.Compare(x.data(), x.size(), y.data(), y.size());
    } else {
      const std::string x = GetAnsiString(field), y = otherType.GetAnsiString(other);
      r = coll.Compare(x.data(), x.size(), y.data(), y.size());
    }
  } else if (IsDateLike(a)) {
    const TTdbTimeStamp x = GetTimeStamp(field), y = otherType.GetTimeStamp(other);
    // Dates compare by their day count first, and ticks only break ties between equal days.
    r = Sign(DayCount(PackDate(x.Date)), DayCount(PackDate(y.Date)));
    if (r == 0) r = Sign(x.Ticks, y.Ticks);
  } else if (a == ST::Time) {
    r = Sign(GetTime(field), otherType.GetTime(other));
  } else if (GetColumnType() == otherType.GetColumnType() && GetDataSize() == otherType.GetDataSize()) {
    // Guid, binary: the same layout apart from the null byte.
    r = CompareValues(field, other);
  } else if (a == ST::Binary) {
    // Binary values of different types compare byte by byte, with a prefix first: {1,2} sorts
    // before {1,2,0}, and {2} sorts after both.
    const auto x = GetBytes(field), y = otherType.GetBytes(other);
    r = x < y ? -1 : (x > y ? 1 : 0);
  } else {
    Fail("Cannot compare these types");
  }
  // Maps the sign onto 1, 2 and 3, leaving 0 free to mean NULL.
  return r < 0 ? 1 : (r == 0 ? 2 : 3);
}

int TTdbDataType::CompareForIndex(const std::uint8_t* a, const std::uint8_t* b) const {
  const bool na = IsNull(a), nb = IsNull(b);
  // NULL sorts before every value and two NULLs tie: NULL against a value gives -1, the reverse
  // gives 1. CompareValues is reached only when both are present.
  if (na || nb) return na == nb ? 0 : (na ? -1 : 1);
  return CompareValues(a, b);
}

// --- Conversion ----------------------------------------------------------------------

bool TTdbDataType::CanConvertFrom(const TTdbDataType& source) const {
  const ST dst = GetSuperType(), src = source.GetSuperType();
  // A Null source converts to anything, even before the checks on a Null or Relation destination.
  if (src == ST::Null) return true;
  if (dst == ST::Null || dst == ST::Relation || src == ST::Relation) return false;
  // Memo pairs convert only within the same column type, so an 8-bit memo and a wide memo do not
  // convert, and neither converts to or from a string.
  if (dst == ST::Memo || src == ST::Memo) return GetColumnType() == source.GetColumnType();
  if (IsNumber(dst) && IsNumber(src)) return true;
  if (IsDateLike(dst) && IsDateLike(src)) return true;
  // Any remaining pair with a string on either side goes through text.
  if (dst == ST::String || src == ST::String) return true;
  return dst == src;
}

void TTdbDataType::Assign(std::uint8_t* field, const TTdbDataType& sourceType,
                          const std::uint8_t* source) const {
  if (!CanConvertFrom(sourceType))
    throw ETdbEngine(44, {Arg(sourceType.GetSqlName() + "->" + GetSqlName())});
  // A NULL source sets NULL in the destination, which raises error 47 when that type is not
  // nullable.
  if (sourceType.IsNull(source)) return SetNull(field);
  if (this == &sourceType) {
    // For the same type object, the whole field is copied unchanged, null byte included.
    std::memcpy(field, source, static_cast<std::size_t>(GetSize()));
    return;
  }
  const ST dst = GetSuperType(), src = sourceType.GetSuperType();
  if (dst == ST::Memo) {
    return SetInteger(field, sourceType.GetInteger(source));
  } else if (IsWhole(dst) && IsWhole(src)) {
    // Whole-number pairs go through int64, so no value passes through a double.
    SetInteger(field, sourceType.GetInteger(source));
  } else if (IsNumber(dst) && IsNumber(src)) {
    SetDouble(field, sourceType.GetDouble(source));
  } else if (dst == ST::String && src == ST::String) {
    // Two strings go wide if either one is wide; two 8-bit strings stay 8-bit.
    if (IsWide(*this) || IsWide(sourceType)) SetWideString(field, sourceType.GetWideString(source));
    else SetAnsiString(field, sourceType.GetAnsiString(source));
  } else if (dst == ST::String) {
    // A source that is not a string becomes its text, which the destination stores as an 8-bit
    // string.
    SetAnsiString(field, sourceType.ConvertToString(source));
  } else if (src == ST::String) {
    // A string source is read as 8-bit text and parsed by the destination's ConvertFromString.
    ConvertFromString(field, sourceType.GetAnsiString(source));
  } else if (IsDateLike(dst)) {
    // Date and TimeStamp convert to each other through a time stamp.
    SetTimeStamp(field, sourceType.GetTimeStamp(source));
  } else if (dst == ST::Time) {
    SetTime(field, sourceType.GetTime(source));
  } else if (dst == ST::Guid) {
    SetGuid(field, sourceType.GetGuid(source));
  } else {
    // Every remaining pair, such as two binaries, is copied through GetBytes and SetBytes.
    SetBytes(field, sourceType.GetBytes(source));
  }
}

}  // namespace tdb
