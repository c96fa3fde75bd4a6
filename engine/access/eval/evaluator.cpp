#include "engine/access/eval/evaluator.h"

#include "engine/access/eval/eval_binder.h"
#include "engine/access/sql/sql_parser.h"
#include "engine/access/sql/sql_tree.h"

namespace tdb {

TTdbBoundExpression::TTdbBoundExpression() = default;
TTdbBoundExpression::~TTdbBoundExpression() = default;
const TTdbDataType& TTdbBoundExpression::ResultType() const { return FRoot->Type(); }
const TTdbDataValue& TTdbBoundExpression::Evaluate() { return FRoot->Evaluate(); }

TTdbBoundCondition::TTdbBoundCondition() = default;
TTdbBoundCondition::~TTdbBoundCondition() = default;
TTdbTruth TTdbBoundCondition::Evaluate() { return FRoot->Test(); }

std::unique_ptr<TTdbBoundExpression> BindExpression(const TTdbExpression& expression,
                                                    const TTdbEvalScope& scope) {
  return TEvalBinder::MakeExpression(expression, scope);
}

std::unique_ptr<TTdbBoundCondition> BindCondition(const TTdbSearchCondition& condition,
                                                  const TTdbEvalScope& scope) {
  return TEvalBinder::MakeCondition(condition, scope);
}

std::unique_ptr<TTdbBoundExpression> CompileExpression(const std::u16string& text,
                                                       const TTdbEvalScope& scope) {
  TSqlParser parser(text);
  parser.InitParsing(nullptr);
  auto tree = parser.ParseExpression();
  parser.ParseEnd();
  return BindExpression(*tree, scope);
}

std::unique_ptr<TTdbBoundCondition> CompileCondition(const std::u16string& text,
                                                     const TTdbEvalScope& scope) {
  TSqlParser parser(text);
  parser.InitParsing(nullptr);
  auto tree = parser.ParseCondition();
  parser.ParseEnd();
  return BindCondition(*tree, scope);
}

}  // namespace tdb
