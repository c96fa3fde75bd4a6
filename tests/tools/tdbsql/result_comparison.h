#pragma once
// Results of both engines in one form: rows of cells, NULL apart from every text,
// numbers in one canonical spelling, so that rows compare as strings.
#include <sqlite3.h>

#include <string>
#include <vector>

namespace toto::tdbsql::test {

using ResultRow = std::vector<std::string>;

// The rows of tdbsql's CSV output (RFC 4180; an empty unquoted field is NULL), the
// header line left out.
std::vector<ResultRow> ReadCsvRows(const std::string& csv);
// The rows of an SQLite query; raises std::runtime_error with SQLite's message.
std::vector<ResultRow> QuerySqlite(sqlite3* db, const std::string& sql);
// Rows as lines for failure messages.
std::string ShowRows(const std::vector<ResultRow>& rows);

}  // namespace toto::tdbsql::test
