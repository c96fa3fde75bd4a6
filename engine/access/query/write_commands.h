#pragma once
// The write commands: INSERT, UPDATE and DELETE over one table, each row written
// through the table's record operations (checks, unique keys, foreign keys, every
// index). UPDATE and DELETE first collect the records the WHERE condition selects and
// then write them, so a write never changes which records are selected.
#include <memory>
#include <vector>

#include "engine/access/query/command.h"
#include "engine/access/query/query_context.h"
#include "engine/access/query/query_plan.h"

namespace tdb {

class TTdbSqlWriteCommand;
class TTdbSqlInsertCommand;
class TTdbSqlUpdateCommand;
class TTdbSqlDeleteCommand;
class TTdbSqlTableReference;
class TTdbQuery;
class TTdbSubQueries;

class TTdbWriteCommand : public TTdbCommand {
 public:
  TTdbWriteCommand(const TTdbCommandEnv& env, TTdbSqlWriteCommand& syntax);
  ~TTdbWriteCommand() override;
  void Unprepare() override;
  void GetTouchedRelations(std::vector<int>& read, std::vector<int>& written) override;

 protected:
  // Opens the table in a context of its own (its name as qualifier).
  void OpenTable();
  // The plan over the table for a WHERE condition (may be null).
  void BuildPlan(TTdbSearchCondition* where);
  // The record numbers the plan selects, ascending.
  std::vector<std::int32_t> SelectedRecords();
  TTdbRelation& Table() { return *FContext->Table(0).Relation; }

  TTdbSqlWriteCommand& FWriteSyntax;
  std::unique_ptr<TTdbQueryContext> FContext;
  std::unique_ptr<TTdbSqlTableReference> FReference;
  std::unique_ptr<TTdbSubQueries> FSubQueries;
  std::unique_ptr<TTdbQueryExecutionPlan> FPlan;
};

class TTdbInsertCommand final : public TTdbWriteCommand {
 public:
  TTdbInsertCommand(const TTdbCommandEnv& env, TTdbSqlInsertCommand& syntax);
  ~TTdbInsertCommand() override;
  void Prepare() override;
  std::int32_t Execute() override;
  void Unprepare() override;
  void GetTouchedRelations(std::vector<int>& read, std::vector<int>& written) override;

 private:
  TTdbSqlInsertCommand& FSyntax;
  std::vector<int> FColumns;  // target columns (0-based)
  std::vector<std::unique_ptr<TTdbBoundExpression>> FValues;
  std::unique_ptr<TTdbQuery> FQuery;
};

class TTdbUpdateCommand final : public TTdbWriteCommand {
 public:
  TTdbUpdateCommand(const TTdbCommandEnv& env, TTdbSqlUpdateCommand& syntax);
  ~TTdbUpdateCommand() override;
  void Prepare() override;
  std::int32_t Execute() override;
  void Unprepare() override;
  void GetTouchedRelations(std::vector<int>& read, std::vector<int>& written) override;

 private:
  struct TAssignment {
    int Column = 0;
    std::unique_ptr<TTdbBoundExpression> Value;
    std::unique_ptr<TTdbQuery> SubQuery;
  };
  TTdbSqlUpdateCommand& FSyntax;
  std::vector<TAssignment> FAssignments;
};

class TTdbDeleteCommand final : public TTdbWriteCommand {
 public:
  TTdbDeleteCommand(const TTdbCommandEnv& env, TTdbSqlDeleteCommand& syntax);
  void Prepare() override;
  std::int32_t Execute() override;

 private:
  TTdbSqlDeleteCommand& FSyntax;
};

// Column number (0-based) of a name in a relation; engine error 50 when none.
int RequireColumn(const TTdbRelation& relation, const std::u16string& name);
// Writes a value into a record's column, converting it (NULL into a column that takes
// none: engine error 47).
void StoreValue(const TTdbColumnDef& column, std::uint8_t* record, const TTdbDataValue& value);

}  // namespace tdb
