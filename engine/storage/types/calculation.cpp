// Arithmetic on typed values: which operand types fit an operation, the type of the
// result, and the result itself.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/storage/errors/exceptions.h"
#include "engine/storage/types/data_type.h"
#include "engine/storage/types/misc_types.h"
#include "engine/storage/types/string_type.h"

namespace tdb {
namespace {

using ST = TTdbSuperType;
using Op = TTdbCalcOperation;

// Messages handed to Fail: the first when an operand pair does not fit an operation, the second
// when a single operand does not.
constexpr const char* kNotForThese = "Cannot perform this operation on these data types.";
constexpr const char* kNotForThis = "Cannot perform the operation on this data type.";

// Operands are classed by super type, except dates, untyped NULL and wide text, which are tested
// by their exact column type.
bool IsWhole(const TTdbDataType& t) { return t.GetSuperType() == ST::Integer; }
bool IsNumber(const TTdbDataType& t) { return IsWhole(t) || t.GetSuperType() == ST::Float; }
bool IsText(const TTdbDataType& t) { return t.GetSuperType() == ST::String; }
bool IsDate(const TTdbDataType& t) { return t.GetColumnType() == ctDate; }
bool IsUntypedNull(const TTdbDataType& t) { return t.GetColumnType() == ctNull; }
bool IsWideText(const TTdbDataType& t) { return t.GetColumnType() == ctWideString; }

// Characters a text operand holds at most: Char one, the strings their maximum.
int TextMaxLength(const TTdbDataType& t) {
  // Any operand that is not a TTdbStringType counts as one character, so a string of maximum 10
  // joined with such an operand gives 11.
  if (const auto* s = dynamic_cast<const TTdbStringType*>(&t)) return s->GetMaxLength();
  return 1;
}

// The left operand's collation wins. The right one's is used only when the left is not a string
// type, and the name is empty when neither is.
std::string CollationName(const TTdbDataType& a, const TTdbDataType& b) {
  if (const auto* s = dynamic_cast<const TTdbStringType*>(&a)) return s->GetCollationName();
  if (const auto* s = dynamic_cast<const TTdbStringType*>(&b)) return s->GetCollationName();
  return std::string();
}

// Negate, and any value not listed, falls through to "-".
const char* Symbol(Op op) {
  switch (op) {
    case Op::Add: return "+";
    case Op::Subtract: return "-";
    case Op::Multiply: return "*";
    case Op::Divide: return "/";
    case Op::IntDivide: return "DIV";
    case Op::Modulo: return "MOD";
    case Op::Negate: break;
  }
  return "-";
}

[[noreturn]] void DivisionByZero() { throw ETdbEngine(178); }

// Engine error 81 carries the expression text, the type name and BigInt's lowest and highest
// values.
[[noreturn]] void BigIntOverflow(const std::string& expression) {
  throw ETdbEngine(81, {Arg(expression), Arg("BigInt"),
                        Arg(std::to_string(std::numeric_limits<std::int64_t>::min())),
                        Arg(std::to_string(std::numeric_limits<std::int64_t>::max()))});
}

// Add, Subtract and Multiply catch overflow through the builtins. For IntDivide, the lowest value
// DIV -1 is the one quotient that cannot be represented. Any MOD -1 is 0, so it is set directly,
// because the lowest value % -1 is undefined in C++. Divide and Negate give 0 here; a whole Divide
// has a Float result type and goes to FloatResult.
std::int64_t WholeResult(Op op, std::int64_t x, std::int64_t y) {
  std::int64_t r = 0;
  bool overflow = false;
  switch (op) {
    case Op::Add: overflow = __builtin_add_overflow(x, y, &r); break;
    case Op::Subtract: overflow = __builtin_sub_overflow(x, y, &r); break;
    case Op::Multiply: overflow = __builtin_mul_overflow(x, y, &r); break;
    case Op::IntDivide:
      if (y == 0) DivisionByZero();
      overflow = x == std::numeric_limits<std::int64_t>::min() && y == -1;
      if (!overflow) r = x / y;
      break;
    case Op::Modulo:
      if (y == 0) DivisionByZero();
      r = y == -1 ? 0 : x % y;
      break;
    default: break;
  }
  if (overflow) BigIntOverflow(std::to_string(x) + " " + Symbol(op) + " " + std::to_string(y));
  return r;
}

// Every operation other than Add, Subtract and Multiply divides, after a zero divisor is rejected.
// Only Divide gets this far, because the accepted IntDivide and Modulo pairs are whole and yield
// BigInt.
double FloatResult(Op op, double x, double y) {
  switch (op) {
    case Op::Add: return x + y;
    case Op::Subtract: return x - y;
    case Op::Multiply: return x * y;
    default: break;
  }
  if (y == 0) DivisionByZero();
  return x / y;
}

// The packed date `days` days after (or before) `date`.
TTdbDate ShiftDate(const TTdbDate& date, std::int64_t days) {
  // The date becomes a day count, is shifted with an overflow check and is converted back. A sum
  // outside what DateOfDayCount accepts raises error 81 with the Date range.
  TTdbDate out;
  const std::int64_t start = DayCount(PackDate(date));
  std::int64_t target = 0;
  if (__builtin_add_overflow(start, days, &target) || !DateOfDayCount(target, out))
    throw ETdbEngine(81, {Arg(FormatDate(date) + " + " + std::to_string(days)), Arg("Date"),
                          Arg("0001-01-01"), Arg("9999-12-31")});
  return out;
}

}  // namespace

// Only Add and Negate act on a single operand. The untyped NULL keeps its own type, a whole number
// widens to a nullable BigInt at the same level, and a float stays a nullable float.
const TTdbDataType* TTdbDataType::GetResultDataType(TTdbCalcOperation op) const {
  if (op != Op::Add && op != Op::Negate) Fail(kNotForThis);
  if (IsUntypedNull(*this)) return this;
  if (IsWhole(*this)) return GetDataType(ctBigInt, true, GetLevel());
  if (GetSuperType() == ST::Float) return GetFloatType(true, GetLevel(), 0);
  Fail(kNotForThis);
}

// The checks run in order: Negate is refused, then the untyped NULL on either side wins. With
// whole numbers, / gives float and every other operation gives BigInt. A float pair refuses DIV
// and MOD. Texts join only with Add, so VARCHAR(30) + VARWCHAR(50) gives a wide string of 80,
// capped at kMaxWideStringLength. A date plus days keeps the date operand's own type object. The
// level is always the left operand's.
const TTdbDataType* TTdbDataType::GetResultDataTypeWith(TTdbCalcOperation op,
                                                         const TTdbDataType& other) const {
  const TTdbDataType& a = *this;
  const TTdbDataType& b = other;
  if (op == Op::Negate) Fail(kNotForThese);
  const int level = GetLevel();
  if (IsUntypedNull(a) || IsUntypedNull(b)) return GetNullType();
  if (IsWhole(a) && IsWhole(b))
    return op == Op::Divide ? GetFloatType(true, level, 0) : GetDataType(ctBigInt, true, level);
  if (IsNumber(a) && IsNumber(b) && op != Op::IntDivide && op != Op::Modulo)
    return GetFloatType(true, level, 0);
  if (IsText(a) && IsText(b) && op == Op::Add) {
    const bool wide = IsWideText(a) || IsWideText(b);
    const int cap = wide ? kMaxWideStringLength : kMaxAnsiStringLength;
    return GetStringType(wide ? ctWideString : ctString, true, level, CollationName(a, b),
                         std::min(cap, TextMaxLength(a) + TextMaxLength(b)));
  }
  if (IsDate(a) && IsWhole(b) && (op == Op::Add || op == Op::Subtract)) return &a;
  if (IsWhole(a) && IsDate(b) && op == Op::Add) return &b;
  if (IsDate(a) && IsDate(b) && op == Op::Subtract) return GetDataType(ctInteger, true, level);
  Fail(kNotForThese);
}

void TTdbDataType::CalculateWith(TTdbCalcOperation op, const std::uint8_t* field,
                                 std::uint8_t* result) const {
  // An untyped NULL result writes nothing. Negating the lowest BigInt raises error 81, because its
  // negation does not fit, and unary Add copies the value.
  const TTdbDataType* type = GetResultDataType(op);
  if (IsUntypedNull(*type)) return;
  if (IsNull(field)) return type->SetNull(result);
  if (IsWhole(*this)) {
    const std::int64_t x = GetInteger(field);
    if (op == Op::Negate && x == std::numeric_limits<std::int64_t>::min())
      BigIntOverflow("-(" + std::to_string(x) + ")");
    return type->SetInteger(result, op == Op::Negate ? -x : x);
  }
  const double x = GetDouble(field);
  type->SetDouble(result, op == Op::Negate ? -x : x);
}

void TTdbDataType::CalculateWith(TTdbCalcOperation op, const std::uint8_t* field,
                                 const TTdbDataType& otherType, const std::uint8_t* other,
                                 std::uint8_t* result) const {
  // Date minus date is tested first, as the difference in day counts. For a date and whole days,
  // Subtract negates the days, and the lowest value is guarded because negating it overflows. For
  // days plus a date, the left field supplies the days. Texts are read as wide when the result
  // type is wide, so an ANSI side is widened. An Integer super type goes through WholeResult, and
  // anything else through FloatResult.
  const TTdbDataType* type = GetResultDataTypeWith(op, otherType);
  if (IsUntypedNull(*type)) return;
  if (IsNull(field) || otherType.IsNull(other)) return type->SetNull(result);
  if (IsDate(*this) && IsDate(otherType))
    return type->SetInteger(result, DayCount(PackDate(GetDate(field))) -
                                        DayCount(PackDate(otherType.GetDate(other))));
  if (IsDate(*this)) {
    const std::int64_t days = otherType.GetInteger(other);
    if (op == Op::Subtract && days == std::numeric_limits<std::int64_t>::min())
      BigIntOverflow("-(" + std::to_string(days) + ")");
    return type->SetDate(result, ShiftDate(GetDate(field), op == Op::Subtract ? -days : days));
  }
  if (IsDate(otherType))
    return type->SetDate(result, ShiftDate(otherType.GetDate(other), GetInteger(field)));
  if (IsText(*type)) {
    if (IsWideText(*type))
      return type->SetWideString(result, GetWideString(field) + otherType.GetWideString(other));
    return type->SetAnsiString(result, GetAnsiString(field) + otherType.GetAnsiString(other));
  }
  if (type->GetSuperType() == ST::Integer)
    return type->SetInteger(result, WholeResult(op, GetInteger(field), otherType.GetInteger(other)));
  type->SetDouble(result, FloatResult(op, GetDouble(field), otherType.GetDouble(other)));
}

}  // namespace tdb
