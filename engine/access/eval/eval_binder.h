#pragma once
// Internal: binds syntax trees of expressions and conditions to evaluation nodes.
#include "engine/access/eval/eval_condition_nodes.h"
#include "engine/access/eval/eval_node.h"

namespace tdb {

class TTdbExpression;
class TTdbTerm;
class TTdbFactor;
class TTdbSimpleFactor;
class TTdbSqlCaseOperation;
class TTdbSearchCondition;
class TTdbBooleanTerm;
class TTdbBooleanFactor;
class TTdbFunction;

class TEvalBinder {
 public:
  explicit TEvalBinder(TEvalContext& context) : FContext(context) {}

  TEvalNodePtr BindExpression(const TTdbExpression& e);
  TCondNodePtr BindCondition(const TTdbSearchCondition& c);

  // Makes the public bound objects (friend access).
  static std::unique_ptr<TTdbBoundExpression> MakeExpression(const TTdbExpression& e,
                                                             const TTdbEvalScope& scope);
  static std::unique_ptr<TTdbBoundCondition> MakeCondition(const TTdbSearchCondition& c,
                                                           const TTdbEvalScope& scope);

 private:
  TEvalNodePtr BindTerm(const TTdbTerm& t);
  TEvalNodePtr BindFactor(const TTdbFactor& f);
  TEvalNodePtr BindSimpleFactor(const TTdbSimpleFactor& f, const TTdbDataType* typeHint);
  TEvalNodePtr BindLiteral(const TTdbSimpleFactor& f);
  TEvalNodePtr BindColumn(const TTdbSimpleFactor& f);
  TEvalNodePtr BindParameter(const TTdbSimpleFactor& f, const TTdbDataType* typeHint);
  TEvalNodePtr BindFunction(const TTdbFunction& f);
  TEvalNodePtr BindCase(const TTdbSqlCaseOperation& c);
  TCondNodePtr BindTerm(const TTdbBooleanTerm& t);
  TCondNodePtr BindFactor(const TTdbBooleanFactor& f);
  TCondNodePtr BindPredicate(const TTdbBooleanFactor& f);

  // One side of a comparison, bound in view of the other side: a string literal
  // compared with a column takes the column's type, a parameter compared with a column
  // is asked for with the column's type and converted to it.
  TEvalNodePtr BindOperand(const TTdbExpression& e, const TEvalNode* other);
  TEvalNodePtr BindBefore(const TTdbExpression& e);
  // A comparator for two bound operands; engine error 44 when they do not compare.
  TComparator Comparator(const TEvalNode& left, const TEvalNode& right);

  TEvalContext& FContext;
};

}  // namespace tdb
