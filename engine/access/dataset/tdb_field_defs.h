#pragma once
// The engine's column list of a dataset (FieldDefsTdb): one TTdbFieldDef per column of
// the cursor's relation, in column order, rebuilt at every Open.
#include <string>
#include <vector>

#include "engine/access/dataset/dataset_types.h"

namespace tdb {

struct TdbColumnInfo;

// The dataset layer's view of the engine's column types. Not the storage engine's type
// objects of the same name: this is the enumeration datasets show.
enum TTdbDataTypeTdb {
  dtUnknown,
  dtString,
  dtInteger,
  dtSmallInt,
  dtFloat,
  dtByte,
  dtBoolean,
  dtDate,
  dtMemo,
  dtEnum,
  dtAutoInc,
  dtLink,
  dtBlob,
  dtTime,
  dtRelation,
  dtDateTime,
  dtWideString,
  dtWideMemo,
  dtLargeInt,
  dtGuid
};

struct TTdbFieldDef {
  std::string Name;                       // Windows-1252
  int FieldNo = 0;                        // position in the column list, from 1
  TTdbDataTypeTdb DataTypeTdb = dtUnknown;
  int Size = 0;
  int Precision = 0;
  bool Required = false;
  bool ReadOnly = false;
  // Enumerations: the value list; AutoInc: the key columns (";"-separated); links and
  // relations: the linked table.
  std::string Specification;
};
using TTdbFieldDefs = std::vector<TTdbFieldDef>;

// The column list from the engine's column descriptions.
TTdbFieldDefs BuildTdbFieldDefs(const std::vector<TdbColumnInfo>& columns);
// The framework's column description (field type and size) of an engine column.
TFieldDef FrameworkFieldDef(const TTdbFieldDef& def);

}  // namespace tdb
