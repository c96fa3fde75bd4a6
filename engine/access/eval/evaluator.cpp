/*
 * Gives the evaluator's public entry points. The bound expression and bound condition forward to
 * the root node that TEvalBinder builds and stores in them. BindExpression and BindCondition hand
 * a syntax tree to the binder. CompileExpression and CompileCondition first parse text into a tree
 * and then bind it through the same functions.
 */
#include "engine/access/eval/evaluator.h"

#include "engine/access/eval/eval_binder.h"
#include "engine/access/sql/sql_parser.h"
#include "engine/access/sql/sql_tree.h"

namespace tdb {

TTdbBoundExpression::TTdbBoundExpression() = default;
TTdbBoundExpression::~TTdbBoundExpression() = default;
// FRoot is set only by TEvalBinder; a default-constructed object has no root to read.
const TTdbDataType& TTdbBoundExpression::ResultType() const { return FRoot->Type(); }
const TTdbDataValue& TTdbBoundExpression::Evaluate() { return FRoot->Evaluate(); }

TTdbBoundCondition::TTdbBoundCondition() = default;
TTdbBoundCondition::~TTdbBoundCondition() = default;
// Returns the three-valued result; Holds turns only True into true.
TTdbTruth TTdbBoundCondition::Evaluate() { return FRoot->Test(); }

std::unique_ptr<TTdbBoundExpression> BindExpression(const TTdbExpression& expression,
                                                    const TTdbEvalScope& scope) {
  return TEvalBinder::MakeExpression(expression, scope);
}

std::unique_ptr<TTdbBoundCondition> BindCondition(const TTdbSearchCondition& condition,
                                                  const TTdbEvalScope& scope) {
  return TEvalBinder::MakeCondition(condition, scope);
}

namespace {

// Parses the text as one lone tree (the whole text) and binds it.
template <typename Tree, typename Bound>
std::unique_ptr<Bound> ParseAndBind(const std::u16string& text, const TTdbEvalScope& scope,
                                    std::unique_ptr<Tree> (TSqlParser::*parse)(),
                                    std::unique_ptr<Bound> (*bind)(const Tree&, const TTdbEvalScope&)) {
  TSqlParser parser(text);
  parser.InitParsing(nullptr);
  std::unique_ptr<Tree> tree = (parser.*parse)();
  // ParseEnd follows the single parse call, so the text must form that one tree as a whole.
  parser.ParseEnd();
  // The tree is local and is freed on return; the bound object keeps only the nodes and the
  // sources' pointers.
  return bind(*tree, scope);
}

}  // namespace

std::unique_ptr<TTdbBoundExpression> CompileExpression(const std::u16string& text,
                                                       const TTdbEvalScope& scope) {
  return ParseAndBind(text, scope, &TSqlParser::ParseExpression, &BindExpression);
}

std::unique_ptr<TTdbBoundCondition> CompileCondition(const std::u16string& text,
                                                     const TTdbEvalScope& scope) {
  return ParseAndBind(text, scope, &TSqlParser::ParseCondition, &BindCondition);
}

}  // namespace tdb
