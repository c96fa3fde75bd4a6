#pragma once
// The arithmetic operators of expressions, for the type objects' GetResultDataType,
// GetResultDataTypeWith and CalculateWith (type_arithmetic.cpp).
//
// Result types (always nullable, level 6; NULL in either operand gives NULL):
//   whole numbers (SmallInt, Byte, Boolean, Integer, BigInt, RecordId, Link):
//     +, -, *, DIV, MOD, unary minus  -> Integer, or BigInt when an operand is BigInt
//     /                               -> DOUBLE
//   DOUBLE with any number: +, -, *, /, MOD -> DOUBLE; DIV -> BigInt
//   strings: + (also written "||") concatenates -> VARCHAR (VARWCHAR when one side is
//     wide) of the summed maximum lengths, at most the type's largest length; the
//     collation of the left side
//   Date +/- whole number (days) -> Date; whole number + Date -> Date; Date - Date ->
//     Integer (days)
//   TimeStamp +/- number (days, the fraction as time of day) -> TimeStamp; TimeStamp
//     or Date minus TimeStamp or Date (one of them a TimeStamp) -> DOUBLE (days)
//   Time +/- whole number (milliseconds) -> Time; Time - Time -> Integer (milliseconds)
//   the untyped NULL with anything -> the NULL type
// Every other pair raises "Cannot perform this operation on these data types.", every
// other single operand "Cannot perform the operation on this data type." (engine error
// 135). Results outside the result type's range raise engine error 81, a zero divisor
// of /, DIV or MOD engine error 178.
#include <cstdint>

namespace tdb {

enum class TTdbArithmeticOp : std::uint8_t {
  aoAdd, aoSubtract, aoMultiply, aoDivide, aoIntDivide, aoModulo, aoNegate
};

}  // namespace tdb
