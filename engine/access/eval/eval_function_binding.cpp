// Binding of function calls: argument types are checked and the result type fixed.
#include <algorithm>

#include "engine/access/eval/eval_convert.h"
#include "engine/access/eval/eval_functions.h"
#include "engine/access/sql/sql_expression_tree.h"
#include "engine/access/sql/sql_text.h"
#include "engine/storage/errors/exceptions.h"
#include "engine/storage/types/string_type.h"

namespace tdb {

void WrongOperand() {
  throw ETdbEngine(135, {Arg("Cannot perform the operation on this data type.")});
}

void OutsideRange(const std::string& valueText) { throw ETdbEngine(43, {Arg(valueText)}); }

// Arguments are evaluated left to right. With FNullArgsGiveNull, the first NULL ends the call:
// later arguments are not evaluated and FImpl is not run.
const TTdbDataValue& TCallNode::Evaluate() {
  TCallArgs values{};
  for (std::size_t i = 0; i < FArgs.size(); ++i) {
    values[i] = &FArgs[i]->Evaluate();
    if (FNullArgsGiveNull && values[i]->IsNull()) {
      // A result of the null type is left as it is; any other result buffer is set to NULL.
      if (!IsNullType(*FType)) FValue.SetNull();
      return FValue;
    }
  }
  FImpl(*this, values);
  return FValue;
}

namespace {

using F = TSqlStdFunctionId;
using D = TTdbDataFunc;
using ST = TTdbSuperType;
using Args = std::vector<TEvalNodePtr>;

const TTdbDataType& TypeOf(const Args& a, std::size_t i) { return a[i]->Type(); }
// The null type passes every argument check, so a NULL literal binds wherever a value is allowed.
bool NullOr(const TTdbDataType& t, bool ok) { return ok || IsNullType(t); }

// An index at or past the argument count passes, so the Need* checks with a bound also cover
// optional arguments, such as the second argument of LTRIM.
void NeedString(const Args& a, std::size_t i) {
  if (i < a.size() && !NullOr(TypeOf(a, i), IsStringType(TypeOf(a, i)))) WrongOperand();
}
void NeedNumber(const Args& a, std::size_t i) {
  if (i < a.size() && !NullOr(TypeOf(a, i), IsNumberType(TypeOf(a, i)))) WrongOperand();
}
void NeedWhole(const Args& a, std::size_t i) {
  if (i < a.size() && !NullOr(TypeOf(a, i), IsWholeType(TypeOf(a, i)))) WrongOperand();
}
void NeedStringOrNumber(const Args& a, std::size_t i) {
  const TTdbDataType& t = TypeOf(a, i);
  if (!NullOr(t, IsStringType(t) || IsNumberType(t))) WrongOperand();
}
// Date parts need a Date or TimeStamp, time parts a Time or TimeStamp.
void NeedDateLike(const Args& a, std::size_t i) {
  const ST s = TypeOf(a, i).GetSuperType();
  // A NULL argument is accepted here as well.
  if (s != ST::Date && s != ST::TimeStamp && s != ST::Null) WrongOperand();
}
void NeedTimeLike(const Args& a, std::size_t i) {
  const ST s = TypeOf(a, i).GetSuperType();
  if (s != ST::Time && s != ST::TimeStamp && s != ST::Null) WrongOperand();
}
void NeedAllWhole(const Args& a) {
  for (std::size_t i = 0; i < a.size(); ++i) NeedWhole(a, i);
}

// A single wide-string argument makes the whole result wide.
bool AnyWide(const Args& a) {
  return std::any_of(a.begin(), a.end(),
                     [](const TEvalNodePtr& n) { return n->Type().GetColumnType() == ctWideString; });
}
std::string CollationName(const TTdbDataType& t) {
  const auto* s = dynamic_cast<const TTdbStringType*>(&t);
  return s ? s->GetCollationName() : std::string();
}
// The length is clamped to 1 through the kind's maximum, so a requested 0 gives 1. The result is
// nullable and of level 6.
const TTdbDataType* StringResult(bool wide, int maxLength, const std::string& collation = {}) {
  const int limit = wide ? kMaxWideStringLength : kMaxAnsiStringLength;
  return GetStringType(wide ? ctWideString : ctString, true, 6, collation,
                       std::clamp(maxLength, 1, limit));
}
// The string type of the first argument as an expression value (Char as VARCHAR(1)).
const TTdbDataType* SameString(const Args& a) {
  const TTdbDataType& t = TypeOf(a, 0);
  // A NULL first argument has no string type of its own, so the result becomes VARCHAR(1), the
  // same as for Char.
  if (IsNullType(t)) return StringResult(false, 1);
  if (t.GetColumnType() == ctChar) return StringResult(false, 1);
  return ExpressionType(&t);
}
const TTdbDataType* LongString(const Args& a) {
  // Used where the result length cannot be bounded at binding; the collation is taken from the
  // first argument, and stays empty when it is not a string.
  const bool wide = AnyWide(a);
  return StringResult(wide, wide ? kMaxWideStringLength : kMaxAnsiStringLength,
                      a.empty() ? std::string() : CollationName(TypeOf(a, 0)));
}
const TTdbDataType* IntegerResult() { return GetDataType(ctInteger, true, 6); }
// BIGINT stays BIGINT, and every other whole type widens to INTEGER.
const TTdbDataType* WholeResult(const TTdbDataType& t) {
  return GetDataType(t.GetColumnType() == ctBigInt ? ctBigInt : ctInteger, true, 6);
}
const TTdbDataType* FloatResult() { return GetFloatType(true, 6, 0); }
const TTdbDataType* DateResult(int code) { return GetDateTimeType(code, true, 6, -1, 4); }

// Takes the arguments by reference, so that a result type computed from them in the
// same call is read before they move.
TEvalNodePtr Call(const TTdbDataType* type, TFunctionImpl impl, Args&& args, TEvalContext& ctx) {
  return std::make_unique<TCallNode>(type, impl, std::move(args), ctx);
}

// Matching ignores case. An unknown field raises engine error 50 with the original text; DayOfWeek
// has no EXTRACT name.
TDatePart ExtractPart(const std::u16string& field) {
  const std::u16string f = SqlUpperCase(field);
  if (f == u"YEAR") return TDatePart::Year;
  if (f == u"MONTH") return TDatePart::Month;
  if (f == u"DAY") return TDatePart::Day;
  if (f == u"WEEKDAY") return TDatePart::WeekDay;
  if (f == u"WEEKDAYNAME") return TDatePart::WeekDayName;
  if (f == u"WEEK") return TDatePart::Week;
  if (f == u"HOUR") return TDatePart::Hour;
  if (f == u"MINUTE") return TDatePart::Minute;
  if (f == u"SECOND") return TDatePart::Second;
  if (f == u"MILLISECOND") return TDatePart::Millisecond;
  throw ETdbEngine(50, {Arg(WideToUtf8(field))});
}

TEvalNodePtr DatePart(TDatePart part, Args&& args, TEvalContext& ctx) {
  // Hour through Millisecond need a time part; every other part needs a date part.
  const bool timePart = part == TDatePart::Hour || part == TDatePart::Minute ||
                        part == TDatePart::Second || part == TDatePart::Millisecond;
  if (timePart) NeedTimeLike(args, 0);
  else NeedDateLike(args, 0);
  const TTdbDataType* type =
      part == TDatePart::WeekDayName ? StringResult(false, 9) : IntegerResult();
  auto node = std::make_unique<TCallNode>(type, FnDatePart, std::move(args), ctx);
  // FnDatePart reads the part back from FOption.
  node->FOption = static_cast<int>(part);
  return node;
}

}  // namespace

TEvalNodePtr MakeStdFunction(const TSqlStdFunction& f, Args a, TEvalContext& ctx) {
  switch (f.FFunction) {
    case F::sfAbs:
      NeedNumber(a, 0);
      // A whole argument takes the type its negation gives, because a negative input is negated
      // into it; other numbers give a float.
      return Call(IsWholeType(TypeOf(a, 0)) ? TypeOf(a, 0).GetResultDataType(TTdbArithmeticOp::aoNegate)
                                            : FloatResult(), FnAbs, std::move(a), ctx);
    case F::sfCeiling:
    case F::sfFloor:
    case F::sfInt: {
      NeedNumber(a, 0);
      const TTdbDataType& t = TypeOf(a, 0);
      // Whole arguments keep a whole type. INT of a float gives BIGINT, while CEILING and FLOOR of
      // a float stay float.
      const TTdbDataType* type = IsWholeType(t) ? WholeResult(t)
                                 : f.FFunction == F::sfInt ? GetDataType(ctBigInt, true, 6)
                                                           : FloatResult();
      const TFunctionImpl impl = f.FFunction == F::sfCeiling ? FnCeiling
                                 : f.FFunction == F::sfFloor ? FnFloor
                                                             : FnInt;
      return Call(type, impl, std::move(a), ctx);
    }
    case F::sfFrac: NeedNumber(a, 0); return Call(FloatResult(), FnFrac, std::move(a), ctx);
    case F::sfExp: NeedNumber(a, 0); return Call(FloatResult(), FnExp, std::move(a), ctx);
    case F::sfLog: NeedNumber(a, 0); return Call(FloatResult(), FnLog, std::move(a), ctx);
    case F::sfSqrt: NeedNumber(a, 0); return Call(FloatResult(), FnSqrt, std::move(a), ctx);
    case F::sfRealVal:
      NeedStringOrNumber(a, 0);
      return Call(FloatResult(), FnRealVal, std::move(a), ctx);
    case F::sfRound: {
      NeedNumber(a, 0);
      // The place count is optional and, when given, must be whole.
      NeedWhole(a, 1);
      const TTdbDataType& t = TypeOf(a, 0);
      return Call(IsWholeType(t) ? WholeResult(t) : FloatResult(), FnRound, std::move(a), ctx);
    }
    case F::sfRandom:
      NeedWhole(a, 0);
      // The result has the argument's whole type, widened by WholeResult.
      return Call(WholeResult(TypeOf(a, 0)), FnRandom, std::move(a), ctx);
    case F::sfCharLength:
    case F::sfLength:
      NeedString(a, 0);
      return Call(IntegerResult(), FnLength, std::move(a), ctx);
    case F::sfChr: NeedWhole(a, 0); return Call(StringResult(false, 1), FnChr, std::move(a), ctx);
    case F::sfDigitStr:
      NeedStringOrNumber(a, 0);
      // A string argument keeps its string type; a number gets room for 40 characters.
      return Call(IsStringType(TypeOf(a, 0)) ? SameString(a) : StringResult(false, 40), FnDigitStr,
                  std::move(a), ctx);
    case F::sfExchange:
      // All three arguments must be strings; an absent one passes the bounds check.
      for (std::size_t i = 0; i < 3; ++i) NeedString(a, i);
      return Call(LongString(a), FnExchange, std::move(a), ctx);
    case F::sfFillStr:
      NeedString(a, 0);
      NeedWhole(a, 1);
      NeedString(a, 2);
      // FILLSTR is implemented by FnPad.
      return Call(LongString(a), FnPad, std::move(a), ctx);
    case F::sfNTimes:
      NeedString(a, 0);
      NeedWhole(a, 1);
      return Call(LongString(a), FnNTimes, std::move(a), ctx);
    case F::sfLower: NeedString(a, 0); return Call(SameString(a), FnLower, std::move(a), ctx);
    case F::sfUpper: NeedString(a, 0); return Call(SameString(a), FnUpper, std::move(a), ctx);
    case F::sfLTrim:
      NeedString(a, 0);
      NeedString(a, 1);
      return Call(SameString(a), FnLTrim, std::move(a), ctx);
    case F::sfRTrim: NeedString(a, 0); return Call(SameString(a), FnRTrim, std::move(a), ctx);
    case F::sfTrim: {
      NeedString(a, 0);
      // Built directly rather than through Call because the trim mode and character must be stored
      // on the node.
      auto node = std::make_unique<TCallNode>(SameString(a), FnTrim, std::move(a), ctx);
      node->FOption = static_cast<int>(f.FTrimMode);
      // Without an explicit character, a blank is trimmed.
      node->FText = f.FTrimCharacterGiven ? f.FTrimCharacter : u" ";
      return node;
    }
    case F::sfSubstring:
      NeedString(a, 0);
      NeedWhole(a, 1);
      NeedWhole(a, 2);
      return Call(SameString(a), FnSubstring, std::move(a), ctx);
    case F::sfStr:
      NeedNumber(a, 0);
      NeedWhole(a, 1);
      NeedWhole(a, 2);
      // Arguments from the fourth on, when present, must all be strings.
      for (std::size_t i = 3; i < a.size(); ++i) NeedString(a, i);
      return Call(StringResult(false, 255), FnStr, std::move(a), ctx);
    case F::sfCurrentDate: return Call(DateResult(ctDate), FnCurrentDate, std::move(a), ctx);
    case F::sfCurrentTime: return Call(DateResult(ctTime), FnCurrentTime, std::move(a), ctx);
    case F::sfCurrentTimeStamp:
      return Call(DateResult(ctTimeStamp), FnCurrentTimeStamp, std::move(a), ctx);
    // The field name is resolved at binding, so an unknown field fails before any row is read.
    case F::sfExtract: return DatePart(ExtractPart(f.FExtractField), std::move(a), ctx);
    default:
      break;
  }
  // Standard functions not handled above raise engine error 187 with their name.
  throw ETdbEngine(187, {Arg(f.Info().Name)});
}

TEvalNodePtr MakeDataFunction(const TTdbDataFunctionCall& f, Args a, TEvalContext& ctx) {
  switch (f.FFunction) {
    case D::dfSin: NeedNumber(a, 0); return Call(FloatResult(), FnSin, std::move(a), ctx);
    case D::dfCos: NeedNumber(a, 0); return Call(FloatResult(), FnCos, std::move(a), ctx);
    case D::dfArcTan: NeedNumber(a, 0); return Call(FloatResult(), FnArcTan, std::move(a), ctx);
    case D::dfAscii: NeedString(a, 0); return Call(IntegerResult(), FnAscii, std::move(a), ctx);
    case D::dfPos:
      NeedString(a, 0);
      NeedString(a, 1);
      return Call(IntegerResult(), FnPos, std::move(a), ctx);
    case D::dfScan:
      NeedString(a, 0);
      NeedString(a, 1);
      NeedWhole(a, 2);
      return Call(IntegerResult(), FnScan, std::move(a), ctx);
    case D::dfLeftStr:
    case D::dfRightStr:
      NeedString(a, 0);
      NeedWhole(a, 1);
      return Call(SameString(a), f.FFunction == D::dfLeftStr ? FnLeftStr : FnRightStr,
                  std::move(a), ctx);
    case D::dfFillStr:
      break;  // the standard FILLSTR of the same name is always found first
    case D::dfHexStr:
      // Every argument, however many there are, must be whole.
      NeedAllWhole(a);
      return Call(StringResult(false, 255), FnHexStr, std::move(a), ctx);
    case D::dfYear: return DatePart(TDatePart::Year, std::move(a), ctx);
    case D::dfMonth: return DatePart(TDatePart::Month, std::move(a), ctx);
    case D::dfWeek: return DatePart(TDatePart::Week, std::move(a), ctx);
    case D::dfDayOfWeek: return DatePart(TDatePart::DayOfWeek, std::move(a), ctx);
    case D::dfWeekDayNo: return DatePart(TDatePart::WeekDay, std::move(a), ctx);
    case D::dfDay: return DatePart(TDatePart::Day, std::move(a), ctx);
    case D::dfHour: return DatePart(TDatePart::Hour, std::move(a), ctx);
    case D::dfMinute: return DatePart(TDatePart::Minute, std::move(a), ctx);
    case D::dfSecond: return DatePart(TDatePart::Second, std::move(a), ctx);
    case D::dfMillisecond: return DatePart(TDatePart::Millisecond, std::move(a), ctx);
    case D::dfCombineDateTime:
      // The first argument supplies the date and the second the time of day.
      NeedDateLike(a, 0);
      NeedTimeLike(a, 1);
      return Call(DateResult(ctTimeStamp), FnCombineDateTime, std::move(a), ctx);
    case D::dfMakeTime: NeedAllWhole(a); return Call(DateResult(ctTime), FnMakeTime, std::move(a), ctx);
    case D::dfMakeDate: NeedAllWhole(a); return Call(DateResult(ctDate), FnMakeDate, std::move(a), ctx);
    case D::dfMakeDateTime:
      NeedAllWhole(a);
      return Call(DateResult(ctTimeStamp), FnMakeDateTime, std::move(a), ctx);
    case D::dfTimeStr:
    case D::dfDateStr:
    case D::dfDateTimeStr: {
      // TimeStr needs a time part; DateStr and DateTimeStr need a date part.
      if (f.FFunction == D::dfTimeStr) NeedTimeLike(a, 0);
      else NeedDateLike(a, 0);
      NeedString(a, 1);
      auto node = std::make_unique<TCallNode>(StringResult(false, 255), FnDateText, std::move(a), ctx);
      // FnDateText reads the function back from FOption to choose its default format.
      node->FOption = static_cast<int>(f.FFunction);
      return node;
    }
    // GUIDs come from the context's generator, which has a fixed seed.
    case D::dfNewGuid: return Call(GetDataType(ctGuid, true, 6), FnNewGuid, std::move(a), ctx);
  }
  // Data functions that reach here, such as FILLSTR, raise engine error 187 with their name.
  throw ETdbEngine(187, {Arg(f.Info().Name)});
}

}  // namespace tdb
