#pragma once
// The comparison data: three tables (clubs, players, matches) with NULLs, umlauts,
// mixed case, dates and floats, loaded alike into an engine database and into SQLite.
//
// In SQLite the text columns carry the collation "ENGINE", a second rendering of the
// engine's string order written here from its rules: letters compare without regard
// to case, accented letters as their base letter ("Österreich" sorts under O); of two
// strings equal so far, the one whose first accented letter comes earlier is the
// greater. With it, comparisons, ORDER BY, DISTINCT and GROUP BY of text columns
// follow the same rule in both.
#include <sqlite3.h>

#include <string>

namespace toto::tdbsql::test {

// Makes the container `path` (absolute, ending in ".tdbd") with the tables.
void BuildEngineCorpus(const std::string& path);
// Creates the tables in an open SQLite database and registers the collation.
void BuildSqliteCorpus(sqlite3* db);

}  // namespace toto::tdbsql::test
