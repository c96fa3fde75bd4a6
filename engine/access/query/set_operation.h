#pragma once
// The parts of a query's table expression and their combination with UNION, EXCEPT
// and INTERSECT. Each part yields stored rows of its columns; a combination converts
// both sides' rows to its columns (the left side's, nullable; by position, or by name
// with CORRESPONDING) and combines them: UNION the rows of both, EXCEPT the left rows
// the right side lacks, INTERSECT the left rows the right side has; without ALL every
// row once, with ALL as multisets.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/access/query/command.h"
#include "engine/access/query/select_block.h"

namespace tdb {

class TTdbSqlTableExpression;
class TTdbSqlTablePrimitive;

// Rows in the layout of a part's columns.
struct TTdbRowSet {
  std::vector<std::vector<std::uint8_t>> Rows;
};

class TTdbSetPart {
 public:
  virtual ~TTdbSetPart() = default;
  virtual void Prepare() = 0;
  virtual void Compute(TTdbRowSet& out) = 0;
  virtual void GetTouchedRelations(std::vector<int>& read) const = 0;
  // The part's columns, laid out.
  std::vector<std::unique_ptr<TTdbColumnDef>> Columns;
  std::int32_t RecordSize = 0;
};

// The part for a table expression (a single SELECT or TABLE name is a leaf).
std::unique_ptr<TTdbSetPart> MakeSetPart(const TTdbCommandEnv& env, TTdbSqlTableExpression& expression);
// A leaf for a SELECT or TABLE name alone: the select block it runs on. `owned`
// receives a syntax tree made for TABLE name.
TTdbSqlSelectExpression* SelectOfPrimitive(TTdbSqlTablePrimitive& primitive,
                                           std::unique_ptr<TTdbSqlSelectExpression>& owned);

}  // namespace tdb
