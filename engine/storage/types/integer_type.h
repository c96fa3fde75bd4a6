#pragma once
// SmallInt, Byte, Boolean, Integer, BigInt, RecordId and Link: an integer of the
// type's width. Boolean stores 1 for every value other than 0. RecordId and Link are
// 0 for no value.
#include "engine/storage/types/data_type.h"

namespace tdb {

class TTdbIntegerType final : public TTdbDataType {
 public:
  TTdbIntegerType(std::int16_t code, std::int16_t level, bool nullable, bool hasNullByte);
  int GetDataSize() const override { return FWidth; }
  std::string GetSqlName() const override;
  std::string GetTplName() const override { return "Integer"; }
  TTdbSuperType GetSuperType() const override { return TTdbSuperType::Integer; }
  std::int64_t Minimum() const { return FMin; }
  std::int64_t Maximum() const { return FMax; }

  void SetMinimum(std::uint8_t* field) const override;
  void SetMaximum(std::uint8_t* field) const override;
  // Values outside the range raise engine error 81 (value, SQL name, minimum, maximum).
  void SetInteger(std::uint8_t* field, std::int64_t value) const override;
  std::int64_t GetInteger(const std::uint8_t* field) const override;
  // Whole numbers only; others raise "Cannot assign double.".
  void SetDouble(std::uint8_t* field, double value) const override;
  double GetDouble(const std::uint8_t* field) const override;
  int CompareValues(const std::uint8_t* a, const std::uint8_t* b) const override;
  // Decimal text; Boolean "True"/"False" (reading also accepts a number).
  std::string ConvertToString(const std::uint8_t* field) const override;
  void ConvertFromString(std::uint8_t* field, const std::string& text) const override;

 private:
  int FWidth;
  std::int64_t FMin;
  std::int64_t FMax;
};

}  // namespace tdb
