/*
 * Prints a column type back as SQL text: the type name, the parameters its kind takes, then NOT
 * NULL when it is set, for example CHAR(10) NOT NULL. Numbers are written in decimal, and names
 * and strings go through the quoting helpers.
 */
#include "engine/access/sql/sql_column_type.h"

#include "engine/access/sql/sql_print.h"
#include "engine/access/sql/sql_text.h"

namespace tdb {
namespace {

std::u16string Number(std::int32_t n) { return Utf8ToWide(std::to_string(n)); }

}  // namespace

std::u16string TTdbSqlTypeSpec::GetSqlText() const {
  using S = TTdbSqlType;
  std::u16string out = Utf8ToWide(GetSqlTypeName(FType));
  switch (FType) {
    case S::sqlChar:
    case S::sqlVarChar:
    case S::sqlWChar:
    case S::sqlVarWChar:
      out += u"(";
      out += Number(FSize);
      out += u")";
      if (!FCollation.empty()) out += u" COLLATE " + QuoteSqlName(FCollation);
      break;
    case S::sqlDouble:
    case S::sqlTime:
      out += u"(";
      out += Number(FPrecision);
      out += u")";
      break;
    case S::sqlAutoInc:
      out += u"(";
      // An empty indication prints only the number, as "(1)"; otherwise the quoted indication
      // comes first, followed by a comma.
      if (!FAutoIncIndication.empty()) out += QuoteSqlString(FAutoIncIndication) + u", ";
      out += Number(FAutoIncValue) + u")";
      if (FUnique) out += u" UNIQUE";
      return out;  // never nullable, so NOT NULL is not written
    case S::sqlLink:
    case S::sqlRelation:
      out += u"(";
      out += QuoteSqlName(FLinkTable);
      out += u")";
      break;
    case S::sqlEnum:
      out += u"(";
      // Each value is quoted as a string, with values separated by commas; an empty list prints
      // "()".
      for (size_t i = 0; i < FEnumValues.size(); ++i) {
        if (i) out += u", ";
        out += QuoteSqlString(FEnumValues[i]);
      }
      out += u")";
      break;
    // Other types print their name alone, followed by NOT NULL when it is set.
    default:
      break;
  }
  if (FNotNull) out += u" NOT NULL";
  return out;
}

}  // namespace tdb
