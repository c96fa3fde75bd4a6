#pragma once
// Internal: conversions between the engine types as expressions need them.
#include <string>

#include "engine/storage/types/data_value.h"

namespace tdb {

// The type an expression value of `type` is held in: nullable, level 6 (a RecordId
// as Integer).
const TTdbDataType* ExpressionType(const TTdbDataType* type);

// Assigns `source` to `target` (of another type): NULL stays NULL; a string becomes a
// Date by the dialect's date rules (day.month.year, month/day/year, year-month-day);
// a DOUBLE becomes a whole number by cutting off the fraction; everything else as the
// type objects assign (engine error 44 where no conversion exists).
void ConvertValue(const TTdbDataValue& source, TTdbDataValue& target);

// A literal's text converted to `type` at binding (strings compared with a column of
// another type).
void ConvertText(const std::u16string& text, TTdbDataValue& target);

bool IsStringType(const TTdbDataType& type);
bool IsWholeType(const TTdbDataType& type);
bool IsNumberType(const TTdbDataType& type);
bool IsNullType(const TTdbDataType& type);

}  // namespace tdb
