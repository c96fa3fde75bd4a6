#pragma once
// TTdbSubQueries: the subquery predicates of one statement's conditions — IN ( query ),
// EXISTS ( query ) and comparisons with ALL, ANY or SOME over a query. Each subquery is
// a query command of its own whose tables may be qualified from the outer query's
// tables (an outer reference makes it correlated).
//
// An uncorrelated subquery runs once per execution of the outer statement; a correlated
// one runs again for each row it is tested on. Truth follows SQL: IN is True when a row
// equals, else Unknown when a row or the left side is NULL, else False; ANY/SOME is
// True when some comparison is, ALL False when some comparison is; over no rows ALL is
// True and ANY False. A comparison without quantifier needs at most one row (engine
// error 7 otherwise; no row is Unknown).
#include <memory>
#include <vector>

#include "engine/access/eval/evaluator.h"
#include "engine/access/query/command.h"

namespace tdb {

class TTdbColumnSource;

class TTdbSubQueries final : public TTdbSubQueryBinder {
 public:
  // outer: the columns of the query the predicates stand in.
  TTdbSubQueries(const TTdbCommandEnv& env, const TTdbColumnSource* outer);
  ~TTdbSubQueries() override;

  std::function<TTdbTruth()> BindSubQuery(const TTdbSqlSubQueryComparison& predicate,
                                          std::function<const TTdbDataValue&()> left) override;
  // A new execution: uncorrelated results are computed again on first use.
  void Reset();
  void GetTouchedRelations(std::vector<int>& read);
  bool Empty() const { return FItems.empty(); }

 private:
  struct TItem;
  TTdbTruth Test(TItem& item, const std::function<const TTdbDataValue&()>& left);
  TTdbCommandEnv FEnv;
  std::vector<std::unique_ptr<TItem>> FItems;
};

}  // namespace tdb
