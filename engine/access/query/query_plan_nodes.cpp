/*
 * Runs a plan's tree of nodes as nested iteration. A join node drives its left operand and, for
 * each left row, resets and walks its right operand, testing the ON factors on each pair. A
 * relation node positions its table's accessor either at the start or within an index key range,
 * which it builds into two scratch records from the levels' bound expressions, and then tests its
 * filters on each record it reads. Rows are published through the plan's shared context, which
 * holds each table's current record, so bounds evaluated at Reset see the outer tables' rows.
 */
#include "engine/access/query/query_plan_nodes.h"

#include <cstring>

#include "engine/access/eval/eval_convert.h"
#include "engine/access/query/query_plan.h"

namespace tdb {

TQueryRelationNode::TQueryRelationNode(TTdbQueryExecutionPlan& plan, int table) : Table(table), FPlan(plan) {
  Tables.push_back(table);
}

// Writes one level's bound into the record; false when the value does not fit the
// column (the range is then left open and the conditions decide alone).
bool TQueryRelationNode::SetBound(std::uint8_t* record, const TLevel& level, bool upperItem) {
  std::uint8_t* field = level.Column->Field(record);
  const TTdbDataType& type = *level.Column->DataType;
  TTdbBoundExpression* expr =
      level.Point ? level.Lower.get() : (upperItem != level.Descending) ? level.Upper.get() : level.Lower.get();
  if (expr == nullptr) {
    // An open side gets the type's extreme value, so the range covers every value on that side.
    if (upperItem != level.Descending)
      type.SetMaximum(field);
    else
      type.SetMinimum(field);
    return true;
  }
  try {
    const TTdbDataValue& v = expr->Evaluate();
    // A NULL bound matches no key, so the range is left open.
    if (v.IsNull()) return false;
    TTdbDataValue target;
    target.SetReference(&type, field);
    ConvertValue(v, target);
    return true;
  } catch (const ETdbEngine&) {
    // A bound the column cannot hold (a number out of its range, a string longer than
    // it): no range; every record is tested against the condition instead.
    return false;
  }
}

// Both bounds of one level; a point level's value is evaluated once and copied.
bool TQueryRelationNode::SetBounds(const TLevel& level) {
  if (!level.Point) return SetBound(FLowRecord.data(), level, false) && SetBound(FHighRecord.data(), level, true);
  if (!SetBound(FLowRecord.data(), level, false)) return false;
  std::memcpy(level.Column->Field(FHighRecord.data()), level.Column->Field(FLowRecord.data()),
              static_cast<std::size_t>(level.Column->Size));
  return true;
}

void TQueryRelationNode::Reset() {
  TTdbQueryTable& t = FPlan.FContext.Table(static_cast<std::size_t>(Table));
  FRangeSet = false;
  if (IndexNo < 0 || Levels.empty()) {
    t.Accessor->ToBoT();
    return;
  }
  const auto size = static_cast<std::size_t>(t.Relation->GetRecordSize());
  // The scratch records are reallocated only when the record size differs, and are otherwise
  // reused on each reset.
  if (FLowRecord.size() != size) {
    FLowRecord.assign(size, 0);
    FHighRecord.assign(size, 0);
  }
  bool ok = true;
  // The `ok &&` stops at the first bound that does not fit; one such level leaves the whole range
  // open, and RangeFilters then decide.
  for (const TLevel& l : Levels) ok = ok && SetBounds(l);
  if (!ok) {
    t.Accessor->ClearRange();
    return;
  }
  t.Accessor->SetKeyRange(IndexNo, FLowRecord.data(), FHighRecord.data(), Levels.size());
  FRangeSet = true;
}

bool TQueryRelationNode::Next() {
  TTdbQueryContext& ctx = FPlan.FContext;
  TTdbAccessor& a = *ctx.Table(static_cast<std::size_t>(Table)).Accessor;
  while (a.TryNext()) {
    // Every record the accessor yields is counted, rejected ones included.
    ++FPlan.FRowsRead;
    ctx.TakeAccessorRecord(static_cast<std::size_t>(Table));
    bool pass = true;
    for (TTdbBoundCondition* f : Filters)
      if (!f->Holds()) {
        pass = false;
        break;
      }
    // While the range is set it already guarantees these equalities, so they are skipped.
    if (pass && !FRangeSet)
      for (TTdbBoundCondition* f : RangeFilters)
        if (!f->Holds()) {
          pass = false;
          break;
        }
    if (pass) return true;
  }
  return false;
}

// Record number 0 puts the table on no record.
void TQueryRelationNode::SetEmpty() { FPlan.FContext.SetRecordNo(static_cast<std::size_t>(Table), 0); }

TQueryJoinNode::TQueryJoinNode(TTdbJoinType type, std::unique_ptr<TQueryPlanNode> left,
                               std::unique_ptr<TQueryPlanNode> right, TTdbQueryExecutionPlan& plan)
    : Type(type), Left(std::move(left)), Right(std::move(right)), FPlan(plan) {
  Tables = Left->Tables;
  Tables.insert(Tables.end(), Right->Tables.begin(), Right->Tables.end());
}

void TQueryJoinNode::Reset() {
  Left->Reset();
  FLeftOn = false;
  FUnmatchedPhase = false;
  FVisited.clear();
}

std::vector<std::int32_t> TQueryJoinNode::RightKey() const {
  std::vector<std::int32_t> key;
  // The right tables' record numbers identify one right combination; FULL OUTER uses the key to
  // find the combinations that never matched.
  for (int t : Right->Tables) key.push_back(FPlan.FContext.Table(static_cast<std::size_t>(t)).RecNo);
  return key;
}

bool TQueryJoinNode::Next() {
  const bool keepLeft = Type == TTdbJoinType::tjtLeftOuterJoin || Type == TTdbJoinType::tjtFullOuterJoin;
  for (;;) {
    if (FUnmatchedPhase) {
      // After the left side is exhausted, the right side is walked once more with the left side
      // empty, and only combinations absent from FVisited are returned.
      while (Right->Next())
        if (FVisited.count(RightKey()) == 0) return true;
      return false;
    }
    if (!FLeftOn) {
      if (!Left->Next()) {
        if (Type != TTdbJoinType::tjtFullOuterJoin) return false;
        FUnmatchedPhase = true;
        Left->SetEmpty();
        Right->Reset();
        continue;
      }
      FLeftOn = true;
      FMatched = false;
      Right->Reset();
    }
    if (Right->Next()) {
      bool on = true;
      for (TTdbBoundCondition* f : OnFilters)
        if (!f->Holds()) {
          on = false;
          break;
        }
      // FLeftOn stays true, so the loop tries the next right row against the same left row.
      if (!on) continue;
      FMatched = true;
      if (Type == TTdbJoinType::tjtFullOuterJoin) FVisited.insert(RightKey());
      return true;
    }
    FLeftOn = false;
    // The right side is exhausted for this left row. Example: left rows A and B, where only A
    // meets a right row r1 under LEFT OUTER, yields (A,r1) and then B with the right side empty.
    if (keepLeft && !FMatched) {
      Right->SetEmpty();
      return true;
    }
  }
}

void TQueryJoinNode::SetEmpty() {
  Left->SetEmpty();
  Right->SetEmpty();
}

}  // namespace tdb
