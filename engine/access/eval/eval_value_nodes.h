#pragma once
// Internal: value nodes for columns, parameters, conversions, arithmetic and CASE.
#include <vector>

#include "engine/access/eval/eval_node.h"
#include "engine/storage/types/arithmetic_operator.h"

namespace tdb {

class TTdbCollation;

// A column of the current row; refers to the source's field bytes.
class TColumnNode final : public TEvalNode {
 public:
  TColumnNode(const TTdbColumnSource& source, int slot, const TTdbDataType* type)
      : TEvalNode(type), FSource(source), FSlot(slot) {}
  TEvalNodeKind Kind() const override { return TEvalNodeKind::Column; }
  const TTdbDataValue& Evaluate() override;

 private:
  const TTdbColumnSource& FSource;
  int FSlot;
};

// A parameter's current value, converted to the type it was bound with when the
// value comes in another type.
class TParameterNode final : public TEvalNode {
 public:
  TParameterNode(TTdbParameterSource& source, int slot, const TTdbDataType* type)
      : TEvalNode(ExpressionTypeOf(type)), FSource(source), FSlot(slot) {}
  TEvalNodeKind Kind() const override { return TEvalNodeKind::Parameter; }
  const TTdbDataValue& Evaluate() override;

 private:
  static const TTdbDataType* ExpressionTypeOf(const TTdbDataType* type);
  TTdbParameterSource& FSource;
  int FSlot;
};

// Another node's value converted to a type (ConvertValue).
class TConvertNode final : public TEvalNode {
 public:
  TConvertNode(TEvalNodePtr input, const TTdbDataType* type)
      : TEvalNode(type), FInput(std::move(input)) {}
  const TTdbDataValue& Evaluate() override;

 private:
  TEvalNodePtr FInput;
};

// Unary minus (and plus, which only checks the operand's type).
class TNegateNode final : public TEvalNode {
 public:
  TNegateNode(TEvalNodePtr operand, bool minus);
  const TTdbDataValue& Evaluate() override;

 private:
  TEvalNodePtr FOperand;
  bool FMinus;
};

// left op right through the type objects' CalculateWith.
class TArithmeticNode final : public TEvalNode {
 public:
  TArithmeticNode(TTdbArithmeticOp op, TEvalNodePtr left, TEvalNodePtr right);
  const TTdbDataValue& Evaluate() override;

 private:
  TTdbArithmeticOp FOp;
  TEvalNodePtr FLeft;
  TEvalNodePtr FRight;
};

// The value of a CASE operand, computed once per row by its CASE node and read by the
// comparisons of the WHEN branches.
class TOperandRefNode final : public TEvalNode {
 public:
  explicit TOperandRefNode(const TEvalNode& operand)
      : TEvalNode(&operand.Type()), FKind(operand.Kind()) {}
  TEvalNodeKind Kind() const override { return FKind; }
  const TTdbDataValue& Evaluate() override { return *FCurrent; }
  void SetCurrent(const TTdbDataValue& v) { FCurrent = &v; }

 private:
  TEvalNodeKind FKind;
  const TTdbDataValue* FCurrent = nullptr;
};

// CASE: the first WHEN whose condition holds gives the result, else ELSE (or NULL).
// A simple CASE evaluates its operand once; each WHEN compares it for equality.
class TCaseNode final : public TEvalNode {
 public:
  struct TBranch {
    TCondNodePtr When;
    TEvalNodePtr Then;
  };
  TCaseNode(const TTdbDataType* type, TEvalNodePtr operand,
            std::vector<TOperandRefNode*> operandRefs, std::vector<TBranch> branches,
            TEvalNodePtr otherwise)
      : TEvalNode(type), FOperand(std::move(operand)), FOperandRefs(std::move(operandRefs)),
        FBranches(std::move(branches)), FElse(std::move(otherwise)) {}
  const TTdbDataValue& Evaluate() override;

 private:
  TEvalNodePtr FOperand;
  std::vector<TOperandRefNode*> FOperandRefs;  // one per branch, owned by its comparison
  std::vector<TBranch> FBranches;
  TEvalNodePtr FElse;
};

// The common type of two result types of CASE; engine error 44 when they do not fit.
const TTdbDataType* CommonType(const TTdbDataType* a, const TTdbDataType* b);

}  // namespace tdb
