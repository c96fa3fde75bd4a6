/*
 * Turns parsed expression and condition trees into trees of evaluation nodes, resolving columns,
 * parameters and record ids through the context's column and parameter sources and fixing types
 * and string collations while binding. Value expressions descend from BindExpression through
 * BindTerm, BindFactor and BindSimpleFactor. Conditions descend from BindCondition through boolean
 * terms and factors to BindPredicate, which binds each side of a comparison with BindOperand so
 * that a literal or parameter can take the type of a column on the other side. Comparator then
 * decides how the two bound sides are ordered. MakeExpression and MakeCondition first place a
 * context, filled from the scope, inside the bound object and only then bind against it.
 */
#include "engine/access/eval/eval_binder.h"

#include <algorithm>

#include "engine/access/eval/eval_convert.h"
#include "engine/access/eval/eval_functions.h"
#include "engine/access/eval/eval_value_nodes.h"
#include "engine/access/sql/sql_tree.h"
#include "engine/storage/errors/exceptions.h"
#include "engine/storage/types/collation.h"
#include "engine/storage/types/column_def.h"
#include "engine/storage/types/string_type.h"
#include "engine/storage/types/win1252.h"

namespace tdb {
namespace {

using O = TTdbComparisonOperator;

// Every operator other than the three named ones, multiplication included, maps to aoMultiply.
TTdbArithmeticOp MulOp(TTdbMulOperator op) {
  switch (op) {
    case TTdbMulOperator::moDivide: return TTdbArithmeticOp::aoDivide;
    case TTdbMulOperator::moDiv: return TTdbArithmeticOp::aoIntDivide;
    case TTdbMulOperator::moMod: return TTdbArithmeticOp::aoModulo;
    default: return TTdbArithmeticOp::aoMultiply;
  }
}

// The simple factor an expression consists of, without sign or operator; else null.
const TTdbSimpleFactor* BareFactor(const TTdbExpression& e) {
  // A term or factor chain, a CASE factor (the cast fails) or a signed factor such as -5 all give
  // null, so those sides bind as general expressions.
  if (e.FNext || !e.FTerm || e.FTerm->FNext) return nullptr;
  const auto* f = dynamic_cast<const TTdbSimpleFactor*>(e.FTerm->FFactor.get());
  return f && f->FSign == TTdbSign::sgNone ? f : nullptr;
}

// BindPredicate uses this to decide which side of a comparison is bound first.
bool IsBareLiteralOrParameter(const TTdbExpression& e) {
  const TTdbSimpleFactor* f = BareFactor(e);
  return f && (f->FKind == TTdbSimpleFactorKind::sfkLiteral ||
               f->FKind == TTdbSimpleFactorKind::sfkParameter);
}

// Marked noreturn so callers can use it as a guard with no return after it; the name reaches error
// 50 as UTF-8.
[[noreturn]] void Unknown(const std::u16string& name) {
  throw ETdbEngine(50, {Arg(WideToUtf8(name))});
}

// The argument names both types joined by "->", first the source and then the target.
[[noreturn]] void Mismatch(const TTdbDataType& a, const TTdbDataType& b) {
  throw ETdbEngine(44, {Arg(a.GetSqlName() + "->" + b.GetSqlName())});
}

// String types carry their own collation; any other type falls back to the engine collation.
const TTdbCollation& CollationOf(const TTdbDataType& t) {
  if (const auto* s = dynamic_cast<const TTdbStringType*>(&t)) return s->GetCollation();
  return EngineCollation();
}

bool IsWide(const TTdbDataType& t) { return t.GetColumnType() == ctWideString; }

// The result is nullable unless NOT NULL was written. Null comes back for relation and none, and
// BindFunction turns that into error 44 with the written type text.
const TTdbDataType* CastType(const TTdbSqlTypeSpec& typeSpec) {
  using S = TTdbSqlType;
  const bool nullable = !typeSpec.FNotNull;
  switch (typeSpec.FType) {
    case S::sqlInteger: case S::sqlAutoInc: case S::sqlLink:
      // Three SQL integer kinds share one engine type.
      return GetDataType(ctInteger, nullable, 6);
    case S::sqlSmallInt: return GetDataType(ctSmallInt, nullable, 6);
    case S::sqlByte: return GetDataType(ctByte, nullable, 6);
    case S::sqlBoolean: return GetDataType(ctBoolean, nullable, 6);
    case S::sqlBigInt: return GetDataType(ctBigInt, nullable, 6);
    case S::sqlGuid: return GetDataType(ctGuid, nullable, 6);
    // The precision is clamped into 0..15, so 20 gives 15 and -3 gives 0.
    case S::sqlDouble: return GetFloatType(nullable, 6, std::clamp(typeSpec.FPrecision, 0, 15));
    case S::sqlChar: case S::sqlVarChar:
      return GetStringType(ctString, nullable, 6, WideToAnsi(typeSpec.FCollation), typeSpec.FSize);
    case S::sqlWChar: case S::sqlVarWChar:
      return GetStringType(ctWideString, nullable, 6, WideToAnsi(typeSpec.FCollation), typeSpec.FSize);
    case S::sqlDate: return GetDateTimeType(ctDate, nullable, 6, -1, 0);
    case S::sqlTime: return GetDateTimeType(ctTime, nullable, 6, -1, typeSpec.FPrecision);
    case S::sqlTimeStamp: return GetDateTimeType(ctTimeStamp, nullable, 6, -1, 0);
    // Memo and blob values come only from memo and blob values of the same kind.
    case S::sqlLongVarChar: return GetStringType(ctMemo, nullable, 6, WideToAnsi(typeSpec.FCollation), 1);
    case S::sqlLongVarWChar: return GetStringType(ctWideMemo, nullable, 6, WideToAnsi(typeSpec.FCollation), 1);
    case S::sqlLongVarBinary: return GetBinaryType(ctBlob, nullable, 6, 0);
    case S::sqlEnum: {
      std::u16string list;
      // Values are joined with a comma between them and none in front: A, B and C give "A,B,C".
      for (const std::u16string& v : typeSpec.FEnumValues) list += (list.empty() ? u"" : u",") + v;
      return EnumColumnType(nullable, 6, u"CAST", list);
    }
    // A relation column holds no value in its record: nothing converts to it.
    case S::sqlRelation: case S::sqlNone: break;
  }
  return nullptr;
}

}  // namespace

// --- Expressions ---------------------------------------------------------------------

TEvalNodePtr TEvalBinder::BindExpression(const TTdbExpression& e) {
  // The chain is held nested to the right with the operators flipped after a "-"; the
  // written operators are recovered and the chain is evaluated from the left.
  TEvalNodePtr acc = BindTerm(*e.FTerm);
  // Holds whether the operator recovered for the previous node was a minus; each stored operator
  // is flipped when it was.
  bool previousMinus = false;
  // Trace a - b + c, held as a - (b - c): the first node's minus is kept, giving a - b; the second
  // stored minus follows a minus and is flipped back to plus, giving (a - b) + c.
  for (const TTdbExpression* node = &e; node->FNext; node = node->FNext.get()) {
    TTdbAddOperator written = node->FOperator;
    if (previousMinus)
      written = written == TTdbAddOperator::aoMinus ? TTdbAddOperator::aoPlus : TTdbAddOperator::aoMinus;
    // Taken from the recovered operator, not the stored one, so a - b - c (held with a plus
    // second) still recovers a minus and keeps the flag set.
    previousMinus = written == TTdbAddOperator::aoMinus;
    TEvalNodePtr right = BindTerm(*node->FNext->FTerm);
    // The accumulator always becomes the left child, so the finished tree is left-deep.
    acc = std::make_unique<TArithmeticNode>(
        previousMinus ? TTdbArithmeticOp::aoSubtract : TTdbArithmeticOp::aoAdd, std::move(acc),
        std::move(right));
  }
  return acc;
}

// Products are held nested to the right; they are evaluated from the left, so that
// a / b * c is (a / b) * c.
TEvalNodePtr TEvalBinder::BindTerm(const TTdbTerm& t) {
  TEvalNodePtr acc = BindFactor(*t.FFactor);
  // Unlike the additive chain, each node's stored operator is used as it stands, joining its
  // factor to the next one.
  for (const TTdbTerm* node = &t; node->FNext; node = node->FNext.get()) {
    TEvalNodePtr right = BindFactor(*node->FNext->FFactor);
    acc = std::make_unique<TArithmeticNode>(MulOp(node->FOperator), std::move(acc), std::move(right));
  }
  return acc;
}

// Any factor that is not CASE is taken to be a simple factor.
TEvalNodePtr TEvalBinder::BindFactor(const TTdbFactor& f) {
  TEvalNodePtr node;
  if (const auto* c = dynamic_cast<const TTdbSqlCaseOperation*>(&f)) node = BindCase(*c);
  else node = BindSimpleFactor(static_cast<const TTdbSimpleFactor&>(f), nullptr);
  if (f.FSign == TTdbSign::sgNone) return node;
  // A written plus sign also gets a negate node; its flag is false then.
  return std::make_unique<TNegateNode>(std::move(node), f.FSign == TTdbSign::sgMinus);
}

// The only caller in this file passes null, so a parameter reached this way is looked up without a
// type hint; typed lookups go through BindOperand.
TEvalNodePtr TEvalBinder::BindSimpleFactor(const TTdbSimpleFactor& f, const TTdbDataType* typeHint) {
  switch (f.FKind) {
    case TTdbSimpleFactorKind::sfkFunction: return BindFunction(*f.FFunction);
    case TTdbSimpleFactorKind::sfkParenthesized: return BindExpression(*f.FExpression);
    case TTdbSimpleFactorKind::sfkLiteral: return BindLiteral(f);
    case TTdbSimpleFactorKind::sfkColumn:
    case TTdbSimpleFactorKind::sfkOuterReference: return BindColumn(f);
    case TTdbSimpleFactorKind::sfkParameter: return BindParameter(f, typeHint);
  }
  // Reached only for a factor kind outside the switch.
  throw ETdbEngine(41);
}

// The type is chosen first, then the constant's value is written in that type.
TEvalNodePtr TEvalBinder::BindLiteral(const TTdbSimpleFactor& f) {
  using L = TTdbLiteralKind;
  const TTdbDataType* type = nullptr;
  switch (f.FLiteralKind) {
    // NULL returns before any value is set.
    case L::lkNull: return std::make_unique<TConstantNode>(GetNullType());
    case L::lkInteger:
      // An integer above INT32_MAX widens to BigInt: 2147483648 gives ctBigInt, 2147483647 stays
      // Integer.
      type = GetDataType(f.FIntValue <= INT32_MAX ? ctInteger : ctBigInt, true, 6);
      break;
    case L::lkFloat: type = GetFloatType(true, 6, 0); break;
    case L::lkString:
    case L::lkWideString:
      // The declared size is the text length held to 1..INT32_MAX, so 'abc' gets size 3.
      type = GetStringType(f.FLiteralKind == L::lkString ? ctString : ctWideString, true, 6,
                           std::string(), std::max<int>(1, static_cast<int>(std::min<std::size_t>(f.FLiteralText.size(), INT32_MAX))));
      break;
    case L::lkBoolean: type = GetDataType(ctBoolean, true, 6); break;
    case L::lkDate: type = GetDateTimeType(ctDate, true, 6, -1, 0); break;
    case L::lkTime: type = GetDateTimeType(ctTime, true, 6, -1, 4); break;
    case L::lkTimeStamp: type = GetDateTimeType(ctTimeStamp, true, 6, -1, 0); break;
  }
  auto node = std::make_unique<TConstantNode>(type);
  TTdbDataValue& v = node->Value();
  switch (f.FLiteralKind) {
    case L::lkInteger: v.SetInteger(f.FIntValue); break;
    case L::lkFloat: v.SetDouble(f.FFloatValue); break;
    // Booleans are stored as the integers 1 and 0.
    case L::lkBoolean: v.SetInteger(f.FBoolValue ? 1 : 0); break;
    // Strings, dates, times and timestamps are parsed from their text into the chosen type by
    // ConvertText.
    default: ConvertText(f.FLiteralText, v); break;
  }
  return node;
}

TEvalNodePtr TEvalBinder::BindColumn(const TTdbSimpleFactor& f) {
  // The joined name is used only for the error message; the lookup receives table and column
  // separately.
  const std::u16string name = f.FTableName.empty() ? f.FColumnName : f.FTableName + u"." + f.FColumnName;
  if (!FContext.Columns) Unknown(name);
  const int slot = FContext.Columns->FindColumn(f.FTableName, f.FColumnName);
  if (slot < 0) Unknown(name);
  // The node keeps a reference to the column source and the slot, and reads the current value from
  // there when evaluated.
  return std::make_unique<TColumnNode>(*FContext.Columns, slot, FContext.Columns->ColumnType(slot));
}

TEvalNodePtr TEvalBinder::BindParameter(const TTdbSimpleFactor& f, const TTdbDataType* typeHint) {
  if (!FContext.Parameters) Unknown(f.FParameterName);
  // The hint goes to the parameter source's lookup; the node is typed by whatever type the source
  // reports for the slot found.
  const int slot = FContext.Parameters->FindParameter(f.FParameterName, typeHint);
  if (slot < 0) Unknown(f.FParameterName);
  return std::make_unique<TParameterNode>(*FContext.Parameters, slot,
                                          FContext.Parameters->ParameterType(slot));
}

TEvalNodePtr TEvalBinder::BindFunction(const TTdbFunction& f) {
  std::vector<TEvalNodePtr> args;
  if (const auto* s = dynamic_cast<const TSqlStdFunction*>(&f)) {
    // Aggregate functions are refused here with error 82 naming the function.
    if (s->Info().Aggregate) throw ETdbEngine(82, {Arg(s->Info().Name)});
    if (s->FFunction == TSqlStdFunctionId::sfCurrentRecordId) {
      // Current record id becomes a plain column node on the named table's record-id column; error
      // 64 when there is no column source or no such column.
      const int slot = FContext.Columns ? FContext.Columns->FindRecordIdColumn(s->FTableName) : -1;
      if (slot < 0) throw ETdbEngine(64, {Arg(WideToUtf8(s->FTableName))});
      return std::make_unique<TColumnNode>(*FContext.Columns, slot, FContext.Columns->ColumnType(slot));
    }
    // A function written without parentheses has no arguments, also when it needs some.
    if (static_cast<int>(f.FArguments.size()) < s->Info().Least) throw ETdbEngine(177);
    if (f.FArguments.size() > kMaxCallArguments) throw ETdbEngine(41);
    for (const auto& a : f.FArguments) args.push_back(BindExpression(*a));
    if (s->FFunction == TSqlStdFunctionId::sfCast) {
      const TTdbDataType* target = CastType(*s->FCastType);
      const TTdbDataType& source = args[0]->Type();
      if (target == nullptr)
        throw ETdbEngine(44, {Arg(source.GetSqlName() + "->" + WideToUtf8(s->FCastType->GetSqlText()))});
      // An untyped NULL source passes the check for any target.
      if (!IsNullType(source) && !target->CanConvertFrom(source)) Mismatch(source, *target);
      return std::make_unique<TConvertNode>(std::move(args[0]), target);
    }
    return MakeStdFunction(*s, std::move(args), FContext);
  }
  // Any function that is not a standard function is handled as a data function call, with the same
  // count checks and no CAST or aggregate handling.
  const auto& d = static_cast<const TTdbDataFunctionCall&>(f);
  if (static_cast<int>(f.FArguments.size()) < d.Info().Least) throw ETdbEngine(177);
  if (f.FArguments.size() > kMaxCallArguments) throw ETdbEngine(41);
  for (const auto& a : f.FArguments) args.push_back(BindExpression(*a));
  return MakeDataFunction(d, std::move(args), FContext);
}

TEvalNodePtr TEvalBinder::BindCase(const TTdbSqlCaseOperation& c) {
  // A simple CASE binds its operand once; each WHEN then compares a reference node that reads it,
  // and the references are handed to the case node with the operand.
  TEvalNodePtr operand = c.FOperand ? BindExpression(*c.FOperand) : nullptr;
  std::vector<TOperandRefNode*> refs;
  std::vector<TCaseNode::TBranch> branches;
  // Starts at the null type and is widened by CommonType with every THEN and the ELSE.
  const TTdbDataType* type = GetNullType();
  for (const auto& w : c.FWhens) {
    TCaseNode::TBranch b;
    if (operand) {
      auto ref = std::make_unique<TOperandRefNode>(*operand);
      refs.push_back(ref.get());
      TEvalNodePtr value = BindOperand(*w.Value, ref.get());
      // The comparator is taken before ref and value are moved into the compare node, which would
      // leave both pointers empty.
      const TComparator cmp = Comparator(*ref, *value);
      b.When = std::make_unique<TCompareNode>(O::tcoEqual, std::move(ref), std::move(value), cmp);
    } else {
      // A searched CASE binds each WHEN as a full condition.
      b.When = BindCondition(*w.Condition);
    }
    b.Then = BindExpression(*w.Result);
    type = CommonType(type, &b.Then->Type());
    branches.push_back(std::move(b));
  }
  TEvalNodePtr otherwise = c.FElse ? BindExpression(*c.FElse) : nullptr;
  if (otherwise) type = CommonType(type, &otherwise->Type());
  return std::make_unique<TCaseNode>(type, std::move(operand), std::move(refs), std::move(branches),
                                     std::move(otherwise));
}

// --- Conditions ----------------------------------------------------------------------

TCondNodePtr TEvalBinder::BindCondition(const TTdbSearchCondition& c) {
  // Collects the OR chain; FNext links each term to the next.
  std::vector<TCondNodePtr> terms;
  for (const TTdbSearchCondition* node = &c; node; node = node->FNext.get())
    terms.push_back(BindTerm(*node->FTerm));
  // A single term is returned as it is, without a junction node.
  if (terms.size() == 1) return std::move(terms[0]);
  // false makes the junction an OR.
  return std::make_unique<TJunctionNode>(false, std::move(terms));
}

// Collects the AND chain the same way; true makes the junction an AND.
TCondNodePtr TEvalBinder::BindTerm(const TTdbBooleanTerm& t) {
  std::vector<TCondNodePtr> factors;
  for (const TTdbBooleanTerm* node = &t; node; node = node->FNext.get())
    factors.push_back(BindFactor(*node->FFactor));
  if (factors.size() == 1) return std::move(factors[0]);
  return std::make_unique<TJunctionNode>(true, std::move(factors));
}

TCondNodePtr TEvalBinder::BindFactor(const TTdbBooleanFactor& f) {
  // Subquery predicates are checked first because they need the context's subquery binder.
  if (const auto* sub = dynamic_cast<const TTdbSqlSubQueryComparison*>(&f)) {
    // Outside a statement (filters, checks, calculations) no query can run.
    if (FContext.SubQueries == nullptr) throw ETdbEngine(82, {Arg("SELECT")});
    // The left side is optional; without one the subquery node receives no reader for it.
    TCondNodePtr node = std::make_unique<TSubQueryNode>(*sub, f.FLeft ? BindExpression(*f.FLeft) : nullptr,
                                                        *FContext.SubQueries);
    if (f.IsNegated()) node = std::make_unique<TNotNode>(std::move(node));
    return node;
  }
  // Full-text predicates are refused with error 187.
  if (dynamic_cast<const TTdbSqlFulltextPredicate*>(&f)) throw ETdbEngine(187, {Arg("CONTAINS")});
  // A parenthesized condition is bound as a whole; otherwise the factor is a predicate.
  TCondNodePtr node = f.FCondition ? BindCondition(*f.FCondition) : BindPredicate(f);
  if (f.IsNegated()) node = std::make_unique<TNotNode>(std::move(node));
  return node;
}

TEvalNodePtr TEvalBinder::BindOperand(const TTdbExpression& e, const TEvalNode* other) {
  const TTdbSimpleFactor* bare = BareFactor(e);
  // Only a bare literal or parameter compared with a column node is adapted; everything else binds
  // as it would alone.
  if (!other || other->Kind() != TEvalNodeKind::Column || !bare) return BindExpression(e);
  const TTdbDataType& column = other->Type();
  if (bare->FKind == TTdbSimpleFactorKind::sfkParameter) {
    TEvalNodePtr p = BindParameter(*bare, &column);
    const TTdbDataType& t = p->Type();
    // The parameter stays as found when its type is the column's own type object, when the column
    // is untyped NULL, or when both or neither are strings and the types compare.
    if (&t == &column || IsNullType(column) || (IsStringType(t) == IsStringType(column) && t.CanCompareTo(column)))
      return p;
    // Otherwise it is converted to the column's type as ExpressionType makes it.
    return std::make_unique<TConvertNode>(std::move(p), ExpressionType(&column));
  }
  const bool stringLiteral = bare->FKind == TTdbSimpleFactorKind::sfkLiteral &&
                             (bare->FLiteralKind == TTdbLiteralKind::lkString ||
                              bare->FLiteralKind == TTdbLiteralKind::lkWideString);
  // Non-string literals, string columns, NULL-typed columns and memo columns bind normally.
  if (!stringLiteral || IsStringType(column) || IsNullType(column) ||
      column.GetSuperType() == TTdbSuperType::Memo)
    return BindExpression(e);
  // The literal's text is parsed once into the column's type: comparing an Integer column with
  // '42' gives the constant 42, not a string compared on every row.
  auto node = std::make_unique<TConstantNode>(ExpressionType(&column));
  ConvertText(bare->FLiteralText, node->Value());
  return node;
}

// Binds a side that has no partner bound yet; a null partner makes BindOperand a plain
// BindExpression.
TEvalNodePtr TEvalBinder::BindBefore(const TTdbExpression& e) { return BindOperand(e, nullptr); }

TComparator TEvalBinder::Comparator(const TEvalNode& left, const TEvalNode& right) {
  const TTdbDataType& a = left.Type();
  const TTdbDataType& b = right.Type();
  TComparator cmp;
  // With an untyped NULL on either side no collation is set and no type check is made.
  if (IsNullType(a) || IsNullType(b)) return cmp;
  if (IsStringType(a) && IsStringType(b)) {
    // The collation of the column: the left side's, unless only the right side is
    // a column (or the left side is a literal or parameter).
    const bool leftIsValue = left.Kind() == TEvalNodeKind::Constant || left.Kind() == TEvalNodeKind::Parameter;
    // Column = 'x' uses the left side's collation, 'x' = column and a parameter compared with a
    // function result use the right side's, two columns use the left side's.
    const bool useRight = (left.Kind() != TEvalNodeKind::Column && right.Kind() == TEvalNodeKind::Column) ||
                          (leftIsValue && right.Kind() != TEvalNodeKind::Constant &&
                           right.Kind() != TEvalNodeKind::Parameter);
    cmp.Collation = &CollationOf(useRight ? b : a);
    // The comparison is wide when either side is a wide string.
    cmp.Wide = IsWide(a) || IsWide(b);
    return cmp;
  }
  if (!a.CanCompareTo(b)) Mismatch(a, b);
  return cmp;
}

TCondNodePtr TEvalBinder::BindPredicate(const TTdbBooleanFactor& f) {
  switch (f.FOperator) {
    case O::tcoIsNull:
    case O::tcoIsNotNull: {
      // IS NULL and IS NOT NULL need no comparator; NOT NULL is IS NULL negated.
      TCondNodePtr n = std::make_unique<TIsNullNode>(BindExpression(*f.FLeft));
      if (f.FOperator == O::tcoIsNotNull) n = std::make_unique<TNotNode>(std::move(n));
      return n;
    }
    case O::tcoBetween: {
      // The value is bound first and serves as the partner of both bounds; each bound gets its own
      // comparator, since the two may differ in type.
      TEvalNodePtr value = BindBefore(*f.FLeft);
      TEvalNodePtr low = BindOperand(*f.FRight, value.get());
      TEvalNodePtr high = BindOperand(*f.FRight2, value.get());
      const TComparator cl = Comparator(*value, *low), ch = Comparator(*value, *high);
      return std::make_unique<TBetweenNode>(std::move(value), std::move(low), std::move(high), cl, ch);
    }
    case O::tcoIn: {
      TEvalNodePtr value = BindBefore(*f.FLeft);
      std::vector<TInNode::TItem> items;
      // Each item is bound against the value and keeps its own comparator.
      for (const auto& item : f.FValueSet->FItems) {
        TEvalNodePtr n = BindOperand(*item, value.get());
        const TComparator cmp = Comparator(*value, *n);
        items.push_back({std::move(n), cmp});
      }
      return std::make_unique<TInNode>(std::move(value), std::move(items));
    }
    case O::tcoLike:
    case O::tcoHas: {
      TEvalNodePtr value = BindBefore(*f.FLeft);
      // Both sides bind without a partner, so neither takes the other's type.
      TEvalNodePtr pattern = BindBefore(*f.FRight);
      const TTdbDataType& a = value->Type();
      const TTdbDataType& b = pattern->Type();
      // Each side must be a string or an untyped NULL.
      if (!(IsStringType(a) || IsNullType(a)) || !(IsStringType(b) || IsNullType(b))) Mismatch(a, b);
      const TComparator cmp = Comparator(*value, *pattern);
      // When either side is NULL-typed the comparator has no collation and the engine collation is
      // used; -1 marks the absence of ESCAPE.
      return std::make_unique<TLikeNode>(std::move(value), std::move(pattern),
                                         cmp.Collation ? *cmp.Collation : EngineCollation(),
                                         f.FHasEscape ? static_cast<int>(f.FLikeEscapeChar) : -1,
                                         f.FOperator == O::tcoHas);
    }
    case O::tcoEqual: case O::tcoEqualNull: case O::tcoUnequal: case O::tcoLess:
    case O::tcoLessOrEqual: case O::tcoGreater: case O::tcoGreaterOrEqual: {
      TEvalNodePtr left, right;
      // With only the left side a bare literal or parameter, the right side is bound first so that
      // 5 < column can give 5 the column's type.
      if (IsBareLiteralOrParameter(*f.FLeft) && !IsBareLiteralOrParameter(*f.FRight)) {
        right = BindBefore(*f.FRight);
        left = BindOperand(*f.FLeft, right.get());
      } else {
        left = BindBefore(*f.FLeft);
        right = BindOperand(*f.FRight, left.get());
      }
      const TComparator cmp = Comparator(*left, *right);
      return std::make_unique<TCompareNode>(f.FOperator, std::move(left), std::move(right), cmp);
    }
    default: break;
  }
  // Any other operator raises error 187 with the operator's text.
  throw ETdbEngine(187, {Arg(FindComparisonString(f.FOperator))});
}

// --- The public objects ----------------------------------------------------------------

std::unique_ptr<TTdbBoundExpression> TEvalBinder::MakeExpression(const TTdbExpression& e,
                                                                 const TTdbEvalScope& scope) {
  std::unique_ptr<TTdbBoundExpression> bound(new TTdbBoundExpression());
  // The binder keeps a reference to this context, so it is created inside the bound object first
  // and lives as long as the root bound against it.
  bound->FContext = std::make_unique<TEvalContext>();
  bound->FContext->Columns = scope.Columns;
  bound->FContext->Parameters = scope.Parameters;
  bound->FContext->SubQueries = scope.SubQueries;
  bound->FRoot = TEvalBinder(*bound->FContext).BindExpression(e);
  return bound;
}

std::unique_ptr<TTdbBoundCondition> TEvalBinder::MakeCondition(const TTdbSearchCondition& c,
                                                               const TTdbEvalScope& scope) {
  std::unique_ptr<TTdbBoundCondition> bound(new TTdbBoundCondition());
  // Built the same way as MakeExpression, for a condition.
  bound->FContext = std::make_unique<TEvalContext>();
  bound->FContext->Columns = scope.Columns;
  bound->FContext->Parameters = scope.Parameters;
  bound->FContext->SubQueries = scope.SubQueries;
  bound->FRoot = TEvalBinder(*bound->FContext).BindCondition(c);
  return bound;
}

}  // namespace tdb
