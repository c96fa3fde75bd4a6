/*
 * Classifies data types by their super type and moves values between types for the evaluation
 * nodes. ExpressionType gives the nullable level-6 form of a type that the binder uses for
 * constants and conversions. ConvertText parses text into a value of the target's type, and
 * ConvertValue copies a value into a differently typed target, sending strings through ConvertText
 * and range-checking floats that go into whole-number types.
 */
#include "engine/access/eval/eval_convert.h"

#include <cmath>
#include <cstdio>

#include "engine/access/sql/sql_date_literal.h"
#include "engine/storage/errors/exceptions.h"
#include "engine/storage/types/integer_type.h"
#include "engine/storage/types/win1252.h"

namespace tdb {

bool IsStringType(const TTdbDataType& type) { return type.GetSuperType() == TTdbSuperType::String; }
bool IsWholeType(const TTdbDataType& type) { return type.GetSuperType() == TTdbSuperType::Integer; }
bool IsNumberType(const TTdbDataType& type) {
  return IsWholeType(type) || type.GetSuperType() == TTdbSuperType::Float;
}
bool IsNullType(const TTdbDataType& type) { return type.GetSuperType() == TTdbSuperType::Null; }

const TTdbDataType* ExpressionType(const TTdbDataType* type) {
  // Returned unchanged when NULL-typed or already nullable at level 6.
  if (IsNullType(*type) || (type->GetNullable() && type->GetLevel() == 6)) return type;
  const TTdbDataType* t = type->GetNullableType(true)->GetLevelType(6);
  // RecordId is never nullable; its values fit an Integer.
  if (!t->GetNullable() && IsWholeType(*t)) return GetDataType(ctInteger, true, 6);
  return t;
}

void ConvertText(const std::u16string& text, TTdbDataValue& target) {
  const TTdbDataType& t = target.Type();
  if (t.GetColumnType() == ctDate) {
    const TSqlDate d = ReadSqlDate(text);
    // Dates are read by the SQL date reader; a null result makes the target NULL.
    if (d.IsNull) return target.SetNull();
    return target.SetDate({d.Year, d.Month, d.Day});
  }
  if (IsStringType(t)) return target.SetWideString(text);
  // Every other type parses the text from its ANSI form.
  target.ConvertFromString(WideToAnsi(text));
}

void ConvertValue(const TTdbDataValue& source, TTdbDataValue& target) {
  if (source.IsNull()) return target.SetNull();
  const TTdbDataType& s = source.Type();
  const TTdbDataType& t = target.Type();
  // String sources go through text parsing unless the target is a string or binary.
  if (IsStringType(s) && !IsStringType(t) && t.GetSuperType() != TTdbSuperType::Binary)
    return ConvertText(source.GetWideString(), target);
  if (s.GetSuperType() == TTdbSuperType::Float && IsWholeType(t)) {
    // Truncates toward zero: 3.9 gives 3 and -3.9 gives -3, then the result is checked against the
    // target's range.
    const double v = std::trunc(source.GetDouble());
    const auto& whole = static_cast<const TTdbIntegerType&>(t);
    // 2^63 itself is above every 64-bit value although it equals the maximum as a double.
    if (!(v >= static_cast<double>(whole.Minimum()) && v <= static_cast<double>(whole.Maximum()) &&
          v < 9.2233720368547758e18)) {
      char text[40];
      std::snprintf(text, sizeof text, "%.15g", v);
      // Error 81 carries the value printed with 15 significant digits and the type's bounds.
      throw ETdbEngine(81, {Arg(text), Arg(t.GetSqlName()), Arg(std::to_string(whole.Minimum())),
                            Arg(std::to_string(whole.Maximum()))});
    }
    return target.SetDouble(v);
  }
  target.Assign(source);
}

}  // namespace tdb
