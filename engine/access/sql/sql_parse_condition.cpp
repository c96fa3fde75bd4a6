// Search conditions: OR and AND chains, NOT, bracketed conditions and predicates.
#include "engine/access/sql/sql_parser.h"

#include "engine/access/errors/access_exceptions.h"

namespace tdb {

using T = TSqlTokenType;
using O = TTdbComparisonOperator;

// Reads an OR chain by right recursion: a OR b OR c becomes a node holding a, with FNext holding b
// OR c.
std::unique_ptr<TTdbSearchCondition> TSqlParser::ReadCondition() {
  TDepthGuard depth(*this);
  auto condition = std::make_unique<TTdbSearchCondition>();
  condition->FTerm = ReadBooleanTerm();
  if (Is(T::sqltOr)) {
    Next();
    condition->FNext = ReadCondition();
  }
  return condition;
}

// Same shape as ReadCondition, but for AND, which binds tighter. In a OR b AND c, the part b AND c
// is read as one term inside the second OR item.
std::unique_ptr<TTdbBooleanTerm> TSqlParser::ReadBooleanTerm() {
  TDepthGuard depth(*this);
  auto term = std::make_unique<TTdbBooleanTerm>();
  term->FFactor = ReadBooleanFactor();
  if (Is(T::sqltAnd)) {
    Next();
    term->FNext = ReadBooleanTerm();
  }
  return term;
}

// Used wherever the grammar needs a query in brackets: EXISTS, quantified comparisons,
// single-value comparisons and UPDATE assignments.
std::unique_ptr<TTdbSqlQuery> TSqlParser::ReadParenthesizedQuery() {
  Expect(T::sqltLeftParenthesis);
  auto query = ReadQuery();
  Expect(T::sqltRightParenthesis);
  return query;
}

// Reads an optional leading NOT, then a bracketed condition, EXISTS, CONTAINS or a predicate. The
// NOT is stored on whichever node results.
std::unique_ptr<TTdbBooleanFactor> TSqlParser::ReadBooleanFactor() {
  TDepthGuard depth(*this);
  bool leadingNot = false;
  if (Is(T::sqltNot)) {
    leadingNot = true;
    Next();
  }
  if (Is(T::sqltLeftParenthesis)) {
    // First try a bracketed condition; if that fails, read a predicate whose left
    // expression starts with the bracket.
    const std::size_t start = FTok.Token().Start;
    // A bracket position that has already failed once as a condition is not tried again. When it
    // is reached again after backtracking, it is read straight as a predicate.
    if (!FFailedConditionBrackets.count(start)) {
      // Saved so that a bracket holding an expression, as in (a + 1) > 2, can be read again.
      // Inside, a + 1 is followed by ")" and not an operator, the attempt throws, and the scan
      // goes back to the "(".
      const TSqlScanState saved = FTok.Save();
      try {
        Next();
        auto factor = std::make_unique<TTdbBooleanFactor>();
        factor->FNot = leadingNot;
        factor->FCondition = ReadCondition();
        Expect(T::sqltRightParenthesis);
        return factor;
      } catch (const ESqlParser& e) {
        if (e.ErrorCode() == 60) throw;  // too deep or too long: a retry cannot help
        FFailedConditionBrackets.insert(start);
        // Rewinds to the "(" so that ReadPredicate sees the whole bracketed expression as its left
        // side.
        FTok.Restore(saved);
      }
    }
    return ReadPredicate(leadingNot);
  }
  // EXISTS reads no left expression, only a query in brackets.
  if (Is(T::sqltExists)) {
    Next();
    auto factor = std::make_unique<TTdbSqlSubQueryComparison>();
    factor->FNot = leadingNot;
    factor->FOperator = O::tcoExists;
    factor->FSubQuery = ReadParenthesizedQuery();
    return factor;
  }
  // The full-text form CONTAINS ( left , right ): both arguments are general expressions, and the
  // comma and both brackets are required.
  if (Is(T::sqltContains)) {
    Next();
    auto factor = std::make_unique<TTdbSqlFulltextPredicate>();
    factor->FNot = leadingNot;
    factor->FOperator = O::tcoContains;
    Expect(T::sqltLeftParenthesis);
    factor->FLeft = ReadExpression();
    Expect(T::sqltComma);
    factor->FRight = ReadExpression();
    Expect(T::sqltRightParenthesis);
    return factor;
  }
  return ReadPredicate(leadingNot);
}

// Reads the left expression, an optional NOT after it, then the operator, and builds the node type
// that operator needs. NOT a IN (...) sets FNot, while a NOT IN (...) sets FPredicateNot.
std::unique_ptr<TTdbBooleanFactor> TSqlParser::ReadPredicate(bool leadingNot) {
  auto left = ReadExpression();
  bool predicateNot = false;
  if (Is(T::sqltNot)) {
    predicateNot = true;
    Next();
  }
  // Fills the fields that every predicate node shares. It moves left out, so each path calls it
  // once.
  auto make = [&](auto factor) {
    factor->FNot = leadingNot;
    factor->FPredicateNot = predicateNot;
    factor->FLeft = std::move(left);
    return factor;
  };
  O op = O::tcoNone;
  switch (FTok.TokenType()) {
    case T::sqltBetween: {
      Next();
      auto factor = make(std::make_unique<TTdbBooleanFactor>());
      factor->FOperator = O::tcoBetween;
      factor->FRight = ReadExpression();
      Expect(T::sqltAnd);
      factor->FRight2 = ReadExpression();
      return factor;
    }
    case T::sqltIn: {
      Next();
      Expect(T::sqltLeftParenthesis);
      // IN (SELECT ...) and IN (TABLE ...) are subqueries. Any other first token starts a list of
      // one or more expressions.
      if (Is(T::sqltSelect) || Is(T::sqltTable)) {
        auto factor = make(std::make_unique<TTdbSqlSubQueryComparison>());
        factor->FOperator = O::tcoIn;
        factor->FSubQuery = ReadQuery();
        Expect(T::sqltRightParenthesis);
        return factor;
      }
      auto factor = make(std::make_unique<TTdbBooleanFactor>());
      factor->FOperator = O::tcoIn;
      factor->FValueSet = std::make_unique<TTdbSqlValueSet>();
      factor->FValueSet->FItems.push_back(ReadExpression());
      while (Is(T::sqltComma)) {
        Next();
        factor->FValueSet->FItems.push_back(ReadExpression());
      }
      Expect(T::sqltRightParenthesis);
      return factor;
    }
    case T::sqltIs: {
      Next();
      auto factor = make(std::make_unique<TTdbBooleanFactor>());
      factor->FOperator = O::tcoIsNull;
      // IS NOT NULL is stored as its own operator, not through FPredicateNot. A NOT before IS, as
      // in a NOT IS NULL, still sets FPredicateNot.
      if (Is(T::sqltNot)) {
        factor->FOperator = O::tcoIsNotNull;
        Next();
      }
      Expect(T::sqltNull);
      return factor;
    }
    case T::sqltEqual: op = O::tcoEqual; break;
    case T::sqltNotEqual: op = O::tcoUnequal; break;
    case T::sqltLess: op = O::tcoLess; break;
    case T::sqltEqualOrLess: op = O::tcoLessOrEqual; break;
    case T::sqltGreater: op = O::tcoGreater; break;
    case T::sqltEqualOrGreater: op = O::tcoGreaterOrEqual; break;
    case T::sqltLike: op = O::tcoLike; break;
    case T::sqltHas: op = O::tcoHas; break;
    // Any other token after the left expression is reported as if "=" had been expected.
    default: Unexpected(T::sqltEqual);
  }
  // Consumes the comparison operator. What follows decides between a quantified subquery, a
  // single-value subquery and a plain expression.
  Next();
  // A quantifier before the bracket, as in a > ALL (SELECT ...). The query is then required.
  if (Is(T::sqltAll) || Is(T::sqltAny) || Is(T::sqltSome)) {
    auto factor = make(std::make_unique<TTdbSqlSubQueryComparison>());
    factor->FOperator = op;
    factor->FQuantifier = Is(T::sqltAll)   ? TTdbSubQueryQuantifier::sqqAll
                          : Is(T::sqltAny) ? TTdbSubQueryQuantifier::sqqAny
                                           : TTdbSubQueryQuantifier::sqqSome;
    Next();
    factor->FSubQuery = ReadParenthesizedQuery();
    return factor;
  }
  // LIKE and HAS never compare against a query, so for them a "(" starts an ordinary expression.
  if (op != O::tcoLike && op != O::tcoHas && StartsParenthesizedQuery()) {
    // A comparison with the single value of a query.
    auto factor = make(std::make_unique<TTdbSqlSubQueryComparison>());
    factor->FOperator = op;
    factor->FQuantifier = TTdbSubQueryQuantifier::sqqNone;
    factor->FSubQuery = ReadParenthesizedQuery();
    return factor;
  }
  auto factor = make(std::make_unique<TTdbBooleanFactor>());
  factor->FOperator = op;
  factor->FRight = ReadExpression();
  // Only LIKE takes ESCAPE. The escape must be a string of exactly one character; ESCAPE 'ab'
  // raises error 25.
  if (op == O::tcoLike && Is(T::sqltEscape)) {
    Next();
    if (!Is(T::sqltString) || FTok.Token().Text.size() != 1) RaiseHere(25, FTok.Token().Text);
    factor->FHasEscape = true;
    factor->FLikeEscapeChar = FTok.Token().Text[0];
    Next();
  }
  return factor;
}

// Whether a "(" and SELECT or TABLE come next: a query in parentheses, which no
// expression can begin with.
bool TSqlParser::StartsParenthesizedQuery() {
  // Looks one token past the bracket and then restores the scanner, so the caller still sees the
  // "(" unread.
  if (!Is(T::sqltLeftParenthesis)) return false;
  const TSqlScanState saved = FTok.Save();
  Next();
  const bool query = Is(T::sqltSelect) || Is(T::sqltTable);
  FTok.Restore(saved);
  return query;
}

}  // namespace tdb
