#pragma once
// TTdbQuery: the command of a query (SELECT, TABLE name, and their combinations with
// UNION, EXCEPT and INTERSECT). Its result is a TTdbResultSet in a catalog slot.
#include <memory>
#include <vector>

#include "engine/access/query/command.h"
#include "engine/access/query/select_block.h"
#include "engine/access/query/set_operation.h"

namespace tdb {

class TTdbSqlQuery;

class TTdbQuery final : public TTdbCommand {
 public:
  TTdbQuery(const TTdbCommandEnv& env, TTdbSqlQuery& syntax);
  ~TTdbQuery() override;

  void Prepare() override;
  std::int32_t Execute() override;
  void Unprepare() override;
  void GetTouchedRelations(std::vector<int>& read, std::vector<int>& written) override;
  TTdbResultSet* Result() override;
  int ResultRltnIdx() const override;
  // Whether the query reads a column of the query it stands in (correlated).
  bool ReadsOuterColumns() const { return FBlock && FBlock->ReadsOuterColumns(); }
  // The plan of a single SELECT (null otherwise) — for tests and tools.
  TTdbQueryExecutionPlan* Plan();

 private:
  TTdbSqlQuery& FSyntax;
  // A single SELECT or TABLE name runs as one select block (its result may be live);
  // a combination as a set part whose rows are stored in a result of their own.
  std::unique_ptr<TTdbSqlSelectExpression> FOwnedSelect;
  std::unique_ptr<TTdbSelectBlock> FBlock;
  std::unique_ptr<TTdbSetPart> FPart;
  TTdbResultSet* FResult = nullptr;
  int FResultIdx = 0;
  std::vector<TTdbSortItem> FSort;
};

}  // namespace tdb
