#pragma once
// Shared helpers of the SQL parser tests.
#include <memory>
#include <string>
#include <vector>

#include "engine/access/sql/sql_parser.h"
#include "engine/access/sql/sql_text.h"

namespace tdb::test {

inline std::vector<std::unique_ptr<TTdbSqlCommand>> ParseAll(const std::string& sql,
                                                              bool odbc = false) {
  TSqlParser parser(Utf8ToWide(sql));
  parser.SetOdbcCompatible(odbc);
  return parser.ParseAllStatements(nullptr);
}

inline std::string Text(const TTdbSqlNode& node) { return WideToUtf8(node.GetSqlText()); }

// The statements written back, joined by " | ".
inline std::string Reprint(const std::string& sql, bool odbc = false) {
  std::string out;
  for (const auto& c : ParseAll(sql, odbc)) {
    if (!out.empty()) out += " | ";
    out += Text(*c);
  }
  return out;
}

// The first select of a query statement.
inline TTdbSqlSelectExpression& FirstSelect(TTdbSqlCommand& command) {
  auto& query = dynamic_cast<TTdbSqlQuery&>(command);
  return dynamic_cast<TTdbSqlSelectExpression&>(*query.FTableExpression->FTerm->FPrimitive);
}

}  // namespace tdb::test
