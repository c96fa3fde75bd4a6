/*
 * Maps type names to SQL types, and SQL types to column type codes, through two fixed tables.
 * kTypeNames is searched linearly in both directions and lets several names share one type, while
 * kTdbTypes is indexed directly by the enum's value.
 */
#include "engine/access/sql/sql_types.h"

#include <iterator>
#include <string_view>

#include "engine/access/sql/sql_text.h"

namespace tdb {
namespace {

// Name is compared with upper-cased input; Text is what GetSqlTypeName returns.
struct TTypeName {
  std::u16string_view Name;
  const char* Text;
  TTdbSqlType Type;
};

// In table order; the first name of a type is its name in texts.
constexpr TTypeName kTypeNames[] = {
    {u"AUTOINC", "AUTOINC", TTdbSqlType::sqlAutoInc},
    {u"BIGINT", "BIGINT", TTdbSqlType::sqlBigInt},
    {u"BOOLEAN", "BOOLEAN", TTdbSqlType::sqlBoolean},
    {u"BYTE", "BYTE", TTdbSqlType::sqlByte},
    {u"CHAR", "CHAR", TTdbSqlType::sqlChar},
    {u"DATE", "DATE", TTdbSqlType::sqlDate},
    {u"DECIMAL", "DECIMAL", TTdbSqlType::sqlDouble},
    {u"DOUBLE", "DOUBLE", TTdbSqlType::sqlDouble},
    {u"FLOAT", "FLOAT", TTdbSqlType::sqlDouble},
    {u"REAL", "REAL", TTdbSqlType::sqlDouble},
    {u"ENUM", "ENUM", TTdbSqlType::sqlEnum},
    {u"GUID", "GUID", TTdbSqlType::sqlGuid},
    {u"INTEGER", "INTEGER", TTdbSqlType::sqlInteger},
    {u"LINK", "LINK", TTdbSqlType::sqlLink},
    {u"LONGVARBINARY", "LONGVARBINARY", TTdbSqlType::sqlLongVarBinary},
    {u"LONGVARCHAR", "LONGVARCHAR", TTdbSqlType::sqlLongVarChar},
    {u"LONGVARWCHAR", "LONGVARWCHAR", TTdbSqlType::sqlLongVarWChar},
    {u"RELATION", "RELATION", TTdbSqlType::sqlRelation},
    {u"SMALLINT", "SMALLINT", TTdbSqlType::sqlSmallInt},
    {u"TIME", "TIME", TTdbSqlType::sqlTime},
    {u"TIMESTAMP", "TIMESTAMP", TTdbSqlType::sqlTimeStamp},
    {u"VARCHAR", "VARCHAR", TTdbSqlType::sqlVarChar},
    {u"VARWCHAR", "VARWCHAR", TTdbSqlType::sqlVarWChar},
    {u"WCHAR", "WCHAR", TTdbSqlType::sqlWChar},
};
// Adding a name means raising kSqlTypeNameCount in step, or the build stops.
static_assert(std::size(kTypeNames) == kSqlTypeNameCount);

// Column type codes indexed by TTdbSqlType.
constexpr std::uint8_t kTdbTypes[] = {kTdbTypeNone, 16, 2, 4, 3, 1, 1, 13, 6, 17, 5,
                                      9, 7, 11, 18, 18, 19, 20, 10, 12, 8, 21};

}  // namespace

const char* GetSqlTypeName(TTdbSqlType type) {
  // The first matching entry wins, so sqlDouble gives "DECIMAL", not "DOUBLE".
  for (const auto& t : kTypeNames)
    if (t.Type == type) return t.Text;
  // sqlNone, which no entry holds, gives an empty text.
  return "";
}

std::uint8_t GetTdbType(TTdbSqlType type) {
  const auto i = static_cast<std::size_t>(type);
  // Values past the table's end give kTdbTypeNone rather than reading outside the table.
  return i < std::size(kTdbTypes) ? kTdbTypes[i] : kTdbTypeNone;
}

std::optional<TTdbSqlType> FindSqlType(const std::u16string& name) {
  // Case is ignored by upper-casing first: "varchar" matches VARCHAR and gives sqlVarChar.
  const std::u16string upper = SqlUpperCase(name);
  for (const auto& t : kTypeNames)
    if (t.Name == upper) return t.Type;
  return std::nullopt;
}

}  // namespace tdb
