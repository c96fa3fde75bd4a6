/*
 * Builds and runs the execution plan of one SELECT's FROM and WHERE. The constructor rates each
 * table by the comparisons that could bound an index on it, and builds a join tree with the
 * heaviest references first. It then drops ratings against tables read later, and places each
 * condition factor at the table read last among those it reads, at a join, or as a final filter.
 * Finally each table chooses or creates an index with bound ranges. Reset and Next then walk the
 * tree, and Next applies the final filters to each row.
 */
#include "engine/access/query/query_plan.h"

#include <algorithm>

#include "engine/access/catalog/catalog.h"
#include "engine/access/query/query_plan_nodes.h"
#include "engine/access/sql/sql_condition_tree.h"
#include "engine/access/sql/sql_expression_tree.h"
#include "engine/access/sql/sql_query_tree.h"
#include "engine/storage/types/integer_type.h"

namespace tdb {
namespace {

// A table index of 64 or more cannot have a bit of its own, so it maps to every bit and counts as
// reading all tables.
constexpr std::uint64_t kAllTables = ~std::uint64_t{0};

std::uint64_t Bit(int table) { return table < 64 ? std::uint64_t{1} << table : kAllTables; }

// The column an expression is when it is nothing but a column name.
const TTdbSimpleFactor* AsColumn(const TTdbExpression* e) {
  // Only a single term holding a single unsigned column factor counts, so neither col + 1 nor -col
  // is a column here.
  if (e == nullptr || e->FNext || !e->FTerm || e->FTerm->FNext) return nullptr;
  const auto* f = dynamic_cast<const TTdbSimpleFactor*>(e->FTerm->FFactor.get());
  if (f == nullptr || f->FKind != TTdbSimpleFactorKind::sfkColumn || f->FSign != TTdbSign::sgNone) return nullptr;
  return f;
}

// Binds one factor as a condition of its own.
std::unique_ptr<TTdbBoundCondition> BindLoneFactor(TTdbBooleanFactor& f, const TTdbEvalScope& scope) {
  // The factor is borrowed, not owned: the temporary condition holds it only for binding, and
  // TRelease takes it back before c is destroyed so the syntax tree keeps its node.
  TTdbSearchCondition c;
  c.FTerm = std::make_unique<TTdbBooleanTerm>();
  c.FTerm->FFactor.reset(&f);
  struct TRelease {
    TTdbSearchCondition& C;
    ~TRelease() { (void)C.FTerm->FFactor.release(); }
  } release{c};
  return BindCondition(c, scope);
}

// The comparison with its sides swapped (a < col is col > a).
TTdbComparisonOperator Mirror(TTdbComparisonOperator op) {
  switch (op) {
    case TTdbComparisonOperator::tcoLess: return TTdbComparisonOperator::tcoGreater;
    case TTdbComparisonOperator::tcoGreater: return TTdbComparisonOperator::tcoLess;
    case TTdbComparisonOperator::tcoLessOrEqual: return TTdbComparisonOperator::tcoGreaterOrEqual;
    case TTdbComparisonOperator::tcoGreaterOrEqual: return TTdbComparisonOperator::tcoLessOrEqual;
    default: return op;
  }
}

// NOT reverses an ordering comparison; tcoNone where NOT leaves nothing to rate.
TTdbComparisonOperator Negate(TTdbComparisonOperator op) {
  switch (op) {
    case TTdbComparisonOperator::tcoLess: return TTdbComparisonOperator::tcoGreaterOrEqual;
    case TTdbComparisonOperator::tcoGreater: return TTdbComparisonOperator::tcoLessOrEqual;
    case TTdbComparisonOperator::tcoLessOrEqual: return TTdbComparisonOperator::tcoGreater;
    case TTdbComparisonOperator::tcoGreaterOrEqual: return TTdbComparisonOperator::tcoLess;
    default: return TTdbComparisonOperator::tcoNone;
  }
}

// The rating of a comparison of a column with `other`, and the bounds it gives.
TTdbFieldRating RatingOf(TTdbComparisonOperator op, int column, const TTdbExpression* other) {
  TTdbFieldRating r;
  r.ColumnNo = column;
  switch (op) {
    case TTdbComparisonOperator::tcoEqual:
    // Rating values: 4 for an equality, 2 for an inclusive bound, 1 for a strict one; AddRating
    // makes 3 of a pair of opposite bounds. An equality stores the same expression as both bounds,
    // which ChooseIndex reads as a point.
    case TTdbComparisonOperator::tcoEqualNull: r.Rating = 4; r.Lower = r.Upper = other; break;
    case TTdbComparisonOperator::tcoLess: r.Rating = 1; r.Upper = other; break;
    case TTdbComparisonOperator::tcoGreater: r.Rating = 1; r.Lower = other; break;
    case TTdbComparisonOperator::tcoLessOrEqual: r.Rating = 2; r.Upper = other; break;
    case TTdbComparisonOperator::tcoGreaterOrEqual: r.Rating = 2; r.Lower = other; break;
    default: break;
  }
  return r;
}

bool Indexable(const TTdbColumnDef& c) {
  switch (c.GetColumnType()) {
    // Columns of these types are never put into a wanted index key.
    case ctMemo: case ctWideMemo: case ctBlob: case ctBoundedBinary: return false;
    default: return true;
  }
}

}  // namespace

int TTdbTableRating::Weight() const {
  int w = 0;
  for (const TTdbFieldRating& f : Fields) w += f.Rating;
  return w;
}

TTdbQueryExecutionPlan::TTdbQueryExecutionPlan(TTdbCatalog& catalog, TTdbQueryContext& context,
                                               TTdbParameterSource* parameters,
                                               const std::vector<TTdbSqlTableReference*>& references,
                                               TTdbSearchCondition* where, TTdbPlanOptions options)
    : FCatalog(catalog), FContext(context), FParameters(parameters), FOptions(options) {
  const std::size_t n = context.Count();
  FRatings.resize(n);
  FNullable.assign(n, false);
  FIsolated.assign(n, false);
  FPosition.assign(n, 0);

  // 1. Ratings of WHERE and of the ON conditions (those of outer joins rate only the
  // empty side's tables, which they restrict; a FULL OUTER join's none).
  Rate(where);
  std::vector<TTdbSqlTableReference*> joins;
  for (TTdbSqlTableReference* ref : references)
    ref->TraverseDepthFirst([&](TTdbSqlNode& node) {
      if (auto* r = dynamic_cast<TTdbSqlTableReference*>(&node); r != nullptr && r->IsJoin()) joins.push_back(r);
    });
  std::vector<bool> rateable(n, true);
  for (TTdbSqlTableReference* j : joins) {
    if (!j->FOnCondition || j->FJoinType == TTdbJoinType::tjtFullOuterJoin) continue;
    // The ratings are saved before this ON condition is rated, so an outer join can restore them
    // for every table outside its empty side, whose rows the ON condition does not restrict.
    std::vector<std::vector<TTdbFieldRating>> saved;
    for (auto& r : FRatings) saved.push_back(r.Fields);
    Rate(j->FOnCondition.get());
    if (j->FJoinType == TTdbJoinType::tjtLeftOuterJoin || j->FJoinType == TTdbJoinType::tjtRightOuterJoin) {
      const std::uint64_t keep = TablesOf(j->FJoinType == TTdbJoinType::tjtLeftOuterJoin ? *j->FRight : *j->FLeft);
      for (std::size_t t = 0; t < n; ++t)
        if ((keep & Bit(static_cast<int>(t))) == 0) FRatings[t].Fields = saved[t];
    }
  }

  // 2. The tree: each reference, then the top-level references heaviest first.
  std::vector<std::pair<int, TTdbSqlTableReference*>> top;
  for (TTdbSqlTableReference* ref : references) top.emplace_back(RefWeight(*ref), ref);
  // stable_sort keeps FROM order among references of equal weight.
  std::stable_sort(top.begin(), top.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (auto& [weight, ref] : top) {
    std::unique_ptr<TQueryPlanNode> node = BuildNode(*ref, false, false);
    // Top-level references are combined by cross joins, left-deep, in the sorted order.
    FRoot = FRoot ? std::make_unique<TQueryJoinNode>(TTdbJoinType::tjtCrossJoin, std::move(FRoot), std::move(node), *this)
                  : std::move(node);
  }
  // The root's table list is taken as the reading order: FPosition maps a table index to its place
  // in it, and FRelationNodes maps a place to that table's node.
  FOrder = FRoot->Tables;
  for (std::size_t p = 0; p < FOrder.size(); ++p) FPosition[static_cast<std::size_t>(FOrder[p])] = static_cast<int>(p);
  FRelationNodes.resize(FOrder.size());
  for (TQueryRelationNode* r : FNodes) FRelationNodes[static_cast<std::size_t>(FPosition[static_cast<std::size_t>(r->Table)])] = r;

  // 3. Ratings against tables read later go; then each table picks its index.
  for (std::size_t t = 0; t < n; ++t) {
    auto& f = FRatings[t].Fields;
    // A rating against another table can bound an index only if that table's record is already
    // current when this one is read. A table isolated by a FULL OUTER join keeps only its ratings
    // against constants.
    f.erase(std::remove_if(f.begin(), f.end(),
                           [&](const TTdbFieldRating& r) {
                             if (r.OtherTable < 0) return false;
                             if (FIsolated[t]) return true;
                             return FPosition[static_cast<std::size_t>(r.OtherTable)] >= FPosition[t];
                           }),
            f.end());
  }
  // 4. The conditions, factor by factor. Binding them first gives the parameters they
  // compare with columns their types, which the index bounds then read.
  PlaceFactors(where, nullptr);
  // ON conditions are placed after WHERE, each against the join node it belongs to.
  for (auto& [node, ref] : FJoins) PlaceFactors(ref->FOnCondition.get(), node);
  // Indexes are chosen last, because ChooseIndex consults FPlacedFactors, which the placing fills.
  for (TQueryRelationNode* r : FNodes) ChooseIndex(*r);
}

TTdbQueryExecutionPlan::~TTdbQueryExecutionPlan() = default;

std::uint64_t TTdbQueryExecutionPlan::TablesOf(const TTdbSqlNode& node) const {
  std::uint64_t mask = 0;
  // const_cast only because the traversal takes a mutable node; the lambda changes nothing.
  const_cast<TTdbSqlNode&>(node).TraverseDepthFirst([&](TTdbSqlNode& n) {
    if (auto* f = dynamic_cast<TTdbSimpleFactor*>(&n)) {
      if (f->FKind == TTdbSimpleFactorKind::sfkColumn) {
        const int slot = FContext.FindColumn(f->FTableName, f->FColumnName);
        // An outer query's column is a constant while this query runs.
        if (slot >= 0 && slot < TTdbQueryContext::kOuterSlot) mask |= Bit(TTdbQueryContext::TableOfSlot(slot));
      } else if (f->FKind == TTdbSimpleFactorKind::sfkOuterReference) {
        // An outer reference marks the condition as reading every table, so it is never pushed
        // down to a single node and never rates.
        mask = kAllTables;
      }
    } else if (auto* fn = dynamic_cast<TSqlStdFunction*>(&n); fn != nullptr && !fn->FTableName.empty()) {
      const int t = FContext.FindTable(fn->FTableName);
      // A table-qualified function counts as reading the table its qualifier names.
      mask |= t >= 0 ? Bit(t) : 0;
    } else if (auto* r = dynamic_cast<TTdbSqlTableReference*>(&n); r != nullptr && !r->IsJoin()) {
      // A single table reference counts as reading its table; RefWeight relies on this.
      const int t = FContext.FindTable(r->AliasOrName());
      mask |= t >= 0 ? Bit(t) : 0;
    } else if (dynamic_cast<TTdbSqlSubQueryComparison*>(&n) != nullptr) {
      mask = kAllTables;  // a subquery may read any table of the query
    }
  });
  return mask;
}

int TTdbQueryExecutionPlan::LocalSlot(const TTdbSimpleFactor* column) const {
  if (column == nullptr) return -1;
  const int slot = FContext.FindColumn(column->FTableName, column->FColumnName);
  // Outer-query columns give -1: they are constants here, not columns to rate.
  return slot < TTdbQueryContext::kOuterSlot ? slot : -1;
}

void TTdbQueryExecutionPlan::Rate(TTdbSearchCondition* condition) {
  // Only an AND chain is rated, because each of its factors must hold and so can bound an index; a
  // negated nested condition is skipped.
  if (condition == nullptr || condition->FNext) return;  // an OR at the top rates nothing
  for (TTdbBooleanTerm* t = condition->FTerm.get(); t != nullptr; t = t->FNext.get()) {
    TTdbBooleanFactor& f = *t->FFactor;
    if (f.FCondition) {
      if (!f.IsNegated()) Rate(f.FCondition.get());
      continue;
    }
    RateFactor(f);
  }
}

void TTdbQueryExecutionPlan::RateFactor(TTdbBooleanFactor& f) {
  if (dynamic_cast<TTdbSqlSubQueryComparison*>(&f) != nullptr) return;
  TTdbComparisonOperator op = f.FOperator;
  if (op == TTdbComparisonOperator::tcoBetween) {
    // NOT BETWEEN gives no rating; both bounds must read no table of this query.
    if (f.IsNegated() || !f.FRight || !f.FRight2) return;
    const TTdbSimpleFactor* col = AsColumn(f.FLeft.get());
    if (col == nullptr || TablesOf(*f.FRight) != 0 || TablesOf(*f.FRight2) != 0) return;
    const int slot = LocalSlot(col);
    if (slot < 0) return;
    const int table = TTdbQueryContext::TableOfSlot(slot), column = TTdbQueryContext::ColumnOfSlot(slot);
    // BETWEEN x AND y rates as col >= x (2) and col <= y (2), which AddRating merges into one
    // two-sided rating of 3.
    AddRating(table, RatingOf(TTdbComparisonOperator::tcoGreaterOrEqual, column, f.FRight.get()));
    AddRating(table, RatingOf(TTdbComparisonOperator::tcoLessOrEqual, column, f.FRight2.get()));
    return;
  }
  // Only a plain, unnegated = keeps its factor, because it is the one ImplyByRange may let the
  // index range decide.
  const TTdbBooleanFactor* equality =
      !f.IsNegated() && op == TTdbComparisonOperator::tcoEqual ? &f : nullptr;
  // NOT a < b rates as a >= b, while a negated equality becomes tcoNone and rates nothing.
  if (f.IsNegated()) op = Negate(op);
  // RatingOf with a dummy column only tests whether the operator rates at all.
  if (RatingOf(op, 0, nullptr).Rating == 0 || !f.FLeft || !f.FRight) return;
  const TTdbSimpleFactor* left = AsColumn(f.FLeft.get());
  const TTdbSimpleFactor* right = AsColumn(f.FRight.get());
  const int ls = LocalSlot(left);
  const int rs = LocalSlot(right);
  // A comparison of two local columns rates both tables, each bounded by the other side's
  // expression, with the operator mirrored for the right side: for a.x < b.y, a gets x < b.y and b
  // gets y > a.x.
  if (ls >= 0 && rs >= 0) {
    const int lt = TTdbQueryContext::TableOfSlot(ls), rt = TTdbQueryContext::TableOfSlot(rs);
    // A comparison of two columns of the same table cannot bound that table's index.
    if (lt == rt) return;
    TTdbFieldRating a = RatingOf(op, TTdbQueryContext::ColumnOfSlot(ls), f.FRight.get());
    a.OtherTable = rt;
    a.Equality = equality;
    AddRating(lt, a);
    TTdbFieldRating b = RatingOf(Mirror(op), TTdbQueryContext::ColumnOfSlot(rs), f.FLeft.get());
    b.OtherTable = lt;
    b.Equality = equality;
    AddRating(rt, b);
    return;
  }
  // Otherwise, the column side is rated only if the other side reads no table of this query.
  if (ls >= 0 && TablesOf(*f.FRight) == 0) {
    TTdbFieldRating r = RatingOf(op, TTdbQueryContext::ColumnOfSlot(ls), f.FRight.get());
    r.Equality = equality;
    AddRating(TTdbQueryContext::TableOfSlot(ls), r);
  } else if (rs >= 0 && TablesOf(*f.FLeft) == 0) {
    TTdbFieldRating r = RatingOf(Mirror(op), TTdbQueryContext::ColumnOfSlot(rs), f.FLeft.get());
    r.Equality = equality;
    AddRating(TTdbQueryContext::TableOfSlot(rs), r);
  }
}

void TTdbQueryExecutionPlan::AddRating(int table, TTdbFieldRating rating) {
  auto& fields = FRatings[static_cast<std::size_t>(table)].Fields;
  for (TTdbFieldRating& r : fields) {
    // A rating on the same column against the same table is merged, never added twice. A lower and
    // an upper bound combine into a range rated 3 with no equality; otherwise the higher rating
    // replaces the lower. E.g. col > 5 (1) then col <= 9 (2) gives Lower 5, Upper 9, rating 3.
    if (r.ColumnNo != rating.ColumnNo || r.OtherTable != rating.OtherTable) continue;
    const bool oneSidedR = (r.Lower == nullptr) != (r.Upper == nullptr);
    const bool oneSidedN = (rating.Lower == nullptr) != (rating.Upper == nullptr);
    if (oneSidedR && oneSidedN && (r.Lower == nullptr) != (rating.Lower == nullptr)) {
      r.Rating = 3;
      r.Equality = nullptr;
      if (r.Lower == nullptr) r.Lower = rating.Lower;
      if (r.Upper == nullptr) r.Upper = rating.Upper;
    } else if (rating.Rating > r.Rating) {
      r = rating;
    }
    return;
  }
  fields.push_back(rating);
}

int TTdbQueryExecutionPlan::RefWeight(TTdbSqlTableReference& ref) {
  const std::uint64_t tables = TablesOf(ref);
  int w = 0;
  for (std::size_t t = 0; t < FRatings.size(); ++t)
    if (tables & Bit(static_cast<int>(t))) w += FRatings[t].Weight();
  return w;
}

std::unique_ptr<TQueryPlanNode> TTdbQueryExecutionPlan::BuildNode(TTdbSqlTableReference& ref, bool nullable,
                                                                   bool isolated) {
  // A single table takes its nullable and isolated flags from the joins above it.
  if (!ref.IsJoin()) {
    const int t = FContext.FindTable(ref.AliasOrName());
    auto node = std::make_unique<TQueryRelationNode>(*this, t);
    FNullable[static_cast<std::size_t>(t)] = nullable;
    FIsolated[static_cast<std::size_t>(t)] = isolated;
    FNodes.push_back(node.get());
    return node;
  }
  TTdbJoinType type = ref.FJoinType;
  TTdbSqlTableReference* first = ref.FLeft.get();
  TTdbSqlTableReference* second = ref.FRight.get();
  // RIGHT joins become LEFT joins with their sides swapped, so only the left-outer form is built;
  // inner and cross joins put the heavier side first.
  if (type == TTdbJoinType::tjtRightOuterJoin) {
    std::swap(first, second);
    type = TTdbJoinType::tjtLeftOuterJoin;
  } else if (type == TTdbJoinType::tjtInnerJoin || type == TTdbJoinType::tjtCrossJoin) {
    if (RefWeight(*first) < RefWeight(*second)) std::swap(first, second);
  }
  const bool full = type == TTdbJoinType::tjtFullOuterJoin;
  // Under a FULL OUTER join both sides may be empty and the right side is isolated; under a LEFT
  // join only the right side may be empty.
  auto left = BuildNode(*first, nullable || full, isolated);
  auto right = BuildNode(*second, nullable || full || type == TTdbJoinType::tjtLeftOuterJoin, isolated || full);
  auto node = std::make_unique<TQueryJoinNode>(type, std::move(left), std::move(right), *this);
  // Joins with an ON condition are remembered for PlaceFactors.
  if (ref.FOnCondition) FJoins.emplace_back(node.get(), &ref);
  return node;
}

void TTdbQueryExecutionPlan::ChooseIndex(TQueryRelationNode& node) {
  TTdbQueryTable& t = FContext.Table(static_cast<std::size_t>(node.Table));
  const auto& columns = t.Relation->GetDefs().ColumnDefs;
  // The best rating per column, highest first.
  std::vector<TTdbFieldRating> best;
  for (const TTdbFieldRating& r : FRatings[static_cast<std::size_t>(node.Table)].Fields) {
    auto it = std::find_if(best.begin(), best.end(), [&](const TTdbFieldRating& b) { return b.ColumnNo == r.ColumnNo; });
    if (it == best.end())
      best.push_back(r);
    else if (r.Rating > it->Rating)
      *it = r;
  }
  std::stable_sort(best.begin(), best.end(), [](const auto& a, const auto& b) { return a.Rating > b.Rating; });
  auto ratingOf = [&](int column) -> const TTdbFieldRating* {
    for (const TTdbFieldRating& r : best)
      if (r.ColumnNo == column) return &r;
    return nullptr;
  };
  // A key scores 100 per rating point on its first part, halving for each later part, and stops at
  // the first unrated part. A descending later part under an ascending first part scores 0. E.g.
  // ratings 4 and 2 on a two-part key give 400 + 100 = 500.
  auto score = [&](const TTdbIndexSpec& key) {
    int total = 0, weight = 100;
    for (std::size_t i = 0; i < key.Parts.size(); ++i) {
      // Index parts number columns from 1, ratings from 0.
      const TTdbFieldRating* r = ratingOf(key.Parts[i].ColumnNo - 1);
      if (r == nullptr) break;
      if (i > 0 && key.Parts[i].Descending && !key.Parts[0].Descending) return 0;
      total += weight * r->Rating;
      weight /= 2;
    }
    return total;
  };
  TTdbIndexSpec wanted;
  for (const TTdbFieldRating& r : best) {
    // The wanted key takes at most the two best-rated indexable columns.
    if (wanted.Parts.size() == 2) break;
    if (Indexable(*columns[static_cast<std::size_t>(r.ColumnNo)])) wanted.Parts.push_back({r.ColumnNo + 1, 0, false});
  }
  // An existing index must score above half of the wanted key's score. With no usable rating the
  // threshold is 0, and the table is read by record number.
  const int threshold = score(wanted) / 2;
  TTdbAccessor& a = *t.Accessor;
  if (threshold < 1) {
    a.SetRecordNoAccess();
    return;
  }
  int chosen = -1, chosenScore = threshold;
  for (int i = 0; i < t.Relation->GetIndexCount(); ++i) {
    const int s = score(t.Relation->GetIndex(i).Spec());
    // The comparison is strictly greater, so among equal scores the lowest index number wins.
    if (s > chosenScore) {
      chosen = i;
      chosenScore = s;
    }
  }
  if (chosen < 0 && FOptions.AutoCreateIndexes) {
    const int before = t.Relation->GetIndexCount();
    TTdbIndexChoice c;
    try {
      // FindIndex with tifoCreate may add an index to the base table; any engine failure there is
      // reported as error 52.
      c = FCatalog.FindIndex(t.BaseRltnIdx, wanted, tifoCreate | tifoNoReverse);
    } catch (const ETdbEngine&) {
      throw ETdbEngine(52, {Arg("Could not create index.")});
    }
    chosen = c.IndexNo;
    // A grown index count is how a newly created index is detected.
    FMadeTemporaryIndex = FMadeTemporaryIndex || t.Relation->GetIndexCount() > before;
  }
  if (chosen < 0) {
    a.SetRecordNoAccess();
    return;
  }
  node.IndexNo = chosen;
  a.SetIndex(chosen);
  const TTdbTableIndex& index = t.Relation->GetIndex(chosen);
  const TTdbEvalScope scope{&FContext, FParameters};
  // Only while every level before it is a point does a point level's range hold just the
  // records equal to its value (after a range level, the later levels bound the range's
  // ends only).
  bool pointsSoFar = true;
  for (const TTdbIndexPart& part : index.Spec().Parts) {
    const TTdbFieldRating* r = ratingOf(part.ColumnNo - 1);
    if (r == nullptr) break;
    TQueryRelationNode::TLevel level;
    level.Column = columns[static_cast<std::size_t>(part.ColumnNo - 1)].get();
    level.Descending = part.Descending;
    // Lower and Upper point at the same expression only for an equality rating.
    if (r->Lower != nullptr && r->Lower == r->Upper) {
      // An equality: one value bounds both sides.
      level.Lower = BindExpression(*r->Lower, scope);
      level.Point = true;
      if (pointsSoFar && r->Equality != nullptr && RangeDecidesEquality(*level.Column, level.Lower->ResultType()))
        ImplyByRange(node, *r->Equality);
    } else {
      if (r->Lower != nullptr) level.Lower = BindExpression(*r->Lower, scope);
      if (r->Upper != nullptr) level.Upper = BindExpression(*r->Upper, scope);
    }
    pointsSoFar = pointsSoFar && level.Point;
    node.Levels.push_back(std::move(level));
  }
}

// Whether an index range on a column of an integer type with a null byte, bounded by a
// whole number, holds exactly the records whose column equals that number: the number
// either goes into the column unchanged or does not fit (the range is then left open),
// and NULL is a value of its own in the index that no number equals.
bool TTdbQueryExecutionPlan::RangeDecidesEquality(const TTdbColumnDef& column, const TTdbDataType& bound) {
  return dynamic_cast<const TTdbIntegerType*>(column.DataType) != nullptr && column.DataType->GetHasNullByte() &&
         dynamic_cast<const TTdbIntegerType*>(&bound) != nullptr;
}

// An equality placed as the node's filter that its point range decides: the node tests
// it only while the range is open.
void TTdbQueryExecutionPlan::ImplyByRange(TQueryRelationNode& node, const TTdbBooleanFactor& equality) {
  for (const auto& [factor, bound] : FPlacedFactors) {
    if (factor != &equality) continue;
    // Only a factor placed at this very node moves; its bound condition goes to RangeFilters.
    auto it = std::find(node.Filters.begin(), node.Filters.end(), bound);
    if (it == node.Filters.end()) continue;
    node.Filters.erase(it);
    node.RangeFilters.push_back(bound);
  }
}

void TTdbQueryExecutionPlan::PlaceFactors(TTdbSearchCondition* condition, TQueryJoinNode* join) {
  if (condition == nullptr) return;
  const TTdbEvalScope scope{&FContext, FParameters, FOptions.SubQueries};
  // The units: the factors of the AND-chain, or the whole condition under an OR.
  std::vector<std::pair<TTdbBooleanFactor*, TTdbSearchCondition*>> units;
  // Nested unnegated conditions are flattened into the same AND chain through an explicit stack; a
  // subquery comparison stays one unit.
  std::vector<TTdbSearchCondition*> pending{condition};
  while (!pending.empty()) {
    TTdbSearchCondition* c = pending.back();
    pending.pop_back();
    // A condition that contains an OR is one unit, bound and placed whole.
    if (c->FNext) {
      units.emplace_back(nullptr, c);
      continue;
    }
    for (TTdbBooleanTerm* t = c->FTerm.get(); t != nullptr; t = t->FNext.get()) {
      TTdbBooleanFactor& f = *t->FFactor;
      if (f.FCondition && !f.IsNegated() && dynamic_cast<TTdbSqlSubQueryComparison*>(&f) == nullptr)
        pending.push_back(f.FCondition.get());
      else
        units.emplace_back(&f, nullptr);
    }
  }
  // Masks of all the join's tables and of its right side; these are used only for ON factors.
  const std::uint64_t joinTables = join != nullptr ? [&] {
    std::uint64_t m = 0;
    for (int t : join->Tables) m |= Bit(t);
    return m;
  }() : 0;
  const std::uint64_t rightTables = join != nullptr ? [&] {
    std::uint64_t m = 0;
    for (int t : join->Right->Tables) m |= Bit(t);
    return m;
  }() : 0;
  for (auto& [factor, whole] : units) {
    const std::uint64_t tables = factor != nullptr ? TablesOf(*factor) : TablesOf(*whole);
    std::unique_ptr<TTdbBoundCondition> bound =
        factor != nullptr ? BindLoneFactor(*factor, scope) : BindCondition(*whole, scope);
    TTdbBoundCondition* raw = bound.get();
    // The table read last among those the factor reads.
    int last = -1;
    bool readsNullable = false;
    bool all = tables == kAllTables;
    // last is the highest reading position among the tables the factor reads. E.g. if it reads
    // tables at positions 0 and 2, it is placed at position 2, where both records are current.
    for (std::size_t t = 0; t < FOrder.size() && !all; ++t)
      if (tables & Bit(static_cast<int>(t))) {
        last = std::max(last, FPosition[t]);
        readsNullable = readsNullable || FNullable[t];
      }
    if (all) last = static_cast<int>(FOrder.size()) - 1;
    // A factor that reads no table, such as a constant comparison, goes to the first table read.
    if (last < 0) last = 0;
    TQueryRelationNode* at = FRelationNodes[static_cast<std::size_t>(last)];
    const std::uint64_t atBit = Bit(at->Table);
    if (join == nullptr) {
      // A WHERE factor that reads a table on the empty side of an outer join, or reads everything,
      // is tested only on whole rows, after the joins have supplied their NULL records.
      if (readsNullable || all)
        FFinalFilters.push_back(std::move(bound));
      else {
        at->Filters.push_back(raw);
        if (factor != nullptr) FPlacedFactors.emplace_back(factor, raw);
        // FOwnedFilters owns the bound condition; nodes keep raw pointers to it.
        FOwnedFilters.push_back(std::move(bound));
      }
      continue;
    }
    // An ON factor: inside the join's tables it may go to the table read last, unless
    // that table is on the kept side of an outer join (the pair test decides then).
    const bool inner = join->Type == TTdbJoinType::tjtInnerJoin || join->Type == TTdbJoinType::tjtCrossJoin;
    const bool pushable = !all && (tables & ~joinTables) == 0 && (joinTables & atBit) != 0 &&
                          join->Type != TTdbJoinType::tjtFullOuterJoin && (inner || (rightTables & atBit) != 0);
    if (pushable) {
      at->Filters.push_back(raw);
      if (factor != nullptr) FPlacedFactors.emplace_back(factor, raw);
    } else
      join->OnFilters.push_back(raw);
    FOwnedFilters.push_back(std::move(bound));
  }
}

void TTdbQueryExecutionPlan::Reset() {
  // Reset restarts the count of rows read and the whole tree.
  FRowsRead = 0;
  FRoot->Reset();
}

bool TTdbQueryExecutionPlan::Next() {
  // Rows that fail a final filter are skipped; Next returns false only once the tree has no more
  // rows.
  while (FRoot->Next()) {
    bool pass = true;
    for (auto& f : FFinalFilters)
      if (!f->Holds()) {
        pass = false;
        break;
      }
    if (pass) return true;
  }
  return false;
}

int TTdbQueryExecutionPlan::IndexOf(int table) const {
  for (TQueryRelationNode* r : FNodes)
    if (r->Table == table) return r->IndexNo;
  // -1 when no node holds the table.
  return -1;
}

}  // namespace tdb
