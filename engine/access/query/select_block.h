#pragma once
// TTdbSelectBlock: one SELECT of a query prepared and computed — its tables (a
// context), its result columns, its plan and its result rows.
//
// Preparing: the tables of FROM are opened, each under a virtual relation of its own;
// "*" and "t.*" expand to the tables' columns in FROM order; each select element
// becomes a result column (a column copies its base column's definition, nullable
// when the query has several tables or groups; any other expression is calculated);
// names are made unique ("_1", "_2", … within 40 characters); the plan is built.
// Computing: the plan's combinations become the result's rows, in the order found,
// or sorted by the sort items (equal keys in the order found), cut at TOP.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/access/query/command.h"
#include "engine/access/query/query_context.h"
#include "engine/access/query/query_plan.h"
#include "engine/access/query/result_set.h"

namespace tdb {

class TTdbSqlSelectExpression;
class TTdbExpression;
class TTdbSimpleFactor;
class TTdbSqlSortSpecification;
class TTdbGrouping;
class TTdbSubQueries;
class TTdbCatalog;

// One level of a result's order: a result column (0-based) and its direction.
struct TTdbSortItem {
  int Column = 0;
  bool Descending = false;
};

class TTdbSelectBlock {
 public:
  TTdbSelectBlock(const TTdbCommandEnv& env, TTdbSqlSelectExpression& select);
  ~TTdbSelectBlock();

  // Opens the tables, builds the result columns and the plan; `orderBy` (may be null)
  // is resolved against the result columns (engine error 50 for an unknown item).
  // `resultName`: the base of the result's temporary name ("SimpleResultSet" when
  // null, "GroupResultSet" for grouped results).
  void Prepare(const std::vector<std::unique_ptr<TTdbSqlSortSpecification>>* orderBy,
               const char16_t* resultName = nullptr);
  // Computes the rows.
  void Compute();
  void Close();

  TTdbResultSet& Result() { return *FResult; }
  int ResultRltnIdx() const { return FResultIdx; }
  TTdbQueryContext& Context() { return *FContext; }
  TTdbQueryExecutionPlan* Plan() { return FPlan.get(); }
  bool Grouping() const { return FGrouping != nullptr; }
  const std::vector<TTdbSortItem>& SortItems() const { return FSort; }
  void GetTouchedRelations(std::vector<int>& read) const;
  // Whether the block (or a subquery in it) reads a column of an outer query.
  bool ReadsOuterColumns() const;

 private:
  void OpenTables();
  void BuildColumns(std::vector<std::unique_ptr<TTdbColumnDef>>& columns, std::vector<TTdbColumnOrigin>& origins);
  void ResolveOrder(const std::vector<std::unique_ptr<TTdbSqlSortSpecification>>& orderBy);
  // Sorts the rows by the sort items (stable) and keeps the first `top` (0: all).
  void SortRows(std::int32_t top);

  TTdbCommandEnv FEnv;
  TTdbSqlSelectExpression& FSelect;
  std::unique_ptr<TTdbQueryContext> FContext;
  std::unique_ptr<TTdbSubQueries> FSubQueries;
  std::unique_ptr<TTdbQueryExecutionPlan> FPlan;
  TTdbResultSet* FResult = nullptr;
  int FResultIdx = 0;
  std::vector<TTdbSortItem> FSort;
  std::int32_t FTop = 0;
  std::unique_ptr<TTdbGrouping> FGrouping;
};

// Hosts a result in a catalog slot of its own, used while the query lives; returns
// the slot.
int HostResult(TTdbCatalog& catalog, std::unique_ptr<TTdbResultSet> result);
// Gives a hosted result's slot back and closes it (idx becomes 0).
void ReleaseResult(TTdbCatalog& catalog, int& idx, const TTdbResultSet* result);

// The column an expression is when it is nothing but a column name, else null.
const TTdbSimpleFactor* PlainColumn(const TTdbExpression* e);

// Makes a name unique among `taken` (case ignored): "_1", "_2", … appended, the name
// shortened so that the whole stays within 40 characters.
std::u16string UniqueColumnName(const std::u16string& name, const std::vector<std::u16string>& taken);

// The result's sort items for ORDER BY: a result column by name (or whose base column
// has that name), "table.column" of a base column, or a number 1 … count.
std::vector<TTdbSortItem> ResolveSortItems(const std::vector<std::unique_ptr<TTdbSqlSortSpecification>>& orderBy,
                                           TTdbResultSet& result, const TTdbQueryContext* context);

// Orders rows by sort items through the engine's sorter: each row's key is its sort
// columns followed by its arrival number, so equal keys keep the order they came in.
class TTdbRowSorter {
 public:
  TTdbRowSorter(TTdbResultSet& result, const std::vector<TTdbSortItem>& items);
  ~TTdbRowSorter();
  // A row (a result record) arriving as row number `arrival` (0-based).
  void Add(const std::uint8_t* record, std::int32_t arrival);
  // The arrival numbers in key order, at most `top` (0: all). Engine error 99 when
  // the sorter runs out of memory.
  std::vector<std::int32_t> Finish(std::int32_t top);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

// Sorts the result's rows by the items (equal keys keep their order) and keeps the
// first `top` rows (0: all).
void SortResultRows(TTdbResultSet& result, const std::vector<TTdbSortItem>& items, std::int32_t top);

}  // namespace tdb
