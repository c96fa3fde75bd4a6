/*
 * Evaluates subquery predicates for conditions: BindSubQuery prepares each subquery once and hands
 * back a closure that the condition calls for a truth value. The items own the prepared queries
 * and cache their rows. Reset marks the cache stale for a new execution, and Test reruns a query
 * when its cache is stale or it is correlated. Test then compares the left value with the cached
 * first-column values under SQL's three-valued logic.
 */
#include "engine/access/query/subqueries.h"

#include "engine/access/query/query_command.h"
#include "engine/access/query/result_set.h"
#include "engine/storage/types/data_value.h"
#include "engine/access/sql/sql_condition_tree.h"
#include "engine/storage/errors/exceptions.h"

namespace tdb {

struct TTdbSubQueries::TItem {
  const TTdbSqlSubQueryComparison* Predicate = nullptr;
  std::unique_ptr<TTdbQuery> Query;
  bool Correlated = false;
  bool Computed = false;
  std::vector<TTdbDataValue> Values;  // the first column of each row
  std::int32_t RowCount = 0;
};

// The outer column source goes into the env each subquery is prepared with, so a subquery that
// reads outer columns is found to be correlated.
TTdbSubQueries::TTdbSubQueries(const TTdbCommandEnv& env, const TTdbColumnSource* outer) : FEnv(env) {
  FEnv.Outer = outer;
}

TTdbSubQueries::~TTdbSubQueries() = default;

std::function<TTdbTruth()> TTdbSubQueries::BindSubQuery(const TTdbSqlSubQueryComparison& predicate,
                                                        std::function<const TTdbDataValue&()> left) {
  auto item = std::make_unique<TItem>();
  item->Predicate = &predicate;
  item->Query = std::make_unique<TTdbQuery>(FEnv, *predicate.FSubQuery);
  item->Query->Prepare();
  item->Correlated = item->Query->ReadsOuterColumns();
  TTdbResultSet& r = *item->Query->Result();
  const bool exists = predicate.FOperator == TTdbComparisonOperator::tcoExists;
  if (!exists && (r.Columns().size() != 1 || !left)) throw ETdbEngine(57);
  // The item lives behind a unique_ptr, so the raw pointer the closure keeps stays valid while the
  // vector grows. The closure also keeps this, so it must not outlive the object.
  TItem* raw = item.get();
  FItems.push_back(std::move(item));
  return [this, raw, left = std::move(left)]() { return Test(*raw, left); };
}

void TTdbSubQueries::Reset() {
  for (auto& i : FItems) i->Computed = false;
}

// Only the read list is passed on; whatever the subqueries report as written is dropped.
void TTdbSubQueries::GetTouchedRelations(std::vector<int>& read) {
  std::vector<int> written;
  for (auto& i : FItems) i->Query->GetTouchedRelations(read, written);
}

TTdbTruth TTdbSubQueries::Test(TItem& item, const std::function<const TTdbDataValue&()>& left) {
  if (!item.Computed || item.Correlated) {
    item.Query->Execute();
    TTdbResultSet& r = *item.Query->Result();
    item.RowCount = r.RowCount();
    item.Values.clear();
    if (item.Predicate->FOperator != TTdbComparisonOperator::tcoExists) {
      const TTdbColumnDef& c = *r.Columns()[0];
      // One buffer serves every row; rows are numbered from 1.
      std::vector<std::uint8_t> rec(static_cast<std::size_t>(r.GetRecordSize()));
      for (std::int32_t n = 1; n <= item.RowCount; ++n) {
        r.ReadRecord(n, rec.data());
        TTdbDataValue ref;
        ref.SetReference(c.DataType, c.Field(rec.data()));
        item.Values.push_back(ref);  // a copy holds its own bytes
      }
    }
    item.Computed = true;
  }
  const TTdbSqlSubQueryComparison& p = *item.Predicate;
  // EXISTS needs only the row count, so it is never Unknown.
  if (p.FOperator == TTdbComparisonOperator::tcoExists) return item.RowCount > 0 ? TTdbTruth::True : TTdbTruth::False;
  const TTdbDataValue& v = left();
  // One comparison's truth: CompareTo gives 0 for NULL, 1 smaller, 2 equal, 3 greater.
  auto compare = [&](const TTdbDataValue& row) {
    if (!v.Type().CanCompareTo(row.Type()))
      throw ETdbEngine(44, {Arg(v.Type().GetSqlName() + "->" + row.Type().GetSqlName())});
    // For example, left 5 against a row of 7 gives 1: tcoLess and tcoLessOrEqual are then True,
    // and tcoGreaterOrEqual is False.
    const int c = v.CompareTo(row);
    if (c == 0) return TTdbTruth::Unknown;
    bool r = false;
    switch (p.FOperator) {
      case TTdbComparisonOperator::tcoIn:
      case TTdbComparisonOperator::tcoEqual: r = c == 2; break;
      case TTdbComparisonOperator::tcoUnequal: r = c != 2; break;
      case TTdbComparisonOperator::tcoLess: r = c == 1; break;
      case TTdbComparisonOperator::tcoLessOrEqual: r = c != 3; break;
      case TTdbComparisonOperator::tcoGreater: r = c == 3; break;
      case TTdbComparisonOperator::tcoGreaterOrEqual: r = c != 1; break;
      default: throw ETdbEngine(7, {Arg(std::string("subquery comparison"))});
    }
    return r ? TTdbTruth::True : TTdbTruth::False;
  };
  const bool all = p.FQuantifier == TTdbSubQueryQuantifier::sqqAll;
  if (p.FQuantifier == TTdbSubQueryQuantifier::sqqNone && p.FOperator != TTdbComparisonOperator::tcoIn) {
    if (item.Values.size() > 1) throw ETdbEngine(7, {Arg(std::string("the subquery gives more than one row"))});
    return item.Values.empty() ? TTdbTruth::Unknown : compare(item.Values[0]);
  }
  // IN, ANY and SOME look for a True; ALL for a False.
  bool unknown = false;
  // For example, 5 > ALL over the rows 3 and NULL: 3 gives True and NULL gives Unknown. No False
  // is found, so the result is Unknown.
  for (const TTdbDataValue& row : item.Values) {
    const TTdbTruth t = compare(row);
    if (t == TTdbTruth::Unknown) unknown = true;
    if (all && t == TTdbTruth::False) return TTdbTruth::False;
    if (!all && t == TTdbTruth::True) return TTdbTruth::True;
  }
  if (unknown) return TTdbTruth::Unknown;
  return all ? TTdbTruth::True : TTdbTruth::False;
}

}  // namespace tdb
