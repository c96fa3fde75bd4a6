// The comparison corpus: SELECT statements run through tdbsql --csv against the engine
// and through SQLite on the same data (corpus_database.h). Results agree row for row
// where ORDER BY fixes the order, as multisets otherwise.
//
// Where the dialect's text or result differs from SQLite's, the case gives SQLite's
// spelling of the same question and a comment names the rule of the dialect that
// decides. Rules used throughout:
//   TOP     "SELECT TOP n" of the dialect is SQLite's "LIMIT n".
//   DATE    A string literal compared with a Date column takes the column's type and
//           is read as day.month.year; SQLite keeps dates as ISO text.
//   BIND    An unqualified column binds to the first table in FROM order that has
//           it; SQLite refuses such a name as ambiguous.
//   ALLANY  "x op ALL (query)" holds when op holds against every row, "x = ANY
//           (query)" when it holds against one; SQLite has neither, so MAX and IN
//           stand in (the subqueries give no NULLs).
//   SORT    ORDER BY names columns of the result (by name, table.name or number);
//           a column that is not selected is unknown (engine error 50), where SQLite
//           sorts by any column. Such cases select the sort key.
//   GROUP   A grouped result comes in the order of its grouping columns; SQLite
//           leaves it open, so its side says ORDER BY.
//   COLLATE Text compares by the column's collation (case and accents folded), which
//           the SQLite tables carry as "ENGINE".
#include <sqlite3.h>

#include <algorithm>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "tests/tools/tdbsql/corpus_database.h"
#include "tests/tools/tdbsql/result_comparison.h"
#include "tools/tdbsql/shell/shell.h"

namespace toto::tdbsql::test {
namespace {

struct CorpusCase {
  const char* Engine;
  const char* Sqlite;  // nullptr: the same text
  bool Ordered;        // ORDER BY fixes the order of every row
};

class SqliteCorpus : public testing::Test {
 protected:
  void SetUp() override {
    FPath = FDir.File("Corpus.tdbd");
    BuildEngineCorpus(FPath);
    ASSERT_EQ(sqlite3_open(":memory:", &FSqlite), SQLITE_OK);
    BuildSqliteCorpus(FSqlite);
  }
  void TearDown() override { sqlite3_close(FSqlite); }

  void Compare(const std::vector<CorpusCase>& cases) {
    for (const CorpusCase& c : cases) {
      SCOPED_TRACE(c.Engine);
      std::istringstream in;
      std::ostringstream out, err;
      const int code = RunShell({FPath, "--csv", "-c", c.Engine}, in, out, err);
      EXPECT_EQ(code, 0) << err.str();
      if (code != 0) continue;
      std::vector<ResultRow> engine = ReadCsvRows(out.str());
      std::vector<ResultRow> sqlite = QuerySqlite(FSqlite, c.Sqlite != nullptr ? c.Sqlite : c.Engine);
      EXPECT_FALSE(sqlite.empty()) << "a case without rows shows little";
      if (!c.Ordered) {
        std::sort(engine.begin(), engine.end());
        std::sort(sqlite.begin(), sqlite.end());
      }
      EXPECT_EQ(engine, sqlite) << "engine:\n" << ShowRows(engine) << "SQLite:\n" << ShowRows(sqlite);
    }
  }

  toto::test::TempDir FDir;
  std::string FPath;
  sqlite3* FSqlite = nullptr;
};

TEST_F(SqliteCorpus, FiltersNullsDatesAndStrings) {
  Compare({
      {"SELECT ID_Verein, Name, Ort FROM Verein", nullptr, false},
      {"SELECT * FROM Verein ORDER BY ID_Verein", nullptr, true},
      {"SELECT Name, Etat FROM Verein WHERE Etat > 100 ORDER BY Etat DESC, Name", nullptr, true},
      {"SELECT Name FROM Verein WHERE Ort IS NULL", nullptr, false},
      {"SELECT Name FROM Verein WHERE Gegruendet IS NOT NULL AND Etat IS NULL", nullptr, false},
      {"SELECT Name, Etat FROM Verein WHERE Etat IN (40, 90, 110) ORDER BY Name", nullptr, true},
      // A comparison with NULL is unknown: NOT keeps such rows out as well.
      {"SELECT Name FROM Verein WHERE NOT (Etat < 100)", nullptr, false},
      {"SELECT Name FROM Verein WHERE Etat < 100 OR Ort = 'Köln'", nullptr, false},
      {"SELECT Name, Tore FROM Spieler WHERE Tore BETWEEN 3 AND 9 ORDER BY Tore, Name", nullptr, true},
      // COLLATE, in this and the next five cases: case and umlauts folded ("arminia"
      // after "1. FC", "Österreich" under O, 'BAYERN MÜNCHEN' equal to "Bayern München").
      {"SELECT Name FROM Verein ORDER BY Name", nullptr, true},
      {"SELECT Name FROM Verein WHERE Name = 'BAYERN MÜNCHEN'", nullptr, false},
      {"SELECT Name FROM Verein WHERE Name >= 'o' AND Name < 'T' ORDER BY Name", nullptr, true},
      {"SELECT Position, Name FROM Spieler WHERE Position > 'm' AND Position < 'T' ORDER BY Position DESC, Name",
       nullptr, true},
      {"SELECT Name, Ort FROM Verein ORDER BY 2, 1", nullptr, true},
      {"SELECT Name FROM Verein WHERE Name LIKE 'B%'", nullptr, false},
      // DATE
      {"SELECT Name, Gegruendet FROM Verein WHERE Gegruendet >= '01.01.1900' AND Gegruendet <= '31.12.1909' "
       "ORDER BY Gegruendet",
       "SELECT Name, Gegruendet FROM Verein WHERE Gegruendet >= '1900-01-01' AND Gegruendet <= '1909-12-31' "
       "ORDER BY Gegruendet",
       true},
      // DATE
      {"SELECT Name FROM Verein WHERE Gegruendet = '29.09.1887'",
       "SELECT Name FROM Verein WHERE Gegruendet = '1887-09-29'", false},
      // DATE: both days included.
      {"SELECT ID_Spiel, Datum FROM Spiel WHERE Datum BETWEEN '07.03.2020' AND '08.03.2020' ORDER BY ID_Spiel",
       "SELECT ID_Spiel, Datum FROM Spiel WHERE Datum BETWEEN '2020-03-07' AND '2020-03-08' ORDER BY ID_Spiel", true},
      // DATE: a leap day.
      {"SELECT Name FROM Spieler WHERE Geboren = '29.02.2000'", "SELECT Name FROM Spieler WHERE Geboren = '2000-02-29'",
       false},
      {"SELECT Name, Geboren FROM Spieler ORDER BY Geboren DESC, Name", nullptr, true},
      {"SELECT DISTINCT Position FROM Spieler", nullptr, false},
      {"SELECT DISTINCT Etat FROM Verein ORDER BY Etat", nullptr, true},
      // TOP
      {"SELECT TOP 3 Name, Etat FROM Verein ORDER BY Etat DESC",
       "SELECT Name, Etat FROM Verein ORDER BY Etat DESC LIMIT 3", true},
      // TOP; SORT: the sort key is selected.
      {"SELECT TOP 5 Name, Marktwert FROM Spieler ORDER BY Marktwert DESC, Name",
       "SELECT Name, Marktwert FROM Spieler ORDER BY Marktwert DESC, Name LIMIT 5", true},
      // TOP without ORDER BY: the first rows found, here in record order (SQLite's rowid).
      {"SELECT TOP 4 Name FROM Spieler", "SELECT Name FROM Spieler ORDER BY rowid LIMIT 4", true},
      {"SELECT Name, Tore * 2 + 1 FROM Spieler WHERE Tore > 5 ORDER BY Name", nullptr, true},
      {"SELECT ID_Spiel, ToreHeim - ToreGast FROM Spiel ORDER BY ID_Spiel", nullptr, true},
      {"SELECT Name, CASE WHEN Tore >= 10 THEN 'viel' WHEN Tore > 0 THEN 'wenig' ELSE 'keine' END FROM Spieler",
       nullptr, false},
      {"SELECT Name || ' (' || Ort || ')' FROM Verein WHERE Ort IS NOT NULL", nullptr, false},
  });
}

TEST_F(SqliteCorpus, Joins) {
  Compare({
      {"SELECT s.Name, v.Name FROM Spieler s JOIN Verein v ON s.ID_Verein = v.ID_Verein", nullptr, false},
      {"SELECT s.Name, v.Name FROM Spieler s INNER JOIN Verein v ON v.ID_Verein = s.ID_Verein WHERE v.Etat < 100",
       nullptr, false},
      // A player without club, or with a club that does not exist, appears once with NULLs.
      {"SELECT s.Name, v.Name FROM Spieler s LEFT OUTER JOIN Verein v ON s.ID_Verein = v.ID_Verein", nullptr, false},
      {"SELECT v.Name, s.Name FROM Spieler s RIGHT OUTER JOIN Verein v ON s.ID_Verein = v.ID_Verein", nullptr,
       false},
      {"SELECT v.Name, s.Name FROM Verein v FULL OUTER JOIN Spieler s ON s.ID_Verein = v.ID_Verein", nullptr, false},
      {"SELECT v.Name, s.Tore FROM Verein v LEFT JOIN Spieler s ON s.ID_Verein = v.ID_Verein WHERE s.Tore IS NULL",
       nullptr, false},
      // The same table twice, and three tables.
      // SORT: sp.ID_Spiel is selected to be sorted by.
      {"SELECT h.Name, g.Name, sp.Datum, sp.ID_Spiel FROM Spiel sp JOIN Verein h ON sp.ID_Heim = h.ID_Verein "
       "JOIN Verein g ON sp.ID_Gast = g.ID_Verein ORDER BY sp.Datum, sp.ID_Spiel",
       nullptr, true},
      // COLLATE: 'dortmund' equals "Dortmund".
      {"SELECT s.Name, v.Ort FROM Spieler s, Verein v WHERE s.ID_Verein = v.ID_Verein AND v.Ort = 'dortmund'",
       nullptr, false},
      {"SELECT a.Name, b.Name FROM Verein a CROSS JOIN Verein b WHERE a.ID_Verein < b.ID_Verein AND a.Etat = b.Etat",
       nullptr, false},
      // The application's shape: every column of both tables, a date range, two sort keys.
      {"SELECT * FROM Spiel sp JOIN Verein v ON sp.ID_Heim = v.ID_Verein "
       "WHERE Datum >= '07.03.2020' AND Datum <= '15.03.2020' ORDER BY Datum, ID_Spiel",
       // DATE
       "SELECT * FROM Spiel sp JOIN Verein v ON sp.ID_Heim = v.ID_Verein "
       "WHERE Datum >= '2020-03-07' AND Datum <= '2020-03-15' ORDER BY Datum, ID_Spiel",
       true},
      // BIND: Name and ID_Verein are the player's (Spieler comes first).
      {"SELECT Name, Ort FROM Spieler s JOIN Verein v ON s.ID_Verein = v.ID_Verein WHERE ID_Verein = 2",
       "SELECT s.Name, Ort FROM Spieler s JOIN Verein v ON s.ID_Verein = v.ID_Verein WHERE s.ID_Verein = 2", false},
      {"SELECT v.Name, sp.ID_Spiel FROM Verein v JOIN Spiel sp ON sp.ID_Heim = v.ID_Verein OR sp.ID_Gast = v.ID_Verein "
       "WHERE v.ID_Verein = 12",
       nullptr, false},
  });
}

TEST_F(SqliteCorpus, GroupingAndAggregates) {
  Compare({
      {"SELECT ID_Verein, COUNT(*) FROM Spieler GROUP BY ID_Verein", nullptr, false},
      {"SELECT Position, COUNT(*), SUM(Tore), MIN(Geboren), MAX(Marktwert) FROM Spieler GROUP BY Position", nullptr,
       false},
      {"SELECT ID_Verein, AVG(Marktwert) FROM Spieler GROUP BY ID_Verein HAVING COUNT(*) >= 2 ORDER BY ID_Verein",
       nullptr, true},
      {"SELECT v.Name, COUNT(*) FROM Verein v JOIN Spieler s ON v.ID_Verein = s.ID_Verein GROUP BY v.Name "
       "HAVING SUM(s.Tore) > 10",
       nullptr, false},
      {"SELECT COUNT(*), COUNT(Ort), COUNT(Etat), SUM(Etat), MIN(Name), MAX(Gegruendet) FROM Verein", nullptr, false},
      {"SELECT COUNT(*) FROM Spieler WHERE Tore IS NULL", nullptr, false},
      {"SELECT Position, COUNT(*) FROM Spieler GROUP BY Position ORDER BY 2 DESC, 1", nullptr, true},
      {"SELECT DISTINCT ID_Heim FROM Spiel ORDER BY ID_Heim", nullptr, true},
      {"SELECT Datum, SUM(ToreHeim + ToreGast) FROM Spiel GROUP BY Datum ORDER BY Datum", nullptr, true},
  });
}

TEST_F(SqliteCorpus, SubqueriesAndSetOperations) {
  Compare({
      {"SELECT Name FROM Verein WHERE ID_Verein IN (SELECT ID_Heim FROM Spiel WHERE ToreHeim > ToreGast)", nullptr,
       false},
      {"SELECT Name FROM Verein WHERE ID_Verein NOT IN (SELECT ID_Gast FROM Spiel)", nullptr, false},
      {"SELECT Name FROM Verein v WHERE EXISTS (SELECT ID_Spieler FROM Spieler s "
       "WHERE s.ID_Verein = v.ID_Verein AND s.Tore >= 10)",
       nullptr, false},
      {"SELECT Name FROM Verein v WHERE NOT EXISTS (SELECT ID_Spieler FROM Spieler s WHERE s.ID_Verein = v.ID_Verein)",
       nullptr, false},
      // ALLANY
      {"SELECT Name FROM Spieler WHERE Marktwert >= ALL (SELECT Marktwert FROM Spieler WHERE Position = 'Tor')",
       "SELECT Name FROM Spieler WHERE Marktwert >= (SELECT MAX(Marktwert) FROM Spieler WHERE Position = 'Tor')",
       false},
      // ALLANY
      {"SELECT Name FROM Spieler WHERE Tore = ANY (SELECT ToreHeim FROM Spiel WHERE ToreHeim IS NOT NULL)",
       "SELECT Name FROM Spieler WHERE Tore IN (SELECT ToreHeim FROM Spiel WHERE ToreHeim IS NOT NULL)", false},
      {"SELECT ID_Heim FROM Spiel UNION SELECT ID_Gast FROM Spiel", nullptr, false},
      {"SELECT ID_Heim FROM Spiel UNION ALL SELECT ID_Gast FROM Spiel", nullptr, false},
      {"SELECT ID_Verein FROM Verein EXCEPT SELECT ID_Heim FROM Spiel", nullptr, false},
      {"SELECT ID_Heim FROM Spiel INTERSECT SELECT ID_Gast FROM Spiel", nullptr, false},
  });
}

// NOT NULL columns: through an index the query makes, and read as NULL on the empty
// side of an outer join.
TEST_F(SqliteCorpus, NotNullColumns) {
  Compare({
      // COLLATE
      {"SELECT Name FROM Spieler WHERE Name > 'k' AND Name < 'P' ORDER BY Name DESC", nullptr, true},
      {"SELECT v.Name, s.Name FROM Verein v LEFT JOIN Spieler s ON s.ID_Verein = v.ID_Verein WHERE s.Name IS NULL",
       nullptr, false},
      {"SELECT v.Ort, MAX(s.Tore), MIN(s.Name) FROM Verein v LEFT JOIN Spieler s ON s.ID_Verein = v.ID_Verein "
       "GROUP BY v.Ort",
       nullptr, false},
      // GROUP: in order of ID_Verein, NULL first.
      {"SELECT ID_Verein, COUNT(*) FROM Spieler GROUP BY ID_Verein",
       "SELECT ID_Verein, COUNT(*) FROM Spieler GROUP BY ID_Verein ORDER BY ID_Verein", true},
  });
}

}  // namespace
}  // namespace toto::tdbsql::test
