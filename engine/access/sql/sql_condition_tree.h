#pragma once
// Syntax-tree nodes of search conditions: OR chains, AND chains and their factors
// (predicates, nested conditions, subquery comparisons, full-text predicates).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/access/sql/sql_comparison.h"
#include "engine/access/sql/sql_node.h"

namespace tdb {

class TTdbExpression;
class TTdbBooleanTerm;
class TTdbBooleanFactor;
class TTdbSqlQuery;
class TTdbSqlValueSet;

// boolean-term [OR condition]
class TTdbSearchCondition : public TTdbSqlNode {
 public:
  TTdbSearchCondition();
  ~TTdbSearchCondition() override;
  std::u16string GetSqlText() const override;

  std::unique_ptr<TTdbBooleanTerm> FTerm;
  std::unique_ptr<TTdbSearchCondition> FNext;

 protected:
  void VisitChildren(const TTdbSqlNodeVisitor& visit) override;
};

// boolean-factor [AND boolean-term]
class TTdbBooleanTerm : public TTdbSqlNode {
 public:
  TTdbBooleanTerm();
  ~TTdbBooleanTerm() override;
  std::u16string GetSqlText() const override;

  std::unique_ptr<TTdbBooleanFactor> FFactor;
  std::unique_ptr<TTdbBooleanTerm> FNext;

 protected:
  void VisitChildren(const TTdbSqlNodeVisitor& visit) override;
};

// [NOT] ( "(" condition ")" | predicate ). A predicate is a left expression, an optional
// NOT after it, and the comparison with its right side(s). Either NOT negates; both
// cancel.
class TTdbBooleanFactor : public TTdbSqlNode {
 public:
  TTdbBooleanFactor();
  ~TTdbBooleanFactor() override;
  std::u16string GetSqlText() const override;
  bool IsNegated() const { return FNot != FPredicateNot; }

  bool FNot = false;           // NOT before the factor
  bool FPredicateNot = false;  // NOT after the left expression
  TTdbComparisonOperator FOperator = TTdbComparisonOperator::tcoNone;
  std::unique_ptr<TTdbExpression> FLeft;
  std::unique_ptr<TTdbExpression> FRight;
  std::unique_ptr<TTdbExpression> FRight2;  // upper bound of BETWEEN
  std::unique_ptr<TTdbSqlValueSet> FValueSet;  // IN list
  bool FHasEscape = false;
  char16_t FLikeEscapeChar = 0;
  std::unique_ptr<TTdbSearchCondition> FCondition;  // "(" condition ")"

 protected:
  void VisitChildren(const TTdbSqlNodeVisitor& visit) override;
  std::u16string PredicateNotText() const;
};

enum class TTdbSubQueryQuantifier : std::uint8_t { sqqNone, sqqAll, sqqAny, sqqSome };

// A comparison with ALL, ANY or SOME against a subquery, IN ( query ), or EXISTS ( query ).
class TTdbSqlSubQueryComparison : public TTdbBooleanFactor {
 public:
  TTdbSqlSubQueryComparison();
  ~TTdbSqlSubQueryComparison() override;
  std::u16string GetSqlText() const override;

  TTdbSubQueryQuantifier FQuantifier = TTdbSubQueryQuantifier::sqqNone;
  std::unique_ptr<TTdbSqlQuery> FSubQuery;

 protected:
  void VisitChildren(const TTdbSqlNodeVisitor& visit) override;
};

// CONTAINS ( column , search expression ) over a full-text index.
class TTdbSqlFulltextPredicate : public TTdbBooleanFactor {
 public:
  std::u16string GetSqlText() const override;
};

// The expressions of an IN list.
class TTdbSqlValueSet : public TTdbSqlNode {
 public:
  TTdbSqlValueSet();
  ~TTdbSqlValueSet() override;
  std::u16string GetSqlText() const override;

  std::vector<std::unique_ptr<TTdbExpression>> FItems;

 protected:
  void VisitChildren(const TTdbSqlNodeVisitor& visit) override;
};

}  // namespace tdb
