#pragma once
// A table as this system defines it: columns with kind, width and required flag, the
// primary key, the named indexes and which password protects it. From it the engine's
// table definition is made, and an existing table is compared against it.
#include <string>
#include <vector>

#include "engine/access/schema/table_definition.h"

namespace toto::provision {

enum class ColumnKind { Int16, Int32, Float64, Text, Memo, Date, AutoInc };

struct ColumnSchema {
  std::string Name;
  ColumnKind Kind = ColumnKind::Int16;
  int Width = 0;  // characters of a Text column; 0 otherwise
  bool Required = false;
};

struct IndexSchema {
  std::string Name;
  std::string Spec;  // index specification text, e.g. "ID_Verband, -Tendenz_Sortierung"
};

// Which run-time password a table is encrypted with.
enum class TableProtection { None, Wahl, Mannschaft };

struct TableSchema {
  std::string Name;
  std::vector<ColumnSchema> Columns;
  std::string PrimaryKey;  // comma-separated columns; empty: no primary key
  std::vector<IndexSchema> Indexes;
  TableProtection Protection = TableProtection::None;
};

// n written with two digits at least ("07", "12"), as column and list names are.
std::string TwoDigits(int n);

// The name of a kind as the check reports it ("int16", "text", …).
const char* ColumnKindName(ColumnKind kind);

// The engine's level-6 definition of a table: columns in order, the primary key left
// unnamed (the engine names its index "sys_Primary", which "sys_primary" selects), the
// named indexes, and Rijndael encryption under the table's password when protected.
tdb::TTdbTableDefinition MakeTableDefinition(const TableSchema& table);

// The password of a protection (empty for None).
std::u16string PasswordOf(TableProtection protection);

}  // namespace toto::provision
