#pragma once
// Reading the columns of a result record as text. The handle interface reports each
// column's type code, offset, width (null byte included) and nullability; the type
// object that reads the bytes is rebuilt from these (tables of level 6, the level the
// engine creates, where a null byte leads the value).
//
// Texts: integers in decimal; floats with up to 15 significant digits; dates
// YYYY-MM-DD; times HH:MM:SS (".mmm" added when there are milliseconds); time stamps
// date and time with a blank; Booleans "True"/"False"; strings in UTF-8. Memo and blob
// contents are not reachable through a result cursor; they show as "(MEMO)" and
// "(BLOB)".
#include <cstdint>
#include <string>
#include <vector>

#include "engine/access/session/api.h"

namespace tdb {
class TTdbDataType;
}

namespace toto::tdbsql {

struct Cell {
  bool Null = false;
  std::string Text;
};

class ResultColumns {
 public:
  // Raises std::runtime_error naming the column when its layout fits no type.
  explicit ResultColumns(std::vector<tdb::TdbColumnInfo> columns);

  std::size_t Count() const { return FColumns.size(); }
  // Column names in UTF-8.
  std::vector<std::string> Names() const;
  // Numbers are right-aligned in the table.
  bool IsNumeric(std::size_t column) const;
  std::vector<Cell> Read(const std::uint8_t* record) const;

 private:
  std::vector<tdb::TdbColumnInfo> FColumns;
  std::vector<const tdb::TTdbDataType*> FTypes;
};

// The text of a float: up to 15 significant digits, no exponent for ordinary sizes,
// no trailing zeros ("0.1", "2", "1E+20").
std::string FormatFloat(double value);
// HH:MM:SS, with ".mmm" when the milliseconds are not 0.
std::string FormatTimeOfDay(std::int64_t ticks);

}  // namespace toto::tdbsql
