#pragma once
// Date (packed 32-bit date, 0 NULL), Time (precision 2 or less: 16-bit minutes since
// midnight; otherwise 32-bit milliseconds) and TimeStamp (packed date, then 32-bit
// milliseconds; both 0 is NULL). Dates compare by day count, times by ticks, time
// stamps by date, then time.
#include "engine/storage/types/data_type.h"

namespace tdb {

class TTdbDateTimeType final : public TTdbDataType {
 public:
  TTdbDateTimeType(std::int16_t code, std::int16_t level, bool nullable, bool hasNullByte,
                   int precision)
      : TTdbDataType(code, level, nullable, hasNullByte), FPrecision(precision) {}
  int GetDataSize() const override;
  std::string GetSqlName() const override;
  std::string GetTplName() const override;
  TTdbSuperType GetSuperType() const override;
  int GetPrecision() const { return FPrecision; }
  bool StoresMinutes() const { return FPrecision <= 2; }

  void SetMinimum(std::uint8_t* field) const override;
  void SetMaximum(std::uint8_t* field) const override;
  // Invalid dates raise engine error 137, times outside 0 to 24:00 error 140,
  // time stamps with either 158.
  void SetDate(std::uint8_t* field, const TTdbDate& value) const override;
  TTdbDate GetDate(const std::uint8_t* field) const override;
  void SetTime(std::uint8_t* field, std::int64_t ticks) const override;
  std::int64_t GetTime(const std::uint8_t* field) const override;
  void SetTimeStamp(std::uint8_t* field, const TTdbTimeStamp& value) const override;
  TTdbTimeStamp GetTimeStamp(const std::uint8_t* field) const override;
  int CompareValues(const std::uint8_t* a, const std::uint8_t* b) const override;
  std::string ConvertToString(const std::uint8_t* field) const override;
  void ConvertFromString(std::uint8_t* field, const std::string& text) const override;

 private:
  void StoreTime(std::uint8_t* value, std::int64_t ticks) const;
  int FPrecision;
};

}  // namespace tdb
