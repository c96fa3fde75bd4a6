#pragma once
// TTdbQueryExecutionPlan: how the rows of a SELECT are found — nested loops over the
// query's tables, each read through an index range or in record order.
//
// Building (once, at preparation):
//   1. Ratings: the AND-chain of WHERE and of every ON condition (only where the top
//      level has no OR) rates the columns compared with a constant or with a column of
//      another table: = 4, LIKE 'prefix%' 3, <= and >= 2, < and > 1, BETWEEN as >= and
//      <=; a range closed from both sides merges into 3.
//   2. Join order: within a join the heavier side goes first (a LEFT OUTER join keeps
//      its order, a RIGHT OUTER join becomes a LEFT OUTER one with the sides swapped);
//      comma-separated references are sorted heaviest first, equal weights in FROM order.
//   3. Ratings against a table read later are dropped; each table chooses the index
//      that best fits its remaining ratings (weights 100, 50, 25 … per level), a
//      temporary one when none scores above half of the wanted key and the session
//      allows them, else record order. The rated comparisons become the index range,
//      evaluated each time the table is reset (so it sees the outer rows).
//   4. WHERE and ON are split into their AND factors; each factor is tested as soon as
//      the last table it reads has its row, so a failing factor advances that table
//      and skips every combination of the tables after it. Factors that read a table
//      on the empty side of an outer join are tested on the whole row.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/access/eval/evaluator.h"
#include "engine/access/query/query_context.h"

namespace tdb {

class TTdbCatalog;
class TTdbSqlTableReference;
class TTdbSearchCondition;
class TTdbBooleanFactor;
class TTdbColumnDef;
class TTdbDataType;
class TTdbExpression;
class TQueryPlanNode;
class TQueryRelationNode;
class TQueryJoinNode;
class TTdbSqlNode;
class TTdbSimpleFactor;

// One rated comparison of a table's column.
struct TTdbFieldRating {
  int ColumnNo = 0;     // 0-based column of the table
  int OtherTable = -1;  // context index of the other side's table, -1 for a constant
  int Rating = 0;
  const TTdbExpression* Lower = nullptr;
  const TTdbExpression* Upper = nullptr;
  // The plain equality (column = value) the rating came from; null for any other.
  const TTdbBooleanFactor* Equality = nullptr;
};

struct TTdbTableRating {
  std::vector<TTdbFieldRating> Fields;
  int Weight() const;
};

struct TTdbPlanOptions {
  bool AutoCreateIndexes = true;
  TTdbSubQueryBinder* SubQueries = nullptr;  // binds the subquery predicates
};

class TTdbQueryExecutionPlan {
 public:
  // The references of FROM (their tables already in the context, in FROM order) and
  // the WHERE condition (may be null).
  TTdbQueryExecutionPlan(TTdbCatalog& catalog, TTdbQueryContext& context, TTdbParameterSource* parameters,
                         const std::vector<TTdbSqlTableReference*>& references, TTdbSearchCondition* where,
                         TTdbPlanOptions options);
  ~TTdbQueryExecutionPlan();

  // Starts the search (positions every table before its first row).
  void Reset();
  // The next combination that satisfies every condition; false when there is none.
  bool Next();
  // The tables in plan order (context indexes).
  const std::vector<int>& Order() const { return FOrder; }
  // The index a table is read through (-1: record order) — for tests and tools.
  int IndexOf(int table) const;
  // Whether the plan made a temporary index.
  bool MadeTemporaryIndex() const { return FMadeTemporaryIndex; }
  // Rows read from the tables since the last Reset.
  std::int64_t RowsRead() const { return FRowsRead; }

 private:
  friend class TQueryRelationNode;
  friend class TQueryJoinNode;
  std::unique_ptr<TQueryPlanNode> BuildNode(TTdbSqlTableReference& ref, bool nullable, bool isolated);
  void Rate(TTdbSearchCondition* condition);
  void RateFactor(TTdbBooleanFactor& f);
  void AddRating(int table, TTdbFieldRating rating);
  // The slot of a column of this query's own tables, -1 otherwise.
  int LocalSlot(const TTdbSimpleFactor* column) const;
  std::uint64_t TablesOf(const TTdbSqlNode& node) const;
  int RefWeight(TTdbSqlTableReference& ref);
  void PlaceFactors(TTdbSearchCondition* condition, TQueryJoinNode* join);
  void ChooseIndex(TQueryRelationNode& node);
  static bool RangeDecidesEquality(const TTdbColumnDef& column, const TTdbDataType& bound);
  void ImplyByRange(TQueryRelationNode& node, const TTdbBooleanFactor& equality);

  TTdbCatalog& FCatalog;
  TTdbQueryContext& FContext;
  TTdbParameterSource* FParameters;
  TTdbPlanOptions FOptions;
  std::vector<TTdbTableRating> FRatings;  // per context table
  std::vector<int> FOrder;                // plan position -> context table
  std::vector<int> FPosition;             // context table -> plan position
  std::vector<bool> FNullable;            // context table on an empty side of an outer join
  std::vector<bool> FIsolated;            // context table under a FULL OUTER right side
  std::vector<TQueryRelationNode*> FRelationNodes;  // by plan position
  std::vector<TQueryRelationNode*> FNodes;          // in the order built
  std::vector<std::pair<TQueryJoinNode*, TTdbSqlTableReference*>> FJoins;
  std::unique_ptr<TQueryPlanNode> FRoot;
  std::vector<std::unique_ptr<TTdbBoundCondition>> FFinalFilters;
  std::vector<std::unique_ptr<TTdbBoundCondition>> FOwnedFilters;
  // Factors placed as a relation node's filter, with their bound form.
  std::vector<std::pair<const TTdbBooleanFactor*, TTdbBoundCondition*>> FPlacedFactors;
  bool FMadeTemporaryIndex = false;
  bool FStarted = false;
  std::int64_t FRowsRead = 0;
};

}  // namespace tdb
