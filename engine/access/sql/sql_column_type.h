#pragma once
// A column type as written in column definitions and CAST.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/access/sql/sql_node.h"
#include "engine/access/sql/sql_types.h"

namespace tdb {

class TTdbSqlTypeSpec : public TTdbSqlNode {
 public:
  std::u16string GetSqlText() const override;

  TTdbSqlType FType = TTdbSqlType::sqlNone;
  std::int32_t FSize = 0;       // CHAR, VARCHAR, WCHAR, VARWCHAR
  std::int32_t FPrecision = 0;  // DOUBLE and its synonyms (default 4), TIME (default 0)
  std::u16string FCollation;    // string types, empty when not given
  // AUTOINC: the indication (a column list, "[" and "]" stored as "{" and "}") and the
  // number after it (default 1); UNIQUE marks the id as unique.
  std::u16string FAutoIncIndication;
  std::int32_t FAutoIncValue = 1;
  bool FUnique = false;
  std::u16string FLinkTable;                // LINK, RELATION
  std::vector<std::u16string> FEnumValues;  // ENUM
  bool FNotNull = false;                    // AUTOINC columns are never nullable
};

}  // namespace tdb
