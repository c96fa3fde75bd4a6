#pragma once
// Internal: condition nodes (comparisons, BETWEEN, IN, LIKE, IS NULL, AND, OR, NOT) in
// three-valued logic.
#include <vector>

#include "engine/access/eval/eval_node.h"
#include "engine/access/sql/sql_comparison.h"

namespace tdb {

class TTdbCollation;

// Orders two values that are not NULL: <0, 0, >0. Strings are compared with the
// collation chosen at binding, everything else by the type objects.
struct TComparator {
  const TTdbCollation* Collation = nullptr;  // set when both sides are strings
  bool Wide = false;                          // one side is a wide string
  int Compare(const TTdbDataValue& a, const TTdbDataValue& b) const;
};

class TCompareNode final : public TCondNode {
 public:
  TCompareNode(TTdbComparisonOperator op, TEvalNodePtr left, TEvalNodePtr right, TComparator cmp)
      : FOp(op), FLeft(std::move(left)), FRight(std::move(right)), FCmp(cmp) {}
  TTdbTruth Test() override;

 private:
  TTdbComparisonOperator FOp;
  TEvalNodePtr FLeft;
  TEvalNodePtr FRight;
  TComparator FCmp;
};

// low <= value AND value <= high, the value evaluated once.
class TBetweenNode final : public TCondNode {
 public:
  TBetweenNode(TEvalNodePtr value, TEvalNodePtr low, TEvalNodePtr high, TComparator cmpLow,
               TComparator cmpHigh)
      : FValue(std::move(value)), FLow(std::move(low)), FHigh(std::move(high)),
        FCmpLow(cmpLow), FCmpHigh(cmpHigh) {}
  TTdbTruth Test() override;

 private:
  TEvalNodePtr FValue, FLow, FHigh;
  TComparator FCmpLow, FCmpHigh;
};

// value IN (items): True when an item equals the value, else Unknown when the value or
// an item is NULL, else False.
class TInNode final : public TCondNode {
 public:
  struct TItem {
    TEvalNodePtr Node;
    TComparator Cmp;
  };
  TInNode(TEvalNodePtr value, std::vector<TItem> items)
      : FValue(std::move(value)), FItems(std::move(items)) {}
  TTdbTruth Test() override;

 private:
  TEvalNodePtr FValue;
  std::vector<TItem> FItems;
};

// LIKE; or HAS (`substring`): True when the second string occurs in the first, its
// characters compared as LIKE compares them.
class TLikeNode final : public TCondNode {
 public:
  TLikeNode(TEvalNodePtr value, TEvalNodePtr pattern, const TTdbCollation& collation, int escape,
            bool substring = false)
      : FValue(std::move(value)), FPattern(std::move(pattern)), FCollation(collation),
        FEscape(escape), FSubstring(substring) {}
  TTdbTruth Test() override;

 private:
  TEvalNodePtr FValue;
  TEvalNodePtr FPattern;
  const TTdbCollation& FCollation;
  int FEscape;
  bool FSubstring;
};

class TIsNullNode final : public TCondNode {
 public:
  explicit TIsNullNode(TEvalNodePtr value) : FValue(std::move(value)) {}
  TTdbTruth Test() override {
    return FValue->Evaluate().IsNull() ? TTdbTruth::True : TTdbTruth::False;
  }

 private:
  TEvalNodePtr FValue;
};

// AND or OR over two or more operands, evaluated from the left and stopping as soon as
// the outcome is certain.
class TJunctionNode final : public TCondNode {
 public:
  TJunctionNode(bool isAnd, std::vector<TCondNodePtr> operands)
      : FAnd(isAnd), FOperands(std::move(operands)) {}
  TTdbTruth Test() override;

 private:
  bool FAnd;
  std::vector<TCondNodePtr> FOperands;
};

class TNotNode final : public TCondNode {
 public:
  explicit TNotNode(TCondNodePtr operand) : FOperand(std::move(operand)) {}
  TTdbTruth Test() override;

 private:
  TCondNodePtr FOperand;
};

// A subquery predicate: the test the query layer bound, reading the left side's node.
class TSubQueryNode final : public TCondNode {
 public:
  TSubQueryNode(const TTdbSqlSubQueryComparison& predicate, TEvalNodePtr left, TTdbSubQueryBinder& binder)
      : FLeft(std::move(left)) {
    TEvalNode* l = FLeft.get();
    FTest = binder.BindSubQuery(predicate, l != nullptr ? std::function<const TTdbDataValue&()>(
                                                              [l]() -> const TTdbDataValue& { return l->Evaluate(); })
                                                        : nullptr);
  }
  TTdbTruth Test() override { return FTest(); }

 private:
  TEvalNodePtr FLeft;
  std::function<TTdbTruth()> FTest;
};

TTdbTruth Negate(TTdbTruth t);

}  // namespace tdb
