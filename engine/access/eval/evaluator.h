#pragma once
// Evaluation of expressions and conditions of the SQL dialect over values: one
// evaluator for filters, Locate conditions, master/detail links and queries.
//
// Binding and evaluation are two steps. Binding walks a syntax tree once: it resolves
// column and parameter names through the sources (eval_sources.h), decides every
// node's result type (GetResultDataType/GetResultDataTypeWith of the type objects),
// converts literals compared with a column to the column's type, picks the collation
// of string comparisons and raises every type error. Evaluation then runs per row over
// the bound nodes: each node computes into a value buffer made at binding, so numeric
// work allocates nothing. The bound objects do not keep the syntax tree; they keep
// pointers to the sources, which must outlive them.
//
// Conditions follow SQL's three-valued logic: a comparison with NULL is Unknown, NOT
// Unknown is Unknown, False AND Unknown is False, True OR Unknown is True. A filter
// accepts a row only when its condition is True.
//
// Errors are engine errors (ETdbEngine): 50 unknown column or parameter, 44 type
// mismatch in a comparison, 135 "Cannot perform this operation on these data types." /
// "Cannot perform the operation on this data type." for operators and functions, 81
// overflow, 178 division by zero, 137/140/158 invalid dates and times, 82 an aggregate
// outside a query, 82 "SELECT" for a subquery outside a statement, 187 full-text
// predicates, which the evaluator does not offer.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/access/eval/eval_sources.h"

namespace tdb {

class TTdbDataType;
class TTdbDataValue;
class TTdbExpression;
class TTdbSearchCondition;
struct TEvalContext;
class TEvalNode;
class TCondNode;

enum class TTdbTruth : std::uint8_t { False, True, Unknown };

class TTdbSqlSubQueryComparison;

// Binds the subquery predicates (IN, EXISTS, a comparison with ALL, ANY or SOME over a
// query) of a condition; the query layer implements it. `left` gives the value of the
// predicate's left side for the current row (null for EXISTS); the returned test gives
// the predicate's truth (NOT is applied by the evaluator).
class TTdbSubQueryBinder {
 public:
  virtual ~TTdbSubQueryBinder() = default;
  virtual std::function<TTdbTruth()> BindSubQuery(const TTdbSqlSubQueryComparison& predicate,
                                                  std::function<const TTdbDataValue&()> left) = 0;
};

struct TTdbEvalScope {
  const TTdbColumnSource* Columns = nullptr;  // no columns when null
  TTdbParameterSource* Parameters = nullptr;  // no parameters when null
  TTdbSubQueryBinder* SubQueries = nullptr;   // subqueries: engine error 82 when null
};

class TTdbBoundExpression {
 public:
  ~TTdbBoundExpression();
  const TTdbDataType& ResultType() const;
  // The value for the sources' current row, valid until the next Evaluate.
  const TTdbDataValue& Evaluate();

 private:
  friend class TEvalBinder;
  TTdbBoundExpression();
  std::unique_ptr<TEvalContext> FContext;
  std::unique_ptr<TEvalNode> FRoot;
};

class TTdbBoundCondition {
 public:
  ~TTdbBoundCondition();
  TTdbTruth Evaluate();
  bool Holds() { return Evaluate() == TTdbTruth::True; }

 private:
  friend class TEvalBinder;
  TTdbBoundCondition();
  std::unique_ptr<TEvalContext> FContext;
  std::unique_ptr<TCondNode> FRoot;
};

std::unique_ptr<TTdbBoundExpression> BindExpression(const TTdbExpression& expression,
                                                    const TTdbEvalScope& scope);
std::unique_ptr<TTdbBoundCondition> BindCondition(const TTdbSearchCondition& condition,
                                                  const TTdbEvalScope& scope);

// Parses the text as a lone expression or condition (parser errors as ESqlParser) and
// binds it.
std::unique_ptr<TTdbBoundExpression> CompileExpression(const std::u16string& text,
                                                       const TTdbEvalScope& scope);
std::unique_ptr<TTdbBoundCondition> CompileCondition(const std::u16string& text,
                                                     const TTdbEvalScope& scope);

}  // namespace tdb
