/*
 * Turns a table definition into the plain bytes of the definition area and back, using the writer
 * and reader of definition_stream. Encoding starts with a fresh random marker whose three fixed
 * letters let decoding tell a right key from noise. Then come the stored password check, the table
 * fields, the columns with their type-specific extras, and the keys, checks and foreign keys.
 * Decoding checks counts and ranges and rebuilds each column through the shared type objects. It
 * then requires the recomputed record layout to equal the stored record size, and assigns to defs
 * only after everything has been read.
 */
#include "engine/storage/datafile/definition_area.h"

#include <random>

#include "engine/storage/crypto/cryptor.h"
#include "engine/storage/datafile/definition_stream.h"
#include "engine/storage/errors/exceptions.h"
#include "engine/storage/types/date_time_type.h"
#include "engine/storage/types/float_type.h"
#include "engine/storage/types/string_type.h"
#include "engine/storage/types/win1252.h"

namespace tdb {
namespace {

// From level 5 on, a calculation of the first kind is stored with this prefix, and DecodeColumn
// strips it again.
constexpr char16_t kCalcFirstKindPrefix = u'@';

// kChars holds 62 characters, so pick covers indexes 0 to 61. A new generator is seeded on each
// call, so every file gets a different marker apart from the three fixed letters.
std::u16string NewMarker() {
  static const char16_t kChars[] =
      u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device device;
  std::mt19937 rng(device());
  std::uniform_int_distribution<int> pick(0, 61);
  std::u16string marker(kMarkerLength, u' ');
  for (char16_t& c : marker) c = kChars[pick(rng)];
  marker[7] = u't';
  marker[24] = u'd';
  marker[37] = u'b';
  return marker;
}

// Only the length and the three fixed letters are checked; the other 37 characters may be
// anything.
bool IsMarker(const std::u16string& m) {
  return m.size() == kMarkerLength && m[7] == u't' && m[24] == u'd' && m[37] == u'b';
}

// Columns whose type is not a string type get an empty collation.
std::u16string CollationOf(const TTdbDataType* type) {
  auto* s = dynamic_cast<const TTdbStringType*>(type);
  return s ? AnsiToWide(s->GetCollationName()) : std::u16string();
}

// Every field of a type's extras is written even when the cast fails, with 0 or an empty string in
// its place. This keeps the byte order that DecodeColumn expects for that type code.
void EncodeColumn(TTdbDefinitionWriter& w, const TTdbColumnDef& c, int level) {
  const int code = c.GetColumnType();
  w.Int8(static_cast<std::uint8_t>(code));
  w.String(c.Name);
  w.Int32(static_cast<std::int32_t>(c.Options));
  w.Int16(c.Size);
  std::u16string calc = c.FCalculation;
  // The prefix goes onto a copy, so the column's own calculation text stays unchanged.
  if (level >= 5 && c.CalculationKind() == ckKind1) calc.insert(calc.begin(), kCalcFirstKindPrefix);
  w.String(calc);
  switch (code) {
    case ctString:
    case ctWideString: {
      auto* s = dynamic_cast<const TTdbStringType*>(c.DataType);
      w.String(CollationOf(c.DataType));
      w.Int16(static_cast<std::int16_t>(s ? s->GetMaxLength() : 0));
      break;
    }
    case ctFloat: {
      auto* f = dynamic_cast<const TTdbFloatType*>(c.DataType);
      w.Int8(static_cast<std::uint8_t>(f ? f->GetScale() : 0));
      break;
    }
    case ctTime: {
      auto* t = dynamic_cast<const TTdbDateTimeType*>(c.DataType);
      w.Int8(static_cast<std::uint8_t>(t ? t->GetPrecision() : 0));
      break;
    }
    case ctMemo:
    case ctWideMemo:
      w.String(CollationOf(c.DataType));
      break;
    case ctEnum: {
      // The enumeration list and the linked table are taken from the column definition, not from
      // its data type.
      auto* e = dynamic_cast<const TTdbEnumColumnDef*>(&c);
      w.String(e ? e->ValueList : std::u16string());
      break;
    }
    case ctLink:
    case ctRelation: {
      auto* a = dynamic_cast<const TTdbAdlColumnDef*>(&c);
      w.String(a ? a->LinkedTable : std::u16string());
      break;
    }
    default:
      break;
  }
}

// The type of a stored column through the shared type objects; a combination that
// does not make a type means damaged definitions (an unknown collation keeps its own
// error 138).
const TTdbDataType* StoredType(const TTdbStoredColumn& stored) {
  try {
    return StoredColumnType(stored);
  } catch (const ETdbEngine& e) {
    if (e.ErrorCode() == 138) throw;
    throw ETdbEngine(134);
  }
}

// All fields, including the type extras, are read before the code is validated. An unknown code
// reads no extras and then fails with 134.
std::unique_ptr<TTdbColumnDef> DecodeColumn(TTdbDefinitionReader& r, int level,
                                            const std::u16string& ownTableName) {
  TTdbStoredColumn stored;
  stored.Level = level;
  stored.Code = r.Int8();
  std::u16string name = r.String();
  stored.Options = static_cast<std::uint32_t>(r.Int32());
  stored.Size = r.Int16();
  std::u16string calc = r.String();
  std::u16string extra;
  switch (stored.Code) {
    case ctString:
    case ctWideString:
      stored.Collation = WideToAnsi(r.String());
      stored.MaxLength = r.Int16();
      break;
    case ctFloat: stored.Scale = r.Int8(); break;
    case ctTime: stored.Precision = r.Int8(); break;
    case ctMemo:
    case ctWideMemo: stored.Collation = WideToAnsi(r.String()); break;
    case ctEnum:
    case ctLink:
    case ctRelation: extra = r.String(); break;
    default: break;
  }
  if (!IsColumnTypeCode(stored.Code) || stored.Size < 0) throw ETdbEngine(134);
  std::unique_ptr<TTdbColumnDef> c = NewColumnDef(std::move(name), StoredType(stored));
  c->Options = stored.Options;
  c->Size = static_cast<std::int16_t>(stored.Size);
  if (!calc.empty()) {
    // The kind comes from the option bits: bit 0 clear gives kind 1, otherwise bit 2 set gives
    // kind 2 and clear gives kind 4. Example: options with bit 0 clear and a stored "@a+b" at
    // level 5 give "a+b".
    TTdbCalculationKind kind = (stored.Options & kColumnCalcBit0) == 0 ? ckKind1
                               : (stored.Options & kColumnCalcBit2) ? ckKind2 : ckKind4;
    if (kind == ckKind1 && level >= 5 && calc.front() == kCalcFirstKindPrefix) calc.erase(0, 1);
    c->FCalculation = std::move(calc);
  }
  // An empty value list keeps the type that NewColumnDef gave the column.
  if (auto* e = dynamic_cast<TTdbEnumColumnDef*>(c.get()); e != nullptr && !extra.empty()) {
    // The items come from the stored value list.
    e->DataType = EnumColumnType(e->Nullable(), level, e->Name, extra);
    e->ValueList = extra;
  }
  if (auto* a = dynamic_cast<TTdbAdlColumnDef*>(c.get()))
    a->LinkedTable = extra == u"@" ? ownTableName : extra;
  return c;
}

}  // namespace

// Rounds down the end of the definitions plus 16384 bytes to a multiple of 8192. Area start 512
// and 1000 bytes give (17896 / 8192) * 8192 - 512 = 15872, leaving 14872 bytes. Area start 512 and
// 7680 bytes give 24576 - 512 = 24064, leaving exactly 16384.
std::int32_t PaddedDefinitionLength(std::int32_t areaStart, std::int32_t definitionBytes) {
  return (areaStart + definitionBytes + 16384) / 8192 * 8192 - areaStart;
}

std::vector<std::uint8_t> EncodeDefinitions(const TTdbTableDefs& defs, int level,
                                            const std::u16string& storedPasswordCheck,
                                            std::int32_t recordSize) {
  if (defs.ColumnDefs.empty() || defs.ColumnDefs.size() > kMaxColumnCount ||
      recordSize <= 0 || recordSize > kMaxRecordSize || defs.Capacity <= 0)
    throw ETdbEngine(134);
  TTdbDefinitionWriter w;
  w.String(NewMarker());
  w.FixedString(storedPasswordCheck, kPasswordCheckLength);
  w.String(defs.CollationName);
  w.Int32(defs.Capacity);
  // The zero fields here and below are skipped unread by DecodeDefinitions.
  w.Int32(0);
  w.Int16(static_cast<std::int16_t>(recordSize));
  w.Int16(0);
  const TTdbRecordIdColumnDef* rid = defs.RecordIdColumn();
  std::u16string ridIndexSpec = rid ? rid->IndexSpec : std::u16string();
  w.String(ridIndexSpec);
  // The unique-id byte is written only for a non-empty specification, which matches the
  // conditional read in DecodeDefinitions.
  if (!ridIndexSpec.empty()) w.Int8(rid->UniqueId);
  if (level >= 6) w.Int16(0);  // heap data files keep no named types
  w.Int16(static_cast<std::int16_t>(defs.ColumnDefs.size()));
  for (const auto& c : defs.ColumnDefs) EncodeColumn(w, *c, level);
  w.Int16(static_cast<std::int16_t>(defs.KeyDefs.size()));
  for (const TTdbKeyDef& k : defs.KeyDefs) {
    w.Int8(k.IsPrimary ? 1 : 0);
    w.String(k.Name);
    w.String(k.Columns);
  }
  w.Int16(static_cast<std::int16_t>(defs.CheckDefs.size()));
  for (const TTdbCheckDef& k : defs.CheckDefs) {
    w.String(k.Name);
    w.String(k.Condition);
    w.String(std::u16string());
  }
  w.Int16(static_cast<std::int16_t>(defs.ForeignKeyDefs.size()));
  for (const TTdbForeignKeyDef& f : defs.ForeignKeyDefs) {
    w.String(f.Name);
    w.String(f.Columns);
    w.String(f.ParentTable);
    w.String(f.ParentColumns);
    w.Int8(f.UpdateAction);
    w.Int8(f.DeleteAction);
  }
  // The bytes are unpadded; WriteNewHeader pads and encrypts them.
  return std::move(w.Bytes());
}

std::int32_t DecodeDefinitions(const std::uint8_t* data, std::size_t size, int level,
                               const TdwCryptor& cryptor, const std::u16string& ownTableName,
                               TTdbTableDefs& defs) {
  TTdbDefinitionReader r(data, size);
  // A wrong key decrypts to noise: anything but the marker means a wrong password.
  std::u16string marker;
  std::u16string check;
  try {
    marker = r.String();
    if (!IsMarker(marker)) throw ETdbEngine(38);
    check = r.FixedString(kPasswordCheckLength);
  } catch (const ETdbEngine&) {
    // Any engine error in this part, including 134 from reading past the end, becomes 38.
    throw ETdbEngine(38);
  }
  cryptor.VerifyStoredPasswordCheck(check);

  TTdbTableDefs out;
  out.CollationName = r.String();
  out.Capacity = r.Int32();
  r.Int32();
  // Read as unsigned 16-bit, so the bytes FF FF give 65535, which fails the range check below with
  // 134.
  std::int32_t recordSize = static_cast<std::uint16_t>(r.Int16());
  r.Int16();
  std::u16string ridIndexSpec = r.String();
  std::uint8_t uniqueId = ridIndexSpec.empty() ? 0 : r.Int8();
  if (level >= 6) {
    std::int16_t count = r.Int16();
    if (count < 0) throw ETdbEngine(134);
    for (int i = 0; i < count; ++i) {
      TTdbNamedType t;
      t.Name = r.String();
      t.TypeCode = r.Int16();
      t.SuperTypeCode = r.Int16();
      out.Types.push_back(std::move(t));
    }
  }
  std::int16_t columns = r.Int16();
  if (columns <= 0 || columns > kMaxColumnCount || recordSize <= 0 ||
      recordSize > kMaxRecordSize || out.Capacity <= 0)
    throw ETdbEngine(134);
  for (int i = 0; i < columns; ++i) out.ColumnDefs.push_back(DecodeColumn(r, level, ownTableName));
  // Recomputing the layout also sets each column's position, since positions are not stored.
  if (out.LayoutRecord() != recordSize) throw ETdbEngine(134);
  if (!ridIndexSpec.empty()) {
    // The RecordId column must exist whenever a specification was stored; otherwise the
    // definitions are taken as damaged.
    auto* rid = const_cast<TTdbRecordIdColumnDef*>(out.RecordIdColumn());
    if (rid == nullptr) throw ETdbEngine(134);
    rid->IndexSpec = std::move(ridIndexSpec);
    rid->UniqueId = uniqueId;
  }
  std::int16_t keys = r.Int16();
  if (keys < 0) throw ETdbEngine(134);
  for (int i = 0; i < keys; ++i) {
    TTdbKeyDef k;
    k.IsPrimary = r.Int8() != 0;
    k.Name = r.String();
    k.Columns = r.String();
    out.KeyDefs.push_back(std::move(k));
  }
  std::int16_t checks = r.Int16();
  if (checks < 0) throw ETdbEngine(134);
  for (int i = 0; i < checks; ++i) {
    TTdbCheckDef k;
    k.Name = r.String();
    k.Condition = r.String();
    r.String();
    out.CheckDefs.push_back(std::move(k));
  }
  std::int16_t foreign = r.Int16();
  if (foreign < 0) throw ETdbEngine(134);
  for (int i = 0; i < foreign; ++i) {
    TTdbForeignKeyDef f;
    f.Name = r.String();
    f.Columns = r.String();
    f.ParentTable = r.String();
    f.ParentColumns = r.String();
    std::uint8_t update = r.Int8();
    std::uint8_t del = r.Int8();
    // Action bytes above traCascade give 134 before any cast to the enumeration.
    if (update > traCascade || del > traCascade) throw ETdbEngine(134);
    f.UpdateAction = static_cast<TTdbReferentialAction>(update);
    f.DeleteAction = static_cast<TTdbReferentialAction>(del);
    out.ForeignKeyDefs.push_back(std::move(f));
  }
  // defs changes only here, so any error raised above leaves the caller's definitions as they
  // were. Bytes after the foreign keys, such as the padding, are never read.
  defs = std::move(out);
  return recordSize;
}

}  // namespace tdb
