/*
 * Runs a query command along one of two paths. A lone SELECT or TABLE name, with no set operator
 * and no INTERSECT term, becomes a select block that owns its own result. Any other combination
 * becomes a set part; its computed rows are copied into a temporary result set hosted in a catalog
 * slot and then sorted by ORDER BY. Prepare builds one of the two paths, Execute fills it, and
 * Unprepare, also called by the destructor, releases both.
 */
#include "engine/access/query/query_command.h"

#include "engine/access/catalog/catalog.h"
#include "engine/access/sql/sql_query_tree.h"
#include "engine/storage/errors/exceptions.h"

namespace tdb {

TTdbQuery::TTdbQuery(const TTdbCommandEnv& env, TTdbSqlQuery& syntax) : TTdbCommand(env), FSyntax(syntax) {}

TTdbQuery::~TTdbQuery() { Unprepare(); }

void TTdbQuery::Prepare() {
  TTdbSqlTableExpression& te = *FSyntax.FTableExpression;
  // SelectOfPrimitive may hand back a select it builds and owns through FOwnedSelect; FOwnedSelect
  // being set is what marks the TABLE name case below.
  TTdbSqlSelectExpression* select = te.FOperator == TTdbSqlSetOperator::ssoNone && !te.FTerm->FIntersect
                                        ? SelectOfPrimitive(*te.FTerm->FPrimitive, FOwnedSelect)
                                        : nullptr;
  if (select != nullptr) {
    // TABLE name for a static or key-set cursor: the result is the key set of the
    // table (its record numbers at the execution), a copy named as such.
    const bool keySet = FOwnedSelect != nullptr && (FEnv.CursorType == tctStatic || FEnv.CursorType == tctKeySet);
    FBlock = std::make_unique<TTdbSelectBlock>(FEnv, *select);
    FBlock->Prepare(&FSyntax.FOrderBy, keySet ? u"KeySetResult" : nullptr);
    return;
  }
  FPart = MakeSetPart(FEnv, te);
  FPart->Prepare();
  std::vector<std::unique_ptr<TTdbColumnDef>> columns;
  std::vector<TTdbColumnOrigin> origins;
  for (const auto& c : FPart->Columns) {
    columns.push_back(NewColumnDef(c->Name, c->DataType));
    TTdbColumnOrigin o;
    o.Kind = qckCalculated;
    origins.push_back(std::move(o));
  }
  TTdbCatalog& catalog = *FEnv.Catalog;
  auto result = std::make_unique<TTdbResultSet>(catalog.CalcTemporaryTableName(u"SimpleResultSet"), std::move(columns),
                                                std::move(origins), nullptr);
  FResult = result.get();
  FResultIdx = HostResult(catalog, std::move(result));
  // ORDER BY is resolved against the result's columns once here, and every Execute reuses it.
  FSort = ResolveSortItems(FSyntax.FOrderBy, *FResult, nullptr);
}

std::int32_t TTdbQuery::Execute() {
  if (FBlock) FBlock->Compute();
  if (FPart) {
    TTdbRowSet rows;
    FPart->Compute(rows);
    // The stored rows are cleared first, so a repeated execution does not pile its rows onto those
    // of an earlier run.
    FResult->ClearRows();
    for (const auto& r : rows.Rows) FResult->AddStoredRow(r.data());
    SortResultRows(*FResult, FSort, 0);
  }
  return 0;
}

void TTdbQuery::Unprepare() {
  FBlock.reset();
  ReleaseResult(*FEnv.Catalog, FResultIdx, FResult);
  FResult = nullptr;
  FPart.reset();
}

void TTdbQuery::GetTouchedRelations(std::vector<int>& read, std::vector<int>& /*written*/) {
  if (FBlock) FBlock->GetTouchedRelations(read);
  if (FPart) FPart->GetTouchedRelations(read);
}

TTdbResultSet* TTdbQuery::Result() { return FBlock ? &FBlock->Result() : FResult; }

int TTdbQuery::ResultRltnIdx() const { return FBlock ? FBlock->ResultRltnIdx() : FResultIdx; }

TTdbQueryExecutionPlan* TTdbQuery::Plan() { return FBlock ? FBlock->Plan() : nullptr; }

}  // namespace tdb
