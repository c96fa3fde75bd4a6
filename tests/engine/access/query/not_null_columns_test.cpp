// NOT NULL columns in queries: indexes over them (lasting and made for a query), and
// their NULLs on the empty side of an outer join.
#include <algorithm>

#include "tests/engine/access/query/query_fixture.h"

namespace tdb::test {
namespace {

// Verein (2 clubs) and Spieler (players; VID is the club, NULL or a missing club too).
struct ClubFixture : QueryFixture {
  ClubFixture() : QueryFixture(false) {
    Exec(u"CREATE TABLE Verein (ID INTEGER NOT NULL, Name VARCHAR(20) NOT NULL, PRIMARY KEY (ID))");
    Exec(u"CREATE TABLE Spieler (ID INTEGER NOT NULL, VID INTEGER, Name VARCHAR(20) NOT NULL, Tore INTEGER)");
    Exec(u"INSERT INTO Verein VALUES (1, 'Bayern');"
         u"INSERT INTO Verein VALUES (2, 'Bochum');"
         u"INSERT INTO Spieler VALUES (1, 1, 'klos', 3);"
         u"INSERT INTO Spieler VALUES (2, 1, 'Abel', 0);"
         u"INSERT INTO Spieler VALUES (3, 7, 'Zorn', NULL)");
  }
};

struct Case {
  const char16_t* Sql;
  std::vector<std::string> Rows;  // in order when the query sorts, else sorted here
};

void Check(QueryFixture& fx, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Sql));
    std::vector<std::string> got = Flat(fx.Select(c.Sql));
    std::vector<std::string> want = c.Rows;
    if (std::u16string(c.Sql).find(u"ORDER BY") == std::u16string::npos) {
      std::sort(got.begin(), got.end());
      std::sort(want.begin(), want.end());
    }
    EXPECT_EQ(got, want);
  }
}

TEST(NotNullColumns, StringConditionsReadThroughIndexes) {
  ClubFixture fx;
  // First through the index a query makes for itself, then through a lasting one that
  // has taken later writes.
  Check(fx, {{u"SELECT ID FROM Spieler WHERE Name = 'klos'", {"1"}},
             {u"SELECT Name FROM Spieler WHERE Name > 'b' AND Name < 'Z' ORDER BY Name DESC", {"klos"}},
             {u"SELECT ID FROM Verein WHERE Name = 'BOCHUM'", {"2"}}});
  fx.Exec(u"CREATE INDEX SpielerName ON Spieler (Name)");
  fx.Exec(u"INSERT INTO Spieler VALUES (4, 2, 'Losilla', 1);"
          u"UPDATE Spieler SET Name = 'Abele' WHERE ID = 2");
  Check(fx, {{u"SELECT ID FROM Spieler WHERE Name = 'klos'", {"1"}},
             {u"SELECT Name FROM Spieler WHERE Name > 'b' AND Name < 'Z' ORDER BY Name DESC", {"Losilla", "klos"}},
             {u"SELECT ID FROM Spieler WHERE Name >= 'ab' ORDER BY ID", {"1", "2", "3", "4"}},
             {u"SELECT ID FROM Spieler WHERE Name LIKE 'Lo%'", {"4"}}});
}

TEST(NotNullColumns, EmptySideOfOuterJoinReadsNull) {
  ClubFixture fx;
  Check(fx, {
      {u"SELECT v.Name FROM Verein v LEFT JOIN Spieler s ON s.VID = v.ID WHERE s.ID IS NULL", {"Bochum"}},
      {u"SELECT v.Name FROM Verein v LEFT JOIN Spieler s ON s.VID = v.ID WHERE s.Name IS NULL", {"Bochum"}},
      {u"SELECT s.Name, v.ID FROM Verein v RIGHT JOIN Spieler s ON s.VID = v.ID WHERE v.Name IS NULL",
       {"Zorn|NULL"}},
      {u"SELECT v.Name, s.Name FROM Verein v FULL JOIN Spieler s ON s.VID = v.ID WHERE v.ID IS NULL OR s.ID IS NULL",
       {"Bochum|NULL", "NULL|Zorn"}},
      {u"SELECT v.Name, s.ID + 1, s.Name || '!' FROM Verein v LEFT JOIN Spieler s ON s.VID = v.ID WHERE v.ID = 2",
       {"Bochum|NULL|NULL"}},
      // A real empty value of the joined side is no NULL.
      {u"SELECT s.Name FROM Verein v LEFT JOIN Spieler s ON s.VID = v.ID WHERE s.Tore = 0", {"Abel"}},
      {u"SELECT v.Name, MIN(s.Name), MAX(s.ID), COUNT(s.ID) FROM Verein v LEFT JOIN Spieler s ON s.VID = v.ID "
       u"GROUP BY v.Name",
       {"Bayern|Abel|2|2", "Bochum|NULL|NULL|0"}},
  });
}

}  // namespace
}  // namespace tdb::test
