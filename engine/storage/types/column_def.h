#pragma once
// Column definitions and the record layout.
//
// A record is the concatenation of its columns in definition order, without gaps,
// alignment or header: column 1 at position 0, each further column at the previous
// position plus the previous size; the record size is the last position plus size.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/types/data_type.h"

namespace tdb {

// What a column's calculation is for, from option bits 0 and 2: none without a
// calculation; bit 0 clear 1; bits 0 and 2 set 2; bit 0 alone 4.
enum TTdbCalculationKind : int { ckNone = 0, ckKind1 = 1, ckKind2 = 2, ckKind4 = 4 };

class TTdbColumnDef {
 public:
  virtual ~TTdbColumnDef() = default;

  std::u16string Name;
  const TTdbDataType* DataType = nullptr;
  std::uint32_t Options = 0;   // kColumnNullable, kColumnHasNullByte, calculation bits
  std::int16_t Size = 0;       // width in the record, null byte included
  std::int32_t Position = 0;   // byte offset in the record
  std::int32_t BaseRltnIdx = -1;
  std::int32_t BaseFieldNo = -1;
  std::u16string FCalculation;  // source text of the calculation, empty when none

  std::int16_t GetColumnType() const { return DataType->GetColumnType(); }
  bool Nullable() const { return (Options & kColumnNullable) != 0; }
  bool HasNullByte() const { return (Options & kColumnHasNullByte) != 0; }
  TTdbCalculationKind CalculationKind() const;
  void SetCalculation(std::u16string source, TTdbCalculationKind kind);

  // The column's bytes inside a record.
  std::uint8_t* Field(std::uint8_t* record) const { return record + Position; }
  const std::uint8_t* Field(const std::uint8_t* record) const { return record + Position; }
};

// Codes 0, 1, 7, 18, 19: the collation is the type's.
class TTdbTextColumnDef final : public TTdbColumnDef {};
// Code 3: precision and scale are the type's.
class TTdbNumberColumnDef final : public TTdbColumnDef {};
// Code 8: the value list as stored with the definition.
class TTdbEnumColumnDef final : public TTdbColumnDef {
 public:
  std::u16string ValueList;
};
// Code 9: the columns whose values the record id stands for, and the unique-id flag.
class TTdbRecordIdColumnDef final : public TTdbColumnDef {
 public:
  std::u16string IndexSpec;
  std::uint8_t UniqueId = 0;
};
// Codes 10 and 12: the linked table.
class TTdbAdlColumnDef final : public TTdbColumnDef {
 public:
  std::u16string LinkedTable;
};
// Code 13: the precision is the type's.
class TTdbTimeColumnDef final : public TTdbColumnDef {};
// All other codes.
class TTdbPlainColumnDef final : public TTdbColumnDef {};

// A column of a type: the subclass for its code, Options from the type's nullability
// and null byte, Size the type's size.
std::unique_ptr<TTdbColumnDef> NewColumnDef(std::u16string name, const TTdbDataType* type);

// The type of a stored column: the stored option 0x08 decides the null byte, 0x20
// nullability. For strings a stored maximum length of 0 is derived from the size
// (CalcMaxLength). A type whose size differs from the stored size, or an unknown
// code, raises engine error 134.
struct TTdbStoredColumn {
  int Code = 0;
  std::uint32_t Options = 0;
  int Size = 0;
  int Level = 6;
  std::string Collation;
  int MaxLength = 0;
  int Scale = 0;
  int Precision = 0;
};
const TTdbDataType* StoredColumnType(const TTdbStoredColumn& stored);

// The type of an enumeration column whose value list is `valueList`: item names
// separated by commas, numbered 1, 2, … in order (0 stands for NULL). The type is
// named after the column. An empty list gives the type without items.
const TTdbDataType* EnumColumnType(bool nullable, int level, const std::u16string& column,
                                   const std::u16string& valueList);

// Assigns the positions of the columns in order; returns the record size.
std::int32_t LayoutColumns(const std::vector<TTdbColumnDef*>& columns);

}  // namespace tdb
