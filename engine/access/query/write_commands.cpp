/*
 * Runs INSERT, UPDATE and DELETE against one table. The common base opens the table in a one-table
 * query context and builds a WHERE plan and a subquery set over that context. It collects the
 * selected record numbers before any write. Prepare resolves column names and binds value
 * expressions against the parameters (and, for UPDATE, the current record). Execute writes through
 * the relation's record operations, converting each value with StoreValue.
 */
#include "engine/access/query/write_commands.h"

#include <algorithm>

#include "engine/access/catalog/catalog.h"
#include "engine/access/eval/eval_convert.h"
#include "engine/access/query/query_command.h"
#include "engine/access/query/sql_variables.h"
#include "engine/access/query/subqueries.h"
#include "engine/access/schema/index_names.h"
#include "engine/access/sql/sql_condition_tree.h"
#include "engine/access/sql/sql_dml_tree.h"
#include "engine/access/sql/sql_expression_tree.h"
#include "engine/access/sql/sql_query_tree.h"
#include "engine/storage/types/win1252.h"

namespace tdb {
namespace {

// A parameter standing alone as a value takes the type of the column it is written to.
void HintParameter(const TTdbExpression& e, const TTdbColumnDef& column, TTdbSqlVariableList* parameters) {
  // Only a bare, unsigned parameter is hinted: VALUES (:P) gives :P the column's type, while :P +
  // 1 or -:P are left alone. FindParameter is called for the hint; its slot is not used.
  if (parameters == nullptr || e.FNext || !e.FTerm || e.FTerm->FNext) return;
  const auto* f = dynamic_cast<const TTdbSimpleFactor*>(e.FTerm->FFactor.get());
  if (f != nullptr && f->FKind == TTdbSimpleFactorKind::sfkParameter && f->FSign == TTdbSign::sgNone)
    parameters->FindParameter(f->FParameterName, column.DataType);
}

// Record-id columns named in an INSERT column list or an UPDATE SET clause are refused with 157.
void RefuseRecordId(const TTdbColumnDef& column) {
  if (column.GetColumnType() == ctRecordId) throw ETdbEngine(157);
}

}  // namespace

// The first column whose name matches under SameEngineName's rules wins.
int RequireColumn(const TTdbRelation& relation, const std::u16string& name) {
  const auto& cols = relation.GetDefs().ColumnDefs;
  for (std::size_t i = 0; i < cols.size(); ++i)
    if (SameEngineName(cols[i]->Name, name)) return static_cast<int>(i);
  throw ETdbEngine(50, {Arg(WideToUtf8(name))});
}

void StoreValue(const TTdbColumnDef& column, std::uint8_t* record, const TTdbDataValue& value) {
  std::uint8_t* field = column.Field(record);
  // NULL writes the type's null marker directly. Any other value is converted in place, through a
  // reference value aimed at the record's field.
  if (value.IsNull()) {
    if (!column.Nullable()) throw ETdbEngine(47, {Arg(WideToUtf8(column.Name))});
    column.DataType->SetNull(field);
    return;
  }
  TTdbDataValue target;
  target.SetReference(column.DataType, field);
  ConvertValue(value, target);
}

// ---- Common part -----------------------------------------------------------------------

TTdbWriteCommand::TTdbWriteCommand(const TTdbCommandEnv& env, TTdbSqlWriteCommand& syntax)
    : TTdbCommand(env), FWriteSyntax(syntax) {}

// During destruction a virtual call reaches no derived override, so each class's destructor names
// its own Unprepare.
TTdbWriteCommand::~TTdbWriteCommand() { TTdbWriteCommand::Unprepare(); }

void TTdbWriteCommand::Unprepare() {
  // The plan and the subqueries were built over the context (BuildPlan passes it to both), so they
  // go before it is closed.
  FPlan.reset();
  FSubQueries.reset();
  if (FContext) FContext->Close();
  FContext.reset();
}

void TTdbWriteCommand::OpenTable() {
  FContext = std::make_unique<TTdbQueryContext>(*FEnv.Catalog);
  FContext->AddTable(FWriteSyntax.FTableName, {});
  FReference = std::make_unique<TTdbSqlTableReference>();
  FReference->FTableName = FWriteSyntax.FTableName;
}

void TTdbWriteCommand::BuildPlan(TTdbSearchCondition* where) {
  // The context is the subqueries' outer source, so a correlated subquery in WHERE reads the
  // record the plan stands on.
  FSubQueries = std::make_unique<TTdbSubQueries>(FEnv, FContext.get());
  FPlan = std::make_unique<TTdbQueryExecutionPlan>(*FEnv.Catalog, *FContext, FEnv.Parameters,
                                                   std::vector<TTdbSqlTableReference*>{FReference.get()}, where,
                                                   TTdbPlanOptions{FEnv.AutoCreateIndexes, FSubQueries.get()});
}

std::vector<std::int32_t> TTdbWriteCommand::SelectedRecords() {
  std::vector<std::int32_t> records;
  // Uncorrelated subqueries are marked stale, so this execution runs them afresh.
  FSubQueries->Reset();
  FPlan->Reset();
  while (FPlan->Next()) records.push_back(FContext->Table(0).RecNo);
  // Ascending order is what DELETE's highest-first loop relies on.
  std::sort(records.begin(), records.end());
  return records;
}

void TTdbWriteCommand::GetTouchedRelations(std::vector<int>& read, std::vector<int>& written) {
  // Before OpenTable there is no context and nothing is reported; once the table is open, it is
  // always listed as written.
  if (FContext) written.push_back(FContext->Table(0).BaseRltnIdx);
  if (FSubQueries) FSubQueries->GetTouchedRelations(read);
}

// ---- INSERT ----------------------------------------------------------------------------

TTdbInsertCommand::TTdbInsertCommand(const TTdbCommandEnv& env, TTdbSqlInsertCommand& syntax)
    : TTdbWriteCommand(env, syntax), FSyntax(syntax) {}

TTdbInsertCommand::~TTdbInsertCommand() { TTdbInsertCommand::Unprepare(); }

void TTdbInsertCommand::Unprepare() {
  FValues.clear();
  FQuery.reset();
  TTdbWriteCommand::Unprepare();
}

void TTdbInsertCommand::Prepare() {
  OpenTable();
  const TTdbRelation& table = Table();
  const auto& cols = table.GetDefs().ColumnDefs;
  // Without a column list, every column except the record-id ones is a target, in table order.
  if (FSyntax.FColumns.empty()) {
    for (std::size_t i = 0; i < cols.size(); ++i)
      if (cols[i]->GetColumnType() != ctRecordId) FColumns.push_back(static_cast<int>(i));
  } else {
    for (const std::u16string& name : FSyntax.FColumns) {
      const int c = RequireColumn(table, name);
      RefuseRecordId(*cols[static_cast<std::size_t>(c)]);
      // Naming the same column twice gives 71.
      if (std::find(FColumns.begin(), FColumns.end(), c) != FColumns.end())
        throw ETdbEngine(71, {Arg(WideToUtf8(name))});
      FColumns.push_back(c);
    }
  }
  if (FSyntax.FQuery) {
    FQuery = std::make_unique<TTdbQuery>(FEnv, *FSyntax.FQuery);
    FQuery->Prepare();
    if (FQuery->Result()->Columns().size() != FColumns.size()) throw ETdbEngine(57);
    return;
  }
  // For example, three targets with four values give 150, and with two values give 57.
  if (FSyntax.FValues.size() > FColumns.size()) throw ETdbEngine(150);
  if (FSyntax.FValues.size() < FColumns.size()) throw ETdbEngine(57);
  // With no context, VALUES expressions can read parameters but no column.
  const TTdbEvalScope scope{nullptr, FEnv.Parameters};
  for (std::size_t i = 0; i < FSyntax.FValues.size(); ++i) {
    // The hint comes first, so the parameter is typed from its column by the time the expression
    // is bound.
    HintParameter(*FSyntax.FValues[i], *cols[static_cast<std::size_t>(FColumns[i])], FEnv.Parameters);
    FValues.push_back(BindExpression(*FSyntax.FValues[i], scope));
  }
}

std::int32_t TTdbInsertCommand::Execute() {
  TTdbRelation& table = Table();
  const auto& cols = table.GetDefs().ColumnDefs;
  std::vector<std::uint8_t> record(static_cast<std::size_t>(table.GetRecordSize()));
  // The generic lambda takes the value for target i from a callable, so VALUES and query rows
  // share one path. The record is prepared, filled column by column and appended. On any failure,
  // CancelRecordId gets the record before the error goes on.
  auto append = [&](auto&& valueOf) {
    table.InitRecord(record.data());
    try {
      for (std::size_t i = 0; i < FColumns.size(); ++i)
        StoreValue(*cols[static_cast<std::size_t>(FColumns[i])], record.data(), valueOf(i));
      table.AppendRecord(record.data(), nullptr);
    } catch (...) {
      table.CancelRecordId(record.data());
      throw;
    }
  };
  if (!FQuery) {
    append([&](std::size_t i) -> const TTdbDataValue& { return FValues[i]->Evaluate(); });
    return 1;
  }
  FQuery->Execute();
  TTdbResultSet& rows = *FQuery->Result();
  // One row buffer is reused, and value refers into it, so each row's values are stored before the
  // next ReadRecord overwrites it.
  std::vector<std::uint8_t> row(static_cast<std::size_t>(rows.GetRecordSize()));
  const std::int32_t count = rows.RowCount();
  TTdbDataValue value;
  for (std::int32_t r = 1; r <= count; ++r) {
    rows.ReadRecord(r, row.data());
    append([&](std::size_t i) -> const TTdbDataValue& {
      const TTdbColumnDef& c = *rows.Columns()[i];
      value.SetReference(c.DataType, c.Field(row.data()));
      return value;
    });
  }
  return count;
}

void TTdbInsertCommand::GetTouchedRelations(std::vector<int>& read, std::vector<int>& written) {
  TTdbWriteCommand::GetTouchedRelations(read, written);
  if (FQuery) FQuery->GetTouchedRelations(read, written);
}

// ---- UPDATE ----------------------------------------------------------------------------

TTdbUpdateCommand::TTdbUpdateCommand(const TTdbCommandEnv& env, TTdbSqlUpdateCommand& syntax)
    : TTdbWriteCommand(env, syntax), FSyntax(syntax) {}

TTdbUpdateCommand::~TTdbUpdateCommand() { TTdbUpdateCommand::Unprepare(); }

void TTdbUpdateCommand::Unprepare() {
  FAssignments.clear();
  TTdbWriteCommand::Unprepare();
}

void TTdbUpdateCommand::Prepare() {
  OpenTable();
  const auto& cols = Table().GetDefs().ColumnDefs;
  // The scope holds the context, so SET expressions may read the current record's columns as well
  // as parameters.
  const TTdbEvalScope scope{FContext.get(), FEnv.Parameters};
  for (auto& a : FSyntax.FAssignments) {
    TAssignment bound;
    bound.Column = RequireColumn(Table(), a.Column);
    RefuseRecordId(*cols[static_cast<std::size_t>(bound.Column)]);
    if (a.SubQuery) {
      bound.SubQuery = std::make_unique<TTdbQuery>(FEnv, *a.SubQuery);
      bound.SubQuery->Prepare();
      if (bound.SubQuery->Result()->Columns().size() != 1) throw ETdbEngine(57);
    } else {
      HintParameter(*a.Value, *cols[static_cast<std::size_t>(bound.Column)], FEnv.Parameters);
      bound.Value = BindExpression(*a.Value, scope);
    }
    FAssignments.push_back(std::move(bound));
  }
  BuildPlan(FSyntax.FWhere.get());
}

std::int32_t TTdbUpdateCommand::Execute() {
  TTdbRelation& table = Table();
  const auto& cols = table.GetDefs().ColumnDefs;
  // A subquery's value: its first row's column, NULL without rows.
  std::vector<TTdbDataValue> subValues(FAssignments.size());
  // Subqueries run once, before any record changes, so every updated record gets the same subquery
  // value.
  for (std::size_t i = 0; i < FAssignments.size(); ++i) {
    TAssignment& a = FAssignments[i];
    if (!a.SubQuery) continue;
    a.SubQuery->Execute();
    TTdbResultSet& r = *a.SubQuery->Result();
    const TTdbColumnDef& c = *r.Columns()[0];
    subValues[i] = TTdbDataValue(c.DataType);
    if (r.RowCount() > 0) {
      std::vector<std::uint8_t> row(static_cast<std::size_t>(r.GetRecordSize()));
      r.ReadRecord(1, row.data());
      TTdbDataValue ref;
      ref.SetReference(c.DataType, c.Field(row.data()));
      subValues[i] = ref;
    }
  }
  const std::vector<std::int32_t> records = SelectedRecords();
  std::vector<std::uint8_t> record(static_cast<std::size_t>(table.GetRecordSize()));
  for (std::int32_t recNo : records) {
    // Expressions read the context's copy of the record, which this loop never changes, while
    // assignments go into the separate buffer. Each SET therefore sees the values from before this
    // update; e.g. SET A = B, B = A exchanges A and B.
    FContext->SetRecordNo(0, recNo);
    std::copy(FContext->Table(0).Record, FContext->Table(0).Record + record.size(), record.begin());
    for (std::size_t i = 0; i < FAssignments.size(); ++i) {
      const TAssignment& a = FAssignments[i];
      StoreValue(*cols[static_cast<std::size_t>(a.Column)], record.data(),
                 a.Value ? a.Value->Evaluate() : subValues[i]);
    }
    // Each record is written back whole, and the count returned is the number selected, even for a
    // record whose values did not change.
    table.ReplaceRecord(recNo, record.data(), nullptr);
  }
  return static_cast<std::int32_t>(records.size());
}

void TTdbUpdateCommand::GetTouchedRelations(std::vector<int>& read, std::vector<int>& written) {
  TTdbWriteCommand::GetTouchedRelations(read, written);
  for (auto& a : FAssignments)
    if (a.SubQuery) a.SubQuery->GetTouchedRelations(read, written);
}

// ---- DELETE ----------------------------------------------------------------------------

TTdbDeleteCommand::TTdbDeleteCommand(const TTdbCommandEnv& env, TTdbSqlDeleteCommand& syntax)
    : TTdbWriteCommand(env, syntax), FSyntax(syntax) {}

// DELETE binds no values; it needs only the table and its WHERE plan.
void TTdbDeleteCommand::Prepare() {
  OpenTable();
  BuildPlan(FSyntax.FWhere.get());
}

std::int32_t TTdbDeleteCommand::Execute() {
  // For example, with {2, 6} selected from 6 records: deleting 6 first moves nothing, and deleting
  // 2 then moves record 5 into slot 2. In ascending order, deleting 2 would move record 6 into
  // slot 2, and slot 6 would no longer exist.
  const std::vector<std::int32_t> records = SelectedRecords();
  // Highest first: deleting record n moves the last record into slot n, and every
  // selected record above n is gone by then.
  for (auto it = records.rbegin(); it != records.rend(); ++it) Table().DeleteRecord(*it, nullptr);
  return static_cast<std::int32_t>(records.size());
}

}  // namespace tdb
