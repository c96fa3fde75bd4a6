/*
 * Evaluates the value nodes of bound expressions and picks the common result type of CASE
 * branches. Each Evaluate returns a reference to a value that is normally the node's own FValue
 * buffer, so a caller must read it before that node is evaluated again. A column node points
 * FValue at the source's field bytes. A parameter node converts the current value to its bound
 * type. Arithmetic and negation write through the type objects into FValue's field. A simple CASE
 * publishes its operand to the operand-ref nodes before any WHEN is tested.
 */
#include "engine/access/eval/eval_value_nodes.h"

#include <algorithm>

#include "engine/access/eval/eval_convert.h"
#include "engine/storage/errors/exceptions.h"
#include "engine/storage/types/string_type.h"

namespace tdb {

const TTdbDataValue& TColumnNode::Evaluate() {
  // SetReference makes FValue view the source's field bytes without copying them, so the value is
  // only good until the source moves to another row.
  FValue.SetReference(FType, const_cast<std::uint8_t*>(FSource.ColumnField(FSlot)));
  return FValue;
}

const TTdbDataType* TParameterNode::ExpressionTypeOf(const TTdbDataType* type) {
  return ExpressionType(type);
}

const TTdbDataValue& TParameterNode::Evaluate() {
  const TTdbDataValue& v = FSource.ParameterValue(FSlot);
  // The check is on the type object's identity: a value already of the bound type is returned as
  // it is, with no conversion.
  if (&v.Type() == FType) return v;
  if (IsNullType(*FType)) {
    // Bound without a type: only NULL can stand for it.
    if (v.IsNull()) return FValue;
    // Error 44 names the conversion as "<value type>-><bound type>".
    throw ETdbEngine(44, {Arg(v.Type().GetSqlName() + "->" + FType->GetSqlName())});
  }
  ConvertValue(v, FValue);
  return FValue;
}

const TTdbDataValue& TConvertNode::Evaluate() {
  ConvertValue(FInput->Evaluate(), FValue);
  return FValue;
}

// Unary plus also gets the negate result type, so both signs give the same result type.
TNegateNode::TNegateNode(TEvalNodePtr operand, bool minus)
    : TEvalNode(operand->Type().GetResultDataType(TTdbArithmeticOp::aoNegate)),
      FOperand(std::move(operand)),
      FMinus(minus) {}

const TTdbDataValue& TNegateNode::Evaluate() {
  const TTdbDataValue& v = FOperand->Evaluate();
  if (FMinus) {
    v.Type().CalculateWith(TTdbArithmeticOp::aoNegate, v.Field(), *FType, FValue.Field());
  } else if (!IsNullType(*FType)) {
    FValue.Assign(v);
  }
  return FValue;
}

TArithmeticNode::TArithmeticNode(TTdbArithmeticOp op, TEvalNodePtr left, TEvalNodePtr right)
    : TEvalNode(left->Type().GetResultDataTypeWith(op, right->Type())),
      FOp(op),
      FLeft(std::move(left)),
      FRight(std::move(right)) {}

const TTdbDataValue& TArithmeticNode::Evaluate() {
  const TTdbDataValue& l = FLeft->Evaluate();
  const TTdbDataValue& r = FRight->Evaluate();
  // Both operands are evaluated first, left then right. CalculateWith reads their fields and
  // writes the result into FValue's field in the node's type.
  l.Type().CalculateWith(FOp, l.Field(), r.Type(), r.Field(), *FType, FValue.Field());
  return FValue;
}

const TTdbDataValue& TCaseNode::Evaluate() {
  if (FOperand) {
    const TTdbDataValue& v = FOperand->Evaluate();
    // The operand is evaluated once, and every WHEN comparison is pointed at it before the first
    // test. Without this step the refs would read a stale value or a null pointer.
    for (TOperandRefNode* r : FOperandRefs) r->SetCurrent(v);
  }
  for (auto& b : FBranches) {
    if (b.When->Test() == TTdbTruth::True) {
      // Each branch's value is converted into the CASE type, so branches of different types share
      // one result buffer.
      ConvertValue(b.Then->Evaluate(), FValue);
      return FValue;
    }
  }
  if (FElse) ConvertValue(FElse->Evaluate(), FValue);
  else if (!IsNullType(*FType)) FValue.SetNull();
  return FValue;
}

namespace {

int MaxLength(const TTdbDataType& t) {
  if (const auto* s = dynamic_cast<const TTdbStringType*>(&t)) return s->GetMaxLength();
  return 1;
}

}  // namespace

// NULL on either side yields the other side's type. Two whole types take their addition result
// type. Other numbers give a float. Strings are wide if either is wide, use a's collation and the
// longer length, capped by the kind's maximum; for example lengths 10 and 40 give 40. A date with
// a timestamp gives a timestamp. Types of the same super type and column type keep a's type. Any
// other pair is error 44.
const TTdbDataType* CommonType(const TTdbDataType* a, const TTdbDataType* b) {
  if (IsNullType(*a)) return ExpressionType(b);
  if (IsNullType(*b)) return ExpressionType(a);
  if (a == b) return ExpressionType(a);
  const TTdbSuperType sa = a->GetSuperType(), sb = b->GetSuperType();
  if (IsWholeType(*a) && IsWholeType(*b))
    return a->GetResultDataTypeWith(TTdbArithmeticOp::aoAdd, *b);
  if (IsNumberType(*a) && IsNumberType(*b)) return GetFloatType(true, 6, 0);
  if (IsStringType(*a) && IsStringType(*b)) {
    const bool wide = a->GetColumnType() == ctWideString || b->GetColumnType() == ctWideString;
    const auto* sa2 = dynamic_cast<const TTdbStringType*>(a);
    return GetStringType(wide ? ctWideString : ctString, true, 6,
                         sa2 ? sa2->GetCollationName() : std::string(),
                         std::min(std::max(MaxLength(*a), MaxLength(*b)),
                                  wide ? kMaxWideStringLength : kMaxAnsiStringLength));
  }
  const bool dateA = sa == TTdbSuperType::Date || sa == TTdbSuperType::TimeStamp;
  const bool dateB = sb == TTdbSuperType::Date || sb == TTdbSuperType::TimeStamp;
  if (dateA && dateB) return GetDateTimeType(ctTimeStamp, true, 6, -1, 0);
  if (sa == sb && a->GetColumnType() == b->GetColumnType()) return ExpressionType(a);
  throw ETdbEngine(44, {Arg(a->GetSqlName() + "->" + b->GetSqlName())});
}

}  // namespace tdb
