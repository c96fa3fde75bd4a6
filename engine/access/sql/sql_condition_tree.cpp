/*
 * Prints and walks search-condition syntax trees: OR chains of AND chains of factors. Each node
 * prints itself recursively through GetSqlText and hands its children to depth-first traversal
 * through VisitChildren. A missing child prints as empty text instead of failing. Subquery
 * comparisons and full-text predicates replace the factor's printing, and IN lists print their
 * items separated by commas.
 */
#include "engine/access/sql/sql_condition_tree.h"

#include "engine/access/sql/sql_print.h"
#include "engine/access/sql/sql_text.h"
#include "engine/access/sql/sql_tree.h"

namespace tdb {

TTdbSearchCondition::TTdbSearchCondition() = default;
TTdbSearchCondition::~TTdbSearchCondition() = default;

// The chain a OR b OR c is held as linked nodes and printed left to right with no added
// parentheses; a nested condition prints its own parentheses through its factor.
std::u16string TTdbSearchCondition::GetSqlText() const {
  std::u16string out = FTerm ? FTerm->GetSqlText() : u"";
  if (FNext) out += u" OR " + FNext->GetSqlText();
  return out;
}

// Visit order matches print order: the term first, then the rest of the chain.
void TTdbSearchCondition::VisitChildren(const TTdbSqlNodeVisitor& visit) {
  Visit(FTerm, visit);
  Visit(FNext, visit);
}

TTdbBooleanTerm::TTdbBooleanTerm() = default;
TTdbBooleanTerm::~TTdbBooleanTerm() = default;

std::u16string TTdbBooleanTerm::GetSqlText() const {
  std::u16string out = FFactor ? FFactor->GetSqlText() : u"";
  if (FNext) out += u" AND " + FNext->GetSqlText();
  return out;
}

void TTdbBooleanTerm::VisitChildren(const TTdbSqlNodeVisitor& visit) {
  Visit(FFactor, visit);
  Visit(FNext, visit);
}

TTdbBooleanFactor::TTdbBooleanFactor() = default;
TTdbBooleanFactor::~TTdbBooleanFactor() = default;

std::u16string TTdbBooleanFactor::PredicateNotText() const {
  return FPredicateNot ? u" NOT" : u"";
}

// A nested condition prints as "(…)" or "NOT (…)" and ignores the predicate fields. IS NULL, IS
// NOT NULL, BETWEEN and IN have their own layouts, and every other operator prints as left,
// operator, right; for example FNot and FPredicateNot with LIKE print "NOT a NOT LIKE b".
std::u16string TTdbBooleanFactor::GetSqlText() const {
  using O = TTdbComparisonOperator;
  std::u16string out = FNot ? u"NOT " : u"";
  if (FCondition) return out + u"(" + FCondition->GetSqlText() + u")";
  const std::u16string left = FLeft ? FLeft->GetSqlText() : u"";
  auto right = [](const std::unique_ptr<TTdbExpression>& e) {
    return e ? e->GetSqlText() : std::u16string();
  };
  switch (FOperator) {
    case O::tcoIsNull:
      return out + left + PredicateNotText() + u" IS NULL";
    case O::tcoIsNotNull:
      return out + left + PredicateNotText() + u" IS NOT NULL";
    case O::tcoBetween:
      return out + left + PredicateNotText() + u" BETWEEN " + right(FRight) + u" AND " +
             right(FRight2);
    case O::tcoIn:
      return out + left + PredicateNotText() + u" IN (" +
             (FValueSet ? FValueSet->GetSqlText() : u"") + u")";
    default:
      break;
  }
  out += left + PredicateNotText() + u" " + Utf8ToWide(FindComparisonString(FOperator)) +
         u" " + right(FRight);
  // The escape character is printed as a quoted one-character string, and only when FHasEscape is
  // set.
  if (FHasEscape) out += u" ESCAPE " + QuoteSqlString(std::u16string(1, FLikeEscapeChar));
  return out;
}

void TTdbBooleanFactor::VisitChildren(const TTdbSqlNodeVisitor& visit) {
  Visit(FCondition, visit);
  Visit(FLeft, visit);
  Visit(FRight, visit);
  Visit(FRight2, visit);
  Visit(FValueSet, visit);
}

TTdbSqlSubQueryComparison::TTdbSqlSubQueryComparison() = default;
TTdbSqlSubQueryComparison::~TTdbSqlSubQueryComparison() = default;

// EXISTS prints only "EXISTS (query)" and ignores the left side and the quantifier. Any other
// operator prints the left side, the optional NOT, the operator, the quantifier and then the
// parenthesized subquery, as in "a = ANY (…)".
std::u16string TTdbSqlSubQueryComparison::GetSqlText() const {
  std::u16string out = FNot ? u"NOT " : u"";
  std::u16string query = u"(";
  if (FSubQuery) query += FSubQuery->GetSqlText();
  query += u")";
  if (FOperator == TTdbComparisonOperator::tcoExists) return out + u"EXISTS " + query;
  out += (FLeft ? FLeft->GetSqlText() : u"") + PredicateNotText() + u" " +
         Utf8ToWide(FindComparisonString(FOperator)) + u" ";
  switch (FQuantifier) {
    case TTdbSubQueryQuantifier::sqqAll: out += u"ALL "; break;
    case TTdbSubQueryQuantifier::sqqAny: out += u"ANY "; break;
    case TTdbSubQueryQuantifier::sqqSome: out += u"SOME "; break;
    case TTdbSubQueryQuantifier::sqqNone: break;
  }
  return out + query;
}

// The base visit covers the nested condition, the left side, both right sides and the value set,
// so the subquery is visited last.
void TTdbSqlSubQueryComparison::VisitChildren(const TTdbSqlNodeVisitor& visit) {
  TTdbBooleanFactor::VisitChildren(visit);
  Visit(FSubQuery, visit);
}

// Printed in function form, so the operator and FPredicateNot are not written; only the leading
// NOT is.
std::u16string TTdbSqlFulltextPredicate::GetSqlText() const {
  return std::u16string(FNot ? u"NOT " : u"") + u"CONTAINS (" +
         (FLeft ? FLeft->GetSqlText() : u"") + u", " + (FRight ? FRight->GetSqlText() : u"") +
         u")";
}

TTdbSqlValueSet::TTdbSqlValueSet() = default;
TTdbSqlValueSet::~TTdbSqlValueSet() = default;

// An empty list prints as empty text, which the IN factor then writes as "IN ()".
std::u16string TTdbSqlValueSet::GetSqlText() const {
  std::u16string out;
  for (size_t i = 0; i < FItems.size(); ++i) {
    if (i) out += u", ";
    out += FItems[i]->GetSqlText();
  }
  return out;
}

void TTdbSqlValueSet::VisitChildren(const TTdbSqlNodeVisitor& visit) {
  for (auto& e : FItems) Visit(e, visit);
}

}  // namespace tdb
