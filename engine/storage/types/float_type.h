#pragma once
// Float: an 8-byte double. Two values are equal when they agree to 15 significant
// digits (FPrecision); otherwise the numeric order decides. FScale is the number of
// decimal places for display only.
#include "engine/storage/types/data_type.h"

namespace tdb {

class TTdbFloatType final : public TTdbDataType {
 public:
  TTdbFloatType(std::int16_t level, bool nullable, bool hasNullByte, int scale)
      : TTdbDataType(ctFloat, level, nullable, hasNullByte), FScale(scale) {}
  int GetDataSize() const override { return 8; }
  std::string GetSqlName() const override { return "DOUBLE"; }
  std::string GetTplName() const override { return "Real"; }
  TTdbSuperType GetSuperType() const override { return TTdbSuperType::Float; }
  int GetPrecision() const { return FPrecision; }
  int GetScale() const { return FScale; }

  void SetMinimum(std::uint8_t* field) const override;
  void SetMaximum(std::uint8_t* field) const override;
  void SetInteger(std::uint8_t* field, std::int64_t value) const override;
  // NaN is refused ("Cannot assign double.").
  void SetDouble(std::uint8_t* field, double value) const override;
  double GetDouble(const std::uint8_t* field) const override;
  int CompareValues(const std::uint8_t* a, const std::uint8_t* b) const override;
  // 15 significant digits; reading takes a decimal number with "." (error 46 else).
  std::string ConvertToString(const std::uint8_t* field) const override;
  void ConvertFromString(std::uint8_t* field, const std::string& text) const override;

 private:
  int FPrecision = 15;
  int FScale;
};

// The float order: equal when both agree to 15 significant digits. NaN (only from
// damaged data) sorts before every number.
int CompareDoubles(double a, double b);

}  // namespace tdb
