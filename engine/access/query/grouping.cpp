#include "engine/access/query/grouping.h"

#include "engine/access/sql/sql_query_tree.h"
#include "engine/storage/errors/exceptions.h"

namespace tdb {

struct TTdbGrouping::TImpl {};

bool TTdbGrouping::Needed(const TTdbSqlSelectExpression& select) {
  return select.FDistinct || !select.FGroupBy.empty() || select.FHaving;
}

TTdbGrouping::TTdbGrouping(const TTdbCommandEnv&, TTdbSqlSelectExpression&, TTdbQueryContext&) {
  throw ETdbEngine(187, {Arg("GROUP BY")});
}
TTdbGrouping::~TTdbGrouping() = default;
void TTdbGrouping::AddOutputColumn(TTdbSqlSelectElement&, std::vector<std::unique_ptr<TTdbColumnDef>>&,
                                   std::vector<TTdbColumnOrigin>&, std::vector<std::u16string>&) {}
void TTdbGrouping::Prepare(TTdbResultSet&) {}
void TTdbGrouping::AddRow() {}
void TTdbGrouping::Finish(TTdbResultSet&) {}

}  // namespace tdb
