#pragma once
// Internal: the nodes of an execution plan. A relation node reads one table through
// its access path and index range; a join node pairs the rows of its two operands.
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "engine/access/eval/evaluator.h"
#include "engine/access/sql/sql_query_tree.h"

namespace tdb {

class TTdbQueryExecutionPlan;
class TTdbColumnDef;

class TQueryPlanNode {
 public:
  virtual ~TQueryPlanNode() = default;
  // Before the first row; index ranges are evaluated now (they see the outer rows).
  virtual void Reset() = 0;
  // The next row of the node; false when there is none.
  virtual bool Next() = 0;
  // Puts every table of the node on no record (the empty side of an outer join).
  virtual void SetEmpty() = 0;
  // The context tables of the node, left to right.
  std::vector<int> Tables;
};

class TQueryRelationNode final : public TQueryPlanNode {
 public:
  TQueryRelationNode(TTdbQueryExecutionPlan& plan, int table);
  void Reset() override;
  bool Next() override;
  void SetEmpty() override;

  // One index level's bounds (null: open on that side). A point level (an equality)
  // has its one value in Lower, evaluated once per reset for both bounds.
  struct TLevel {
    const TTdbColumnDef* Column = nullptr;
    bool Descending = false;
    bool Point = false;
    std::unique_ptr<TTdbBoundExpression> Lower, Upper;
  };
  int Table;
  int IndexNo = -1;
  std::vector<TLevel> Levels;
  // Factors tested on each record (they read no table placed after this one).
  std::vector<TTdbBoundCondition*> Filters;
  // Equalities that the index range decides while it is set (every bound fitted its
  // column); tested on each record only while the range is open.
  std::vector<TTdbBoundCondition*> RangeFilters;

 private:
  bool SetBound(std::uint8_t* record, const TLevel& level, bool upperItem);
  bool SetBounds(const TLevel& level);
  TTdbQueryExecutionPlan& FPlan;
  std::vector<std::uint8_t> FLowRecord, FHighRecord;
  bool FRangeSet = false;  // the last reset set the index range
};

class TQueryJoinNode final : public TQueryPlanNode {
 public:
  TQueryJoinNode(TTdbJoinType type, std::unique_ptr<TQueryPlanNode> left, std::unique_ptr<TQueryPlanNode> right,
                 TTdbQueryExecutionPlan& plan);
  void Reset() override;
  bool Next() override;
  void SetEmpty() override;

  TTdbJoinType Type;
  std::unique_ptr<TQueryPlanNode> Left, Right;
  // Factors of the ON condition tested per pair.
  std::vector<TTdbBoundCondition*> OnFilters;

 private:
  std::vector<std::int32_t> RightKey() const;
  TTdbQueryExecutionPlan& FPlan;
  bool FLeftOn = false;
  bool FMatched = false;
  bool FUnmatchedPhase = false;  // FULL OUTER: right rows that found no partner
  std::set<std::vector<std::int32_t>> FVisited;
};

}  // namespace tdb
