/*
 * Turns the engine's CSV output and SQLite's query results into the same rows of strings, so that
 * a test can compare them with ==. Both readers pass every non-NULL cell through Canonical, which
 * respells a cell that parses wholly as a number, and both write the same marker for NULL.
 * ReadCsvRows tells NULL from the empty string by quoting, and QuerySqlite tells them apart by
 * SQLite's column type. ShowRows only renders rows for failure messages.
 */
#include "tests/tools/tdbsql/result_comparison.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace toto::tdbsql::test {
namespace {

// Both readers put this text in a cell for NULL, so NULLs from either side compare equal.
const char* const kNull = "<NULL>";

// A text that is wholly a number is spelled with 12 significant digits: both sides
// compute in doubles, but sums may round differently in the last places.
std::string Canonical(const std::string& text) {
  // Without this early return an empty text would pass the end check (end equals c_str()) and come
  // back as "0".
  if (text.empty()) return text;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // A text with anything after the number stays as it is: for "1900-02-27", strtod stops at the
  // first '-'.
  if (end != text.c_str() + text.size()) return text;
  char buffer[40];
  // For example, 0.30000000000000004 gives "0.3" and "12.50" gives "12.5"; -0.0 is mapped to 0.0
  // so that "-0" and "0" agree.
  std::snprintf(buffer, sizeof buffer, "%.12G", v == 0 ? 0.0 : v);
  return buffer;
}

}  // namespace

std::vector<ResultRow> ReadCsvRows(const std::string& csv) {
  std::vector<ResultRow> rows;
  ResultRow row;
  std::string field;
  // quoted is true while inside quotes; wasQuoted remembers that the current field had quotes, so
  // "" becomes the empty string while an empty unquoted field becomes kNull.
  bool quoted = false, wasQuoted = false;
  auto endField = [&] {
    row.push_back(wasQuoted || !field.empty() ? Canonical(field) : kNull);
    field.clear();
    wasQuoted = false;
  };
  for (std::size_t i = 0; i < csv.size(); ++i) {
    const char c = csv[i];
    if (quoted) {
      // Inside quotes a doubled quote stands for one literal quote, and the index skips the second
      // one.
      if (c == '"' && i + 1 < csv.size() && csv[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = wasQuoted = true;
    } else if (c == ',') {
      endField();
    } else if (c == '\r' && i + 1 < csv.size() && csv[i + 1] == '\n') {
      endField();
      rows.push_back(std::move(row));
      row.clear();
      ++i;
    } else {
      field += c;
    }
  }
  // A row or field left after the last CR LF means the output did not end with a complete line;
  // "a," also raises here.
  if (!row.empty() || !field.empty()) throw std::runtime_error("CSV does not end with CR LF");
  if (rows.empty()) throw std::runtime_error("CSV without header line");
  // The first row is the header, so it is dropped.
  rows.erase(rows.begin());
  return rows;
}

std::vector<ResultRow> QuerySqlite(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
    throw std::runtime_error(std::string("SQLite: ") + sqlite3_errmsg(db));
  std::vector<ResultRow> rows;
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    ResultRow row;
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
      switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_NULL: row.push_back(kNull); break;
        case SQLITE_FLOAT: {
          char buffer[40];
          // Printing with 17 digits loses nothing before Canonical rounds to 12, which is the same
          // path that CSV numbers take.
          std::snprintf(buffer, sizeof buffer, "%.17G", sqlite3_column_double(stmt, i));
          row.push_back(Canonical(buffer));
          break;
        }
        default: row.push_back(Canonical(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i))));
      }
    }
    rows.push_back(std::move(row));
  }
  // The message is copied before finalize so that it is still the failing step's message. The
  // statement is finalized on both paths.
  const std::string error = rc == SQLITE_DONE ? "" : sqlite3_errmsg(db);
  sqlite3_finalize(stmt);
  if (!error.empty()) throw std::runtime_error("SQLite: " + error);
  return rows;
}

std::string ShowRows(const std::vector<ResultRow>& rows) {
  std::string out;
  for (const ResultRow& r : rows) {
    out += "  ";
    // For example {"Köln", "<NULL>"} becomes "  Köln | <NULL>".
    for (std::size_t i = 0; i < r.size(); ++i) out += (i > 0 ? " | " : "") + r[i];
    out += "\n";
  }
  return out;
}

}  // namespace toto::tdbsql::test
