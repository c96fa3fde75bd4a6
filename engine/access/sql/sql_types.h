#pragma once
// The dialect's data types: the SQL type of each type name and the column type code
// each SQL type gives.
#include <cstdint>
#include <optional>
#include <string>

namespace tdb {

enum class TTdbSqlType : std::uint8_t {
  sqlNone, sqlInteger, sqlSmallInt, sqlByte, sqlDouble, sqlChar, sqlVarChar, sqlTime, sqlDate,
  sqlTimeStamp, sqlBoolean, sqlAutoInc, sqlLongVarChar, sqlLongVarBinary, sqlWChar, sqlVarWChar,
  sqlLongVarWChar, sqlBigInt, sqlLink, sqlRelation, sqlEnum, sqlGuid
};

constexpr int kSqlTypeNameCount = 24;
constexpr std::uint8_t kTdbTypeNone = 255;

// The first type name of a SQL type ("" for sqlNone).
const char* GetSqlTypeName(TTdbSqlType type);
// The column type code of a SQL type (255 for sqlNone).
std::uint8_t GetTdbType(TTdbSqlType type);
// The SQL type of a type name, case ignored.
std::optional<TTdbSqlType> FindSqlType(const std::u16string& name);

}  // namespace tdb
