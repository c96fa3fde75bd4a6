/*
 * Manages where a value's bytes live. Own gives the value a fresh zeroed buffer sized for its
 * type, optionally filled from given bytes, while SetReference points it at bytes it does not hold
 * and sets the reference flag. The constructors, assignment and DoneValue all go through Own, so
 * they end with an own buffer even when the source was a reference. Arithmetic builds an own
 * result of the type's result type and lets the type write into it.
 */
#include "engine/storage/types/data_value.h"

#include <cstring>

namespace tdb {

TTdbDataValue::TTdbDataValue(const TTdbDataType* type) : FDataType(type) { Own(type, nullptr); }

TTdbDataValue::TTdbDataValue(const TTdbDataValue& other) : FDataType(other.FDataType) {
  Own(other.FDataType, other.FField);
}

TTdbDataValue& TTdbDataValue::operator=(const TTdbDataValue& other) {
  if (this != &other) Own(other.FDataType, other.FField);
  return *this;
}

// The buffer is one byte longer than the type's size and zero-filled; the stored type code never
// carries the reference flag.
void TTdbDataValue::Own(const TTdbDataType* type, const std::uint8_t* bytes) {
  // Copy first: `bytes` may lie in our own buffer.
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(type->GetSize()) + 1, 0);
  if (bytes != nullptr) std::memcpy(buffer.data(), bytes, static_cast<std::size_t>(type->GetSize()));
  FBuffer.swap(buffer);
  FDataType = type;
  FField = FBuffer.data();
  FTypeCode = static_cast<std::uint16_t>(type->GetColumnType()) & 0x7FFF;
}

void TTdbDataValue::SetReference(const TTdbDataType* type, std::uint8_t* field) {
  // Dropping the own buffer means the value now depends on the caller keeping `field` alive.
  FBuffer.clear();
  FDataType = type;
  FField = field;
  FTypeCode = (static_cast<std::uint16_t>(type->GetColumnType()) & 0x7FFF) | kReferenceFlag;
}

void TTdbDataValue::SetReference(TTdbDataValue& other) {
  // Without this check the value would clear its own buffer while pointing into it.
  if (&other == this) return;
  SetReference(other.FDataType, other.FField);
}

void TTdbDataValue::DoneValue() { Own(FDataType, nullptr); }

TTdbDataValue TTdbDataValue::CalculateWith(TTdbArithmeticOp op) const {
  const TTdbDataType* type = FDataType->GetResultDataType(op);
  TTdbDataValue result(type);
  FDataType->CalculateWith(op, FField, *type, result.FField);
  return result;
}

TTdbDataValue TTdbDataValue::CalculateWith(TTdbArithmeticOp op, const TTdbDataValue& other) const {
  const TTdbDataType* type = FDataType->GetResultDataTypeWith(op, other.Type());
  TTdbDataValue result(type);
  FDataType->CalculateWith(op, FField, other.Type(), other.FField, *type, result.FField);
  return result;
}

}  // namespace tdb
