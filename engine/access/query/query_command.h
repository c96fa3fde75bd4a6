#pragma once
// TTdbQuery: the command of a query (SELECT, TABLE name, and their combinations with
// UNION, EXCEPT and INTERSECT). Its result is a TTdbResultSet in a catalog slot.
#include <memory>
#include <vector>

#include "engine/access/query/command.h"
#include "engine/access/query/select_block.h"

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
  // The plan of a single SELECT (null otherwise) — for tests and tools.
  TTdbQueryExecutionPlan* Plan();

 private:
  TTdbSqlQuery& FSyntax;
  std::unique_ptr<TTdbSelectBlock> FBlock;
};

}  // namespace tdb
