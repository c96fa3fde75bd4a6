#pragma once
// The parts of a table definition that a data file stores and restores: columns,
// candidate keys, check constraints, foreign keys, named types, the table collation
// and the capacity. The table definition layer owns their meaning; a data file only
// keeps them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/types/column_def.h"

namespace tdb {

// A primary or other unique key.
struct TTdbKeyDef {
  bool IsPrimary = false;
  std::u16string Name;
  std::u16string Columns;  // comma-separated column names
  bool operator==(const TTdbKeyDef&) const = default;
};

struct TTdbCheckDef {
  std::u16string Name;
  std::u16string Condition;  // source text of the condition
  bool operator==(const TTdbCheckDef&) const = default;
};

enum TTdbReferentialAction : std::uint8_t {
  traNone = 0,
  traSetNull = 1,
  traSetDefault = 2,
  traCascade = 3,
};

struct TTdbForeignKeyDef {
  std::u16string Name;
  std::u16string Columns;
  std::u16string ParentTable;
  std::u16string ParentColumns;
  TTdbReferentialAction UpdateAction = traNone;
  TTdbReferentialAction DeleteAction = traNone;
  bool operator==(const TTdbForeignKeyDef&) const = default;
};

// A named type: a name for a type code with its super-type code.
struct TTdbNamedType {
  std::u16string Name;
  std::int16_t TypeCode = 0;
  std::int16_t SuperTypeCode = 0;
  bool operator==(const TTdbNamedType&) const = default;
};

struct TTdbTableDefs {
  std::vector<TTdbForeignKeyDef> ForeignKeyDefs;
  std::vector<TTdbKeyDef> KeyDefs;
  std::vector<TTdbCheckDef> CheckDefs;
  // In record order; positions follow from order and sizes.
  std::vector<std::unique_ptr<TTdbColumnDef>> ColumnDefs;
  std::vector<TTdbNamedType> Types;
  std::u16string CollationName;
  std::int32_t Capacity = 1;

  // The record size of the columns (and their positions set on the way).
  std::int32_t LayoutRecord();
  // The first RecordId column, or null.
  const TTdbRecordIdColumnDef* RecordIdColumn() const;
};

}  // namespace tdb
