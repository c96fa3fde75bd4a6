#pragma once
// A value in memory: its type and its field bytes, either held by the value itself or
// referring into a record buffer, so that reading and writing a column works directly
// on the record. The 16-bit type code carries bit 15 while the value is a reference.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/types/data_type.h"

namespace tdb {

class TTdbDataValue {
 public:
  static constexpr std::uint16_t kReferenceFlag = 0x8000;

  TTdbDataValue() : TTdbDataValue(GetNullType()) {}
  // An own value of the type, NULL (or zero where the type is not nullable).
  explicit TTdbDataValue(const TTdbDataType* type);
  // Copies hold their own bytes, also when the original is a reference.
  TTdbDataValue(const TTdbDataValue& other);
  TTdbDataValue& operator=(const TTdbDataValue& other);

  const TTdbDataType& Type() const { return *FDataType; }
  // The type code, with bit 15 set for a reference.
  std::uint16_t TypeCode() const { return FTypeCode; }
  bool IsReference() const { return (FTypeCode & kReferenceFlag) != 0; }

  // Refers to the column bytes at `field` (a record buffer plus the column's position),
  // which must stay valid while the value refers to them.
  void SetReference(const TTdbDataType* type, std::uint8_t* field);
  // Refers to the bytes of another value (its own buffer or its reference).
  void SetReference(TTdbDataValue& other);
  // Back to an own NULL value of the current type.
  void DoneValue();

  std::uint8_t* Field() { return FField; }
  const std::uint8_t* Field() const { return FField; }

  bool IsNull() const { return FDataType->IsNull(FField); }
  void SetNull() { FDataType->SetNull(FField); }
  void SetInteger(std::int64_t v) { FDataType->SetInteger(FField, v); }
  std::int64_t GetInteger() const { return FDataType->GetInteger(FField); }
  void SetDouble(double v) { FDataType->SetDouble(FField, v); }
  double GetDouble() const { return FDataType->GetDouble(FField); }
  void SetDate(const TTdbDate& v) { FDataType->SetDate(FField, v); }
  TTdbDate GetDate() const { return FDataType->GetDate(FField); }
  void SetTime(std::int64_t ticks) { FDataType->SetTime(FField, ticks); }
  std::int64_t GetTime() const { return FDataType->GetTime(FField); }
  void SetTimeStamp(const TTdbTimeStamp& v) { FDataType->SetTimeStamp(FField, v); }
  TTdbTimeStamp GetTimeStamp() const { return FDataType->GetTimeStamp(FField); }
  void SetAnsiString(const std::string& v) { FDataType->SetAnsiString(FField, v); }
  void SetAnsiStringRef(std::string_view v) { FDataType->SetAnsiStringRef(FField, v); }
  std::string GetAnsiString() const { return FDataType->GetAnsiString(FField); }
  void SetWideString(const std::u16string& v) { FDataType->SetWideString(FField, v); }
  std::u16string GetWideString() const { return FDataType->GetWideString(FField); }
  void SetGuid(const TTdbGuid& v) { FDataType->SetGuid(FField, v); }
  TTdbGuid GetGuid() const { return FDataType->GetGuid(FField); }
  void SetBytes(std::span<const std::uint8_t> v) { FDataType->SetBytes(FField, v); }
  std::vector<std::uint8_t> GetBytes() const { return FDataType->GetBytes(FField); }
  void SetObject(TTdbObject* v) { FDataType->SetObject(FField, v); }
  TTdbObject* GetObject() const { return FDataType->GetObject(FField); }
  std::string ConvertToString() const { return FDataType->ConvertToString(FField); }
  void ConvertFromString(const std::string& s) { FDataType->ConvertFromString(FField, s); }

  // Assigns another value, converting (engine error 44 where no conversion exists).
  void Assign(const TTdbDataValue& source) {
    FDataType->Assign(FField, source.Type(), source.Field());
  }
  // A new value of the result type: op this, and this op other (rules at
  // TTdbDataType::GetResultDataTypeWith).
  TTdbDataValue CalculateWith(TTdbArithmeticOp op) const;
  TTdbDataValue CalculateWith(TTdbArithmeticOp op, const TTdbDataValue& other) const;
  // 0 when either is NULL, else 1 smaller, 2 equal, 3 greater.
  int CompareTo(const TTdbDataValue& other) const {
    return FDataType->CompareTo(FField, other.Type(), other.Field());
  }

 private:
  void Own(const TTdbDataType* type, const std::uint8_t* bytes);

  const TTdbDataType* FDataType;
  std::uint16_t FTypeCode = 0;
  std::uint8_t* FField = nullptr;
  std::vector<std::uint8_t> FBuffer;
};

}  // namespace tdb
