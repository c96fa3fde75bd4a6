/*
 * Builds index definitions from columns or from an expression, binds each key level to a data
 * type, and converts items between their full form and their compact stored form. FromColumns and
 * Calculated compute and check the item size through CalcSize. Bind fills FCompareLevels and gives
 * the inherited item order its inline integer levels and its sort prefix. BuildItem, CompactItem,
 * ExpandItem, ItemSizeAt and Compare each walk FCompareLevels in order after the record number, so
 * they see no key levels until Bind or BindLevels has run. GetText writes a definition's text
 * form, and ParseText reads that form back into sort specs.
 */
#include "engine/storage/index/sort_def.h"

#include <algorithm>
#include <cstring>

#include "engine/storage/index/index_errors.h"
#include "engine/storage/types/collation.h"
#include "engine/storage/types/integer_type.h"
#include "engine/storage/types/string_type.h"
#include "engine/storage/types/win1252.h"

namespace tdb {
namespace {

// Only these two codes count as strings. They decide whether a version-6 definition has variable
// size, and which levels are compacted.
bool IsStringCode(int code) { return code == ctString || code == ctWideString; }

// A wide string takes 2 bytes per character, so a length of 5 spans 10 bytes after its head.
int CharSize(int code) { return code == ctWideString ? 2 : 1; }

// The level as a plain signed integer for the inline comparison, when it is one.
bool AsIntKey(const TTdbSortLevel& l, int offset, TTdbIntKeyLevel& out) {
  // Only the five integer-like codes qualify, and only with an integer type of exactly the level's
  // size, so the inline comparison reads the same bytes as the type would. out is filled even when
  // the width check then fails. Bind relies on the return value alone.
  const int code = l.TypeCode;
  if (code != ctSmallInt && code != ctInteger && code != ctBigInt && code != ctRecordId &&
      code != ctLink)
    return false;
  const TTdbDataType* t = l.Type;
  if (dynamic_cast<const TTdbIntegerType*>(t) == nullptr || t->GetSize() != l.Size) return false;
  out.Offset = offset;
  out.ValueOffset = t->ValueOffset();
  out.Width = t->GetDataSize();
  out.NullOffset = t->GetHasNullByte() ? t->NullByteOffset() : -1;
  // Without a null byte, 0 stands for NULL when the type is nullable or the code itself treats
  // zero as NULL.
  out.ZeroIsNull = !t->GetHasNullByte() && (t->GetNullable() || ZeroIsNull(code));
  out.Descending = l.Descending;
  return out.Width >= 1 && out.Width <= 8;
}

// Widens each byte to one char16_t. It is used here only for digit strings from std::to_string.
std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

}  // namespace

// Finds a type whose size equals size exactly, trying the variant with a null byte first and then
// the one without. A null-byte string exists only from level 6 on, and its maximum length must lie
// between 1 and the code's limit. Codes where zero is NULL never get a null byte. A lookup that
// throws, or no exact fit, gives nullptr.
const TTdbDataType* SortLevelTypeOf(int code, int size, int version) {
  if (!IsColumnTypeCode(code) || size <= 0) return nullptr;
  const int level = version;
  auto fits = [size](const TTdbDataType* t) { return t != nullptr && t->GetSize() == size; };
  try {
    if (IsStringCode(code)) {
      for (int hb : {1, 0}) {
        if (hb == 1 && level < 6) continue;  // compact strings exist from level 6 only
        int maxLen = CalcMaxLength(code, size, hb == 1);
        if (maxLen < 1) continue;
        const int limit = code == ctWideString ? kMaxWideStringLength : kMaxAnsiStringLength;
        if (maxLen > limit) continue;
        const TTdbDataType* t = GetStringType(code, hb == 1, level, std::string(), maxLen, hb);
        if (fits(t)) return t;
      }
      return nullptr;
    }
    for (int hb : {1, 0}) {
      if (hb == 1 && ZeroIsNull(code)) continue;
      const TTdbDataType* t = nullptr;
      if (code == ctFloat) t = GetFloatType(hb == 1, level, 0, hb);
      else if (code == ctTime) t = GetDateTimeType(code, hb == 1, level, hb, size - hb > 2 ? 3 : 2);
      else if (code == ctDate || code == ctTimeStamp) t = GetDateTimeType(code, true, level, hb, 0);
      else t = GetDataType(code, hb == 1 || ZeroIsNull(code), level, hb);
      if (fits(t)) return t;
    }
  } catch (const Exception&) {
    return nullptr;
  }
  return nullptr;
}

// ColumnNo is 1-based into columns, and an out-of-range number raises before any level is built.
// CalcSize runs before Bind because Bind reads IsVarSize, which CalcSize sets.
TTdbSortDef TTdbSortDef::FromColumns(const std::string& name, int version,
                                     const std::vector<const TTdbColumnDef*>& columns,
                                     const std::vector<TTdbSortSpec>& specs) {
  TTdbSortDef d;
  d.Name = name;
  d.Version = static_cast<std::int16_t>(version);
  for (const TTdbSortSpec& s : specs) {
    if (s.ColumnNo < 1 || s.ColumnNo > static_cast<int>(columns.size()))
      RaiseIndexError(ieCannotRead, name, "no column " + std::to_string(s.ColumnNo));
    const TTdbColumnDef* c = columns[static_cast<std::size_t>(s.ColumnNo - 1)];
    TTdbSortLevel l;
    l.ColumnNo = static_cast<std::int16_t>(s.ColumnNo);
    l.Size = c->Size;
    l.TypeCode = static_cast<std::uint8_t>(c->GetColumnType());
    l.Descending = s.Descending;
    d.Levels.push_back(l);
  }
  d.CalcSize();
  d.Bind(&columns);
  return d;
}

// Bind is not called here. Comparisons and item building stay without key levels until the caller
// binds the definition.
TTdbSortDef TTdbSortDef::Calculated(const std::string& name, int version, std::u16string source,
                                    int resultType, int resultSize) {
  TTdbSortDef d;
  d.Name = name;
  d.Version = static_cast<std::int16_t>(version);
  d.IsCalculated = true;
  d.Expression.Source = std::move(source);
  d.Expression.ResultType = static_cast<std::uint8_t>(resultType);
  d.Expression.ResultSize = static_cast<std::int16_t>(resultSize);
  d.CalcSize();
  return d;
}

// FSize is the record number size plus every level's size, or plus the expression's result size.
// For levels of 4 and 30 bytes, it is the record number size plus 34. IsVarSize is set only from
// version 6 on, when any level is a string. Below 6 it keeps its prior value, and Validate rejects
// true there.
void TTdbSortDef::CalcSize() {
  int size = kItemRecordNoSize;
  bool hasString = false;
  if (IsCalculated) {
    size += Expression.ResultSize;
    hasString = IsStringCode(Expression.ResultType);
  } else {
    for (const TTdbSortLevel& l : Levels) {
      size += l.Size;
      hasString = hasString || IsStringCode(l.TypeCode);
    }
  }
  FSize = size;
  if (Version >= 6) IsVarSize = hasString;
  Validate();
}

// Versions below 4 use the older limits on level count and item size. Each failure throws instead
// of returning.
void TTdbSortDef::Validate() const {
  const int maxLevels = Version < 4 ? kMaxSortLevelsOld : kMaxSortLevels;
  if (LevelCount() > maxLevels) throw ETdbEngine(ieTooManyLevels);
  if (!IsCalculated && Levels.empty()) RaiseIndexError(ieCannotRead, Name, "no key levels");
  const int maxSize = Version < 4 ? kMaxItemSizeOld : kMaxItemSize;
  if (FSize > maxSize) throw ETdbEngine(ieItemTooLarge, {Arg(WideToUtf8(GetText()))});
  if (IsVarSize && Version < 6) throw ETdbEngine(ieNotAtThisLevel, {Arg(Name), Arg("Variable size")});
  if (IsCalculated) {
    if (Expression.ResultSize <= 0) RaiseIndexError(ieCannotRead, Name, "result size");
  } else {
    for (const TTdbSortLevel& l : Levels)
      if (l.Size <= 0 || l.ColumnNo <= 0) RaiseIndexError(ieCannotRead, Name, "level without size");
  }
}

// The inline integer order is used only for fixed-size items whose every level passes AsIntKey.
// Offsets accumulate from the record number, so two levels of sizes s1 and s2 sit at R and R + s1,
// where R is the record number size. One failing level clears the whole list, and Compare is used
// instead.
void TTdbSortDef::Bind(const std::vector<const TTdbColumnDef*>* columns) {
  BindLevels(columns);
  std::vector<TTdbIntKeyLevel> intKeys;
  bool all = !IsVarSize;
  int offset = kItemRecordNoSize;
  for (const TTdbSortLevel& l : FCompareLevels) {
    TTdbIntKeyLevel k;
    if (!all || !AsIntKey(l, offset, k)) {
      all = false;
      break;
    }
    intKeys.push_back(k);
    offset += l.Size;
  }
  SetIntKeys(all ? std::move(intKeys) : std::vector<TTdbIntKeyLevel>{}, all);

  TTdbPrefixLevel prefix;
  if (!FCompareLevels.empty()) {
    const TTdbSortLevel& l = FCompareLevels.front();
    prefix.Descending = l.Descending;
    // The first level always starts right after the record number, even in a compact item, so its
    // prefix can be read at a fixed offset.
    if (AsIntKey(l, kItemRecordNoSize, prefix.Int)) {
      prefix.Kind = TTdbPrefixLevel::pkInt;
    } else if (l.AnsiCollation != nullptr && l.AnsiCollation->HasPrimaryPrefix()) {
      prefix.Kind = TTdbPrefixLevel::pkAnsi;
      prefix.Collation = l.AnsiCollation;
      prefix.NullByte = l.AnsiNullByte;
      prefix.LengthBytes = l.AnsiPrefix;
      prefix.MaxLength = l.AnsiMaxLength;
      prefix.Nullable = l.AnsiNullable;
    }
  }
  SetPrefixLevel(prefix);
}

// A level takes the type and record position of its column, and raises if the column's type or
// size no longer matches. Levels is updated in place, so the binding is kept for a later call
// without columns. Only non-memo ANSI strings in variable-size definitions get the collation
// fields that Compare uses inline.
void TTdbSortDef::BindLevels(const std::vector<const TTdbColumnDef*>* columns) {
  FCompareLevels.clear();
  if (IsCalculated) {
    TTdbSortLevel l;
    l.Size = Expression.ResultSize;
    l.TypeCode = Expression.ResultType;
    l.Type = SortLevelTypeOf(l.TypeCode, l.Size, Version);
    if (l.Type == nullptr) RaiseIndexError(ieCannotRead, Name, "expression result type");
    l.VarSize = IsVarSize && IsStringCode(l.TypeCode);
    FCompareLevels.push_back(l);
    return;
  }
  for (TTdbSortLevel& l : Levels) {
    if (columns != nullptr) {
      if (l.ColumnNo < 1 || l.ColumnNo > static_cast<int>(columns->size()))
        RaiseIndexError(ieCannotRead, Name, "no column " + std::to_string(l.ColumnNo));
      const TTdbColumnDef* c = (*columns)[static_cast<std::size_t>(l.ColumnNo - 1)];
      if (c->GetColumnType() != l.TypeCode || c->Size != l.Size)
        RaiseIndexError(ieCannotRead, Name, "column " + std::to_string(l.ColumnNo) +
                                               " does not match the index");
      l.Type = c->DataType;
      l.RecordPosition = c->Position;
    } else if (l.Type == nullptr || l.Type->GetColumnType() != l.TypeCode || l.Type->GetSize() != l.Size ||
               l.Type->GetLevel() != Version) {
      // A level still bound to its column keeps that type: code and size alone cannot
      // tell a NOT NULL string from a nullable one a character shorter, nor give the
      // column's collation.
      l.Type = SortLevelTypeOf(l.TypeCode, l.Size, Version);
      if (l.Type == nullptr)
        RaiseIndexError(ieCannotRead, Name, "type " + std::to_string(l.TypeCode) + " of size " +
                                               std::to_string(l.Size));
    }
    l.VarSize = IsVarSize && IsStringCode(l.TypeCode);
    // A compact string level needs its null byte in front (level 6 layout).
    if (l.VarSize && l.Type->GetHasNullByte() && l.Type->ValueOffset() != 1)
      RaiseIndexError(ieCannotRead, Name, "string level layout");
    // This is reset on every bind, so a level that no longer qualifies falls back to its type's
    // CompareForIndex.
    l.AnsiCollation = nullptr;
    if (l.VarSize && l.TypeCode == ctString) {
      const auto* st = dynamic_cast<const TTdbAnsiStringType*>(l.Type);
      if (st != nullptr && !st->IsMemo()) {
        l.AnsiCollation = &st->GetCollation();
        l.AnsiPrefix = st->PrefixSize();
        l.AnsiMaxLength = st->GetMaxLength();
        l.AnsiNullByte = st->GetHasNullByte();
        l.AnsiNullable = st->GetNullable();
      }
    }
    FCompareLevels.push_back(l);
  }
}

// For example, column 2 ascending and column 5 descending without names give "$2, -$5". With names
// they give "${A}, -${B}". ParseText reads each of these forms back.
std::u16string TTdbSortDef::GetText(const std::vector<std::u16string>* columnNames) const {
  if (IsCalculated) return u"(" + Expression.Source + u")";
  std::u16string out;
  for (const TTdbSortLevel& l : Levels) {
    if (!out.empty()) out += u", ";
    if (l.Descending) out += u"-";
    const auto idx = static_cast<std::size_t>(l.ColumnNo - 1);
    if (columnNames != nullptr && l.ColumnNo >= 1 && idx < columnNames->size()) {
      out += u"${";
      out += (*columnNames)[idx];
      out += u"}";
    } else {
      out += u"$";
      out += Ascii(std::to_string(l.ColumnNo));
    }
  }
  return out;
}

// Entries are separated by commas. Each takes an optional "-", then "$digits", "${name}" or a bare
// name running to the next comma. Names resolve through lookup, and without it they yield 0, which
// fails. Empty text, a trailing comma or a column number below 1 fails. "-$3, ${Name}" gives
// column 3 descending, then lookup("Name").
std::vector<TTdbSortSpec> TTdbSortDef::ParseText(
    const std::u16string& text, const std::function<int(const std::u16string&)>& lookup) {
  std::vector<TTdbSortSpec> specs;
  auto fail = [&text]() { RaiseIndexError(ieCannotRead, WideToUtf8(text), "index specification"); };
  std::size_t i = 0;
  auto skipBlanks = [&]() {
    while (i < text.size() && text[i] == u' ') ++i;
  };
  while (true) {
    skipBlanks();
    TTdbSortSpec s;
    if (i < text.size() && text[i] == u'-') {
      s.Descending = true;
      ++i;
    }
    if (i >= text.size() || text[i] != u'$') {
      // A bare column name.
      std::size_t end = text.find(u',', i);
      if (end == std::u16string::npos) end = text.size();
      std::u16string name = text.substr(i, end - i);
      while (!name.empty() && name.back() == u' ') name.pop_back();
      if (name.empty()) fail();
      s.ColumnNo = lookup ? lookup(name) : 0;
      i = end;
    } else if (i + 1 < text.size() && text[i + 1] == u'{') {
      std::size_t end = text.find(u'}', i + 2);
      if (end == std::u16string::npos) fail();
      s.ColumnNo = lookup ? lookup(text.substr(i + 2, end - i - 2)) : 0;
      i = end + 1;
    } else {
      ++i;
      int n = 0;
      std::size_t digits = 0;
      // At most 6 digits are read, so n stays at most 999999. A seventh digit is left over and
      // then fails the comma check.
      while (i < text.size() && text[i] >= u'0' && text[i] <= u'9' && digits < 6) {
        n = n * 10 + (text[i] - u'0');
        ++i;
        ++digits;
      }
      if (digits == 0) fail();
      s.ColumnNo = n;
    }
    if (s.ColumnNo <= 0) fail();
    specs.push_back(s);
    skipBlanks();
    if (i >= text.size()) break;
    if (text[i] != u',') fail();
    ++i;
  }
  return specs;
}

// Produces a full-size item: the record number, then each level's Size bytes copied from the
// record at its bound position, in level order.
void TTdbSortDef::BuildItem(std::int32_t recNo, const std::uint8_t* record,
                            std::uint8_t* item) const {
  SetItemRecordNo(item, recNo);
  int off = kItemRecordNoSize;
  for (const TTdbSortLevel& l : FCompareLevels) {
    std::memcpy(item + off, record + l.RecordPosition, static_cast<std::size_t>(l.Size));
    off += l.Size;
  }
}

// Returns the bytes the level takes at p, or -1 when that exceeds avail. A string spans its head
// plus its length in characters. With a null byte and a 1-byte length prefix holding 5, an ANSI
// string spans 7 bytes and a wide string 12.
int TTdbSortDef::LevelSpan(const TTdbSortLevel& l, const std::uint8_t* p, int avail) const {
  if (!l.VarSize) return l.Size <= avail ? l.Size : -1;
  const auto* st = static_cast<const TTdbStringType*>(l.Type);
  const int head = (st->GetHasNullByte() ? 1 : 0) + st->PrefixSize();
  if (head > avail) return -1;
  const int len = st->GetLength(p);  // 0 for NULL, never above the maximum
  const int span = head + len * CharSize(l.TypeCode);
  return span <= avail ? span : -1;
}

// Input advances by each level's full Size, while output advances only by the bytes actually
// written. A 40-byte string level holding "abc", with a null byte and a 1-byte prefix, shrinks to
// 5 bytes. Fixed-size levels keep their full size. The result is the compact length.
int TTdbSortDef::CompactItem(const std::uint8_t* full, std::uint8_t* out) const {
  if (!IsVarSize) {
    std::memcpy(out, full, static_cast<std::size_t>(FSize));
    return FSize;
  }
  std::memcpy(out, full, kItemRecordNoSize);
  int in = kItemRecordNoSize, o = kItemRecordNoSize;
  for (const TTdbSortLevel& l : FCompareLevels) {
    if (l.VarSize && l.Type->IsNull(full + in)) {
      // NULL keeps only its null byte and a zero length.
      const auto* st = static_cast<const TTdbStringType*>(l.Type);
      const int head = (st->GetHasNullByte() ? 1 : 0) + st->PrefixSize();
      // Zero bytes make the null byte read as NULL and the length read as 0, so LevelSpan later
      // gives exactly the head.
      std::memset(out + o, 0, static_cast<std::size_t>(head));
      o += head;
    } else {
      const int span = LevelSpan(l, full + in, l.Size);
      std::memcpy(out + o, full + in, static_cast<std::size_t>(span));
      o += span;
    }
    in += l.Size;
  }
  return o;
}

// The inverse of CompactItem. The full item is zero-filled first, so the unused bytes after each
// level's span are always zero. Too few bytes, a level that does not fit, or leftover bytes raise
// a damaged-index error.
void TTdbSortDef::ExpandItem(const std::uint8_t* compact, int size, std::uint8_t* full) const {
  if (size < kItemRecordNoSize) RaiseDamaged(Name, "item too short");
  if (!IsVarSize) {
    if (size != FSize) RaiseDamaged(Name, "malformed item");
    std::memcpy(full, compact, static_cast<std::size_t>(FSize));
    return;
  }
  std::memset(full, 0, static_cast<std::size_t>(FSize));
  std::memcpy(full, compact, kItemRecordNoSize);
  int in = kItemRecordNoSize, o = kItemRecordNoSize;
  for (const TTdbSortLevel& l : FCompareLevels) {
    const int span = LevelSpan(l, compact + in, size - in);
    if (span < 0) RaiseDamaged(Name, "malformed item");
    std::memcpy(full + o, compact + in, static_cast<std::size_t>(span));
    in += span;
    o += l.Size;
  }
  if (in != size) RaiseDamaged(Name, "malformed item");
}

// Walks the levels just as ExpandItem does, but returns -1 instead of raising, so a damaged page
// can be detected.
int TTdbSortDef::ItemSizeAt(const std::uint8_t* p, int avail) const {
  if (avail < kItemRecordNoSize) return -1;
  int off = kItemRecordNoSize;
  for (const TTdbSortLevel& l : FCompareLevels) {
    const int span = LevelSpan(l, p + off, avail - off);
    if (span < 0) return -1;
    off += span;
  }
  return off;
}

// Lengths are clamped to AnsiMaxLength. A string is NULL when its null byte is 0, or, without a
// null byte, when it is nullable and empty. NULL sorts before any value, and two NULLs tie. The
// spans go back through sa and sb, because "ab" and "abc" take head + 2 and head + 3 bytes, and
// Compare must advance each side by its own amount.
int TTdbSortDef::CompareAnsi(const TTdbSortLevel& l, const std::uint8_t* a, int availA,
                             const std::uint8_t* b, int availB, int& sa, int& sb) const {
  const int nb = l.AnsiNullByte ? 1 : 0;
  const int head = nb + l.AnsiPrefix;
  if (head > availA || head > availB) RaiseDamaged(Name, "malformed item");
  // The type's rules: a NULL has length 0, a length never reads past the field.
  auto length = [&](const std::uint8_t* f, bool& null) {
    const auto n = static_cast<int>(std::min<std::uint64_t>(
        le::LoadUnsigned(f + nb, l.AnsiPrefix), static_cast<std::uint64_t>(l.AnsiMaxLength)));
    null = l.AnsiNullByte ? f[0] == 0 : (l.AnsiNullable && n == 0);
    return null ? 0 : n;
  };
  bool na = false, nbl = false;
  const int la = length(a, na), lb = length(b, nbl);
  sa = head + la;
  sb = head + lb;
  if (sa > availA || sb > availB) RaiseDamaged(Name, "malformed item");
  if (na || nbl) return na == nbl ? 0 : (na ? -1 : 1);
  return l.AnsiCollation->Compare(reinterpret_cast<const char*>(a + head), static_cast<std::size_t>(la),
                                  reinterpret_cast<const char*>(b + head), static_cast<std::size_t>(lb));
}

// Levels decide in order, and each side's offset advances by its own span, since compact items of
// equal keys can differ in length. Non-ANSI levels are span-checked before CompareForIndex. When
// all keys tie, the record numbers decide: 7 against 9 gives -1 with keysEqual true.
int TTdbSortDef::Compare(const std::uint8_t* a, int aSize, const std::uint8_t* b, int bSize,
                         bool* keysEqual) const {
  int oa = kItemRecordNoSize, ob = kItemRecordNoSize;
  for (const TTdbSortLevel& l : FCompareLevels) {
    if (l.AnsiCollation != nullptr) {
      int sa = 0, sb = 0;
      int r = CompareAnsi(l, a + oa, aSize - oa, b + ob, bSize - ob, sa, sb);
      if (r != 0) {
        if (keysEqual) *keysEqual = false;
        // The collation may return any magnitude, so the result is reduced to -1 or 1 before the
        // descending flip.
        r = r < 0 ? -1 : 1;
        return l.Descending ? -r : r;
      }
      oa += sa;
      ob += sb;
      continue;
    }
    const int sa = LevelSpan(l, a + oa, aSize - oa);
    const int sb = LevelSpan(l, b + ob, bSize - ob);
    if (sa < 0 || sb < 0) RaiseDamaged(Name, "malformed item");
    int r = l.Type->CompareForIndex(a + oa, b + ob);
    if (r != 0) {
      if (keysEqual) *keysEqual = false;
      return l.Descending ? -r : r;
    }
    oa += sa;
    ob += sb;
  }
  if (keysEqual) *keysEqual = true;
  const std::int32_t ra = ItemRecordNo(a), rb = ItemRecordNo(b);
  return ra < rb ? -1 : (ra > rb ? 1 : 0);
}

}  // namespace tdb
