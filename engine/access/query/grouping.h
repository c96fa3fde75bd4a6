#pragma once
// TTdbGrouping: GROUP BY, aggregates, HAVING and DISTINCT of one SELECT. The plan's
// rows are collected into groups (one per distinct key of the GROUP BY expressions,
// or of the whole output row for DISTINCT, or a single group for aggregates without
// GROUP BY); each group gives one stored row of the result ("GroupResultSet").
//
// An aggregate (COUNT, SUM, AVG, MIN, MAX, FIRST, LAST) inside an output expression or
// HAVING is computed per group; the rest of the expression reads the group's first row.
// A select element that is no aggregate must equal a GROUP BY expression (engine error
// 172 otherwise).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/access/query/command.h"
#include "engine/access/query/query_context.h"
#include "engine/access/query/result_set.h"

namespace tdb {

class TTdbSqlSelectExpression;
class TTdbSqlSelectElement;
class TTdbSubQueryBinder;

class TTdbGrouping {
 public:
  // Whether a SELECT groups (GROUP BY, DISTINCT or an aggregate in its select list).
  static bool Needed(const TTdbSqlSelectExpression& select);

  TTdbGrouping(const TTdbCommandEnv& env, TTdbSqlSelectExpression& select, TTdbQueryContext& context);
  ~TTdbGrouping();

  // A column of a table as an output column ("*" and "t.*"; only without grouping).
  void AddDataColumn(int table, int column);
  // One output column for a select element.
  void AddOutputColumn(TTdbSqlSelectElement& element, std::vector<std::unique_ptr<TTdbColumnDef>>& columns,
                       std::vector<TTdbColumnOrigin>& origins, std::vector<std::u16string>& names);
  // Whether rows are grouped (GROUP BY or aggregates), not only made distinct.
  bool Grouped() const;
  // Binds HAVING once the result exists; its subqueries through `subQueries`.
  void Prepare(TTdbResultSet& result, TTdbSubQueryBinder* subQueries);
  // Adds the context's current row to its group.
  void AddRow();
  // Writes one row per group (passing HAVING) into the result and forgets the groups.
  void Finish(TTdbResultSet& result);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

}  // namespace tdb
