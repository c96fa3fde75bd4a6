#pragma once
// The two output forms of a result.
//
// Aligned table: a header line, a rule, one line per row, then "(n rows)"; columns as
// wide as their widest text (counted in characters), numbers right-aligned, NULL shown
// as "NULL".
//
//   Name  | Tore
//   ------+-----
//   Bayer |    2
//   (1 row)
//
// CSV (RFC 4180): a header line with the column names, one line per row, lines ended
// by CR LF; a field holding a comma, a double quote, CR or LF is quoted, its quotes
// doubled. NULL is an empty field; the empty string is written "" so the two stay
// apart.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tools/tdbsql/shell/result_cells.h"

namespace toto::tdbsql {

class ResultWriter {
 public:
  virtual ~ResultWriter() = default;
  // `numeric` tells per column whether it holds numbers.
  virtual void Begin(const std::vector<std::string>& names, const std::vector<bool>& numeric) = 0;
  virtual void Row(const std::vector<Cell>& cells) = 0;
  virtual void End() = 0;
};

std::unique_ptr<ResultWriter> MakeTableWriter(std::ostream& out);
std::unique_ptr<ResultWriter> MakeCsvWriter(std::ostream& out);

// One CSV field as written.
std::string CsvField(const Cell& cell);

}  // namespace toto::tdbsql
