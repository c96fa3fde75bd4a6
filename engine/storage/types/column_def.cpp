/*
 * Builds and reads column definitions. NewColumnDef picks the definition subclass for a type's
 * code and copies the type's nullability, null byte and size. StoredColumnType goes the other way:
 * it rebuilds the shared type object from a stored column and rejects any whose size disagrees.
 * EnumColumnType turns a comma list into numbered items, and LayoutColumns then packs the
 * definitions back to back. The calculation kind lives in two Options bits, which SetCalculation
 * writes and CalculationKind reads.
 */
#include "engine/storage/types/column_def.h"

#include "engine/storage/errors/exceptions.h"
#include "engine/storage/types/string_type.h"
#include "engine/storage/types/win1252.h"

namespace tdb {

TTdbCalculationKind TTdbColumnDef::CalculationKind() const {
  if (FCalculation.empty()) return ckNone;
  if ((Options & kColumnCalcBit0) == 0) return ckKind1;
  return (Options & kColumnCalcBit2) ? ckKind2 : ckKind4;
}

void TTdbColumnDef::SetCalculation(std::u16string source, TTdbCalculationKind kind) {
  FCalculation = std::move(source);
  // Both bits are cleared first so that a previous kind cannot survive. ckKind1 then needs no bit,
  // and a non-empty source given ckNone also reads back as ckKind1.
  Options &= ~(kColumnCalcBit0 | kColumnCalcBit2);
  if (FCalculation.empty()) return;
  if (kind == ckKind2) Options |= kColumnCalcBit0 | kColumnCalcBit2;
  else if (kind == ckKind4) Options |= kColumnCalcBit0;
}

std::unique_ptr<TTdbColumnDef> NewColumnDef(std::u16string name, const TTdbDataType* type) {
  std::unique_ptr<TTdbColumnDef> c;
  // All text codes share one subclass, as do link and relation; every code not listed gets the
  // plain definition.
  switch (type->GetColumnType()) {
    case ctChar: case ctString: case ctMemo: case ctWideString: case ctWideMemo:
      c = std::make_unique<TTdbTextColumnDef>(); break;
    case ctFloat: c = std::make_unique<TTdbNumberColumnDef>(); break;
    case ctEnum: c = std::make_unique<TTdbEnumColumnDef>(); break;
    case ctRecordId: c = std::make_unique<TTdbRecordIdColumnDef>(); break;
    case ctLink: case ctRelation: c = std::make_unique<TTdbAdlColumnDef>(); break;
    case ctTime: c = std::make_unique<TTdbTimeColumnDef>(); break;
    default: c = std::make_unique<TTdbPlainColumnDef>(); break;
  }
  c->Name = std::move(name);
  c->DataType = type;
  // Options starts with only the nullability and null-byte bits, so no calculation bits are set;
  // Position stays 0 until LayoutColumns runs.
  c->Options = (type->GetNullable() ? kColumnNullable : 0) |
               (type->GetHasNullByte() ? kColumnHasNullByte : 0);
  c->Size = static_cast<std::int16_t>(type->GetSize());
  return c;
}

const TTdbDataType* EnumColumnType(bool nullable, int level, const std::u16string& column,
                                   const std::u16string& valueList) {
  std::vector<TTdbEnumItem> items;
  std::size_t start = 0;
  // Splits at every comma: "a,b" gives a=1 and b=2, and "a," adds an empty item numbered 2 before
  // start passes the end. An empty list skips the loop.
  while (!valueList.empty() && start <= valueList.size()) {
    std::size_t comma = valueList.find(u',', start);
    if (comma == std::u16string::npos) comma = valueList.size();
    items.push_back({WideToAnsi(valueList.substr(start, comma - start)), static_cast<std::uint8_t>(items.size() + 1)});
    start = comma + 1;
  }
  return GetEnumType(nullable, level, WideToAnsi(column), 0, items);
}

const TTdbDataType* StoredColumnType(const TTdbStoredColumn& s) {
  // The code is checked before the switch, so an unknown code never reaches the type lookups.
  if (!IsColumnTypeCode(s.Code)) throw ETdbEngine(134);
  const bool nullable = (s.Options & kColumnNullable) != 0;
  const int nb = (s.Options & kColumnHasNullByte) ? 1 : 0;
  const TTdbDataType* t = nullptr;
  switch (s.Code) {
    case ctString: case ctWideString: {
      int maxLength = s.MaxLength;
      if (maxLength <= 0) maxLength = CalcMaxLength(s.Code, s.Size, nb != 0);
      t = GetStringType(s.Code, nullable, s.Level, s.Collation, maxLength, nb);
      break;
    }
    case ctChar: case ctMemo: case ctWideMemo:
      t = GetStringType(s.Code, nullable, s.Level, s.Collation, 1, nb);
      break;
    case ctFloat: t = GetFloatType(nullable, s.Level, s.Scale, nb); break;
    case ctDate: case ctTime: case ctTimeStamp:
      t = GetDateTimeType(s.Code, nullable, s.Level, nb, s.Precision);
      break;
    case ctBoundedBinary:
      // The value length is the stored size less the null byte and 4 more bytes: Size 21 with a
      // null byte gives 16.
      t = GetBinaryType(s.Code, nullable, s.Level, s.Size - nb - 4, nb);
      break;
    default: t = GetDataType(s.Code, nullable, s.Level, nb); break;
  }
  // The rebuilt type must have exactly the stored width, so records laid out with the stored size
  // are read with a type of the same width.
  if (t->GetSize() != s.Size) throw ETdbEngine(134);
  return t;
}

std::int32_t LayoutColumns(const std::vector<TTdbColumnDef*>& columns) {
  std::int32_t pos = 0;
  for (TTdbColumnDef* c : columns) {
    // Sizes 4, 9 and 2 give positions 0, 4 and 13 and a record size of 15.
    c->Position = pos;
    pos += c->Size;
  }
  return pos;
}

}  // namespace tdb
