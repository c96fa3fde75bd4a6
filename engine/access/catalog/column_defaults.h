#pragma once
// Default values of columns. A column's default is stored as its calculation of kind 2
// (the option bits 0 and 2): the text of an expression of the SQL dialect that reads no
// column. A new record gets the defaults before its computed columns are computed; a
// table restructured with a new column gives the existing records its default.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/access/relation/record_rules.h"
#include "engine/storage/datafile/table_defs.h"

namespace tdb {

class TTdbBoundExpression;
class TTdbColumnDef;

class TTdbColumnDefaults {
 public:
  // Compiles the defaults of the columns (engine errors of the expressions: 50 for a
  // column or parameter name, 25 and the parser's errors for bad text) and evaluates
  // each once. A default whose type the column's cannot take fails with 44, a value it
  // cannot take with the conversion's error (137 for a date, 46 for a number …).
  explicit TTdbColumnDefaults(const TTdbTableDefs& defs);
  ~TTdbColumnDefaults();
  bool Empty() const { return FDefaults.empty(); }
  // Writes the default into each column of `record` that has one.
  void Apply(std::uint8_t* record);
  // Only the columns whose positions in `only` are true (one entry per column).
  void Apply(std::uint8_t* record, const std::vector<bool>& only);

 private:
  struct Default {
    std::size_t ColumnNo;  // 0-based
    const TTdbColumnDef* Column;
    std::unique_ptr<TTdbBoundExpression> Expression;
  };
  void Write(Default& d, std::uint8_t* record);
  std::vector<Default> FDefaults;
};

// Whether some column of the definitions has a default.
bool HasColumnDefaults(const TTdbTableDefs& defs);

// The rules of `inner` with the tables' column defaults added (ApplyDefaults).
TTdbRecordRulesFactory WithColumnDefaults(TTdbRecordRulesFactory inner);

}  // namespace tdb
