#include "engine/access/query/query_command.h"

#include "engine/access/sql/sql_query_tree.h"
#include "engine/storage/errors/exceptions.h"

namespace tdb {

TTdbQuery::TTdbQuery(const TTdbCommandEnv& env, TTdbSqlQuery& syntax) : TTdbCommand(env), FSyntax(syntax) {}

TTdbQuery::~TTdbQuery() { Unprepare(); }

void TTdbQuery::Prepare() {
  TTdbSqlTableExpression& te = *FSyntax.FTableExpression;
  auto* select = te.FOperator == TTdbSqlSetOperator::ssoNone && !te.FTerm->FIntersect
                     ? dynamic_cast<TTdbSqlSelectExpression*>(te.FTerm->FPrimitive.get())
                     : nullptr;
  if (select == nullptr) throw ETdbEngine(187, {Arg("set operations")});
  FBlock = std::make_unique<TTdbSelectBlock>(FEnv, *select);
  FBlock->Prepare(&FSyntax.FOrderBy);
}

std::int32_t TTdbQuery::Execute() {
  if (FBlock) FBlock->Compute();
  return 0;
}

void TTdbQuery::Unprepare() { FBlock.reset(); }

void TTdbQuery::GetTouchedRelations(std::vector<int>& read, std::vector<int>& /*written*/) {
  if (FBlock) FBlock->GetTouchedRelations(read);
}

TTdbResultSet* TTdbQuery::Result() { return FBlock ? &FBlock->Result() : nullptr; }

int TTdbQuery::ResultRltnIdx() const { return FBlock ? FBlock->ResultRltnIdx() : 0; }

TTdbQueryExecutionPlan* TTdbQuery::Plan() { return FBlock ? FBlock->Plan() : nullptr; }

}  // namespace tdb
