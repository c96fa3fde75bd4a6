// Forms of conditions and queries beyond the plain comparisons: a comparison with the
// single value of a subquery, subqueries in HAVING, HAS, CAST to every column type,
// and TABLE name as a key-set copy.
#include "tests/engine/access/query/query_fixture.h"

namespace tdb::test {
namespace {

// Matches 1 … 4 with Heimtore 1, 2, 3, NULL in competitions 10, 10, 20, 20;
// estimations for matches 2, 2 and 3.
struct FormsFixture : QueryFixture {
  FormsFixture() {
    Exec(u"INSERT INTO Spielpaarung (ID_Wettbewerb, Heimtore) VALUES (10, 1);"
         u"INSERT INTO Spielpaarung (ID_Wettbewerb, Heimtore) VALUES (10, 2);"
         u"INSERT INTO Spielpaarung (ID_Wettbewerb, Heimtore) VALUES (20, 3);"
         u"INSERT INTO Spielpaarung (ID_Wettbewerb, Heimtore) VALUES (20, NULL)");
    for (const char16_t* id : {u"2", u"2", u"3"})
      Exec(std::u16string(u"INSERT INTO Estimations (ID_Spielpaarung, Estimations_Quote) VALUES (") + id + u", 'E')");
  }
};

TEST(ScalarSubQuery, ComparesWithTheSingleValue) {
  FormsFixture fx;
  struct Case {
    const char16_t* Where;
    std::vector<std::string> Ids;
  };
  const std::vector<Case> cases = {
      {u"Heimtore = (SELECT MAX(ID_Spielpaarung) FROM Estimations)", {"3"}},
      {u"Heimtore < (SELECT MAX(ID_Spielpaarung) FROM Estimations)", {"1", "2"}},
      {u"NOT Heimtore >= (SELECT MIN(ID_Spielpaarung) FROM Estimations)", {"1"}},
      // No row: the comparison is Unknown.
      {u"Heimtore = (SELECT ID_Spielpaarung FROM Estimations WHERE ID_Spielpaarung > 9)", {}},
      {u"Heimtore = (SELECT ID_Spielpaarung FROM Estimations WHERE ID_Spielpaarung = 3)", {"3"}},
      // Correlated: the estimations' count of the match.
      {u"(SELECT COUNT(*) FROM Estimations e WHERE e.ID_Spielpaarung = s.ID_Spielpaarung) = 2", {}},
      {u"2 = (SELECT COUNT(*) FROM Estimations e WHERE e.ID_Spielpaarung = s.ID_Spielpaarung)", {"2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Where));
    const std::u16string sql = u"SELECT ID_Spielpaarung FROM Spielpaarung s WHERE " + std::u16string(c.Where) + u" ORDER BY 1";
    if (c.Where[0] == u'(') {
      // A subquery stands only on the right of a comparison.
      EXPECT_EQ(fx.StatementError(sql), 56);
      continue;
    }
    EXPECT_EQ(Column(fx.Select(sql), 0), c.Ids);
  }
  const std::vector<std::pair<const char16_t*, int>> refused = {
      // More than one row: the search condition cannot be decided.
      {u"SELECT * FROM Spielpaarung WHERE Heimtore = (SELECT ID_Spielpaarung FROM Estimations)", 7},
      {u"SELECT * FROM Spielpaarung WHERE Heimtore = (SELECT * FROM Estimations)", 57},
      {u"SELECT * FROM Spielpaarung WHERE Heimtore <> (TABLE Estimations)", 57},
      {u"SELECT * FROM Spielpaarung WHERE Heimtore = (SELECT Estimations_Quote FROM Estimations WHERE ID_Spielpaarung = 3)",
       44},
  };
  for (auto [sql, code] : refused) EXPECT_EQ(fx.StatementError(sql), code) << WideToUtf8(sql);
}

TEST(HavingSubQuery, FiltersGroupsWithSubqueries) {
  FormsFixture fx;
  struct Case {
    const char16_t* Having;
    std::vector<std::string> Competitions;
  };
  const std::vector<Case> cases = {
      {u"MAX(Heimtore) IN (SELECT ID_Spielpaarung FROM Estimations)", {"10", "20"}},
      {u"MAX(Heimtore) > ALL (SELECT ID_Spielpaarung FROM Estimations WHERE ID_Spielpaarung < 3)", {"20"}},
      {u"COUNT(*) = (SELECT COUNT(*) FROM Estimations WHERE ID_Spielpaarung = 2)", {"10", "20"}},
      {u"MIN(Heimtore) = (SELECT MAX(ID_Spielpaarung) FROM Estimations)", {"20"}},
      {u"EXISTS (SELECT * FROM Estimations WHERE ID_Spielpaarung > 5)", {}},
      // The aggregate of the subquery is its own, not the group's.
      {u"SUM(Heimtore) < (SELECT SUM(ID_Spielpaarung) FROM Estimations)", {"10", "20"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Having));
    EXPECT_EQ(Column(fx.Select(u"SELECT ID_Wettbewerb, COUNT(*) FROM Spielpaarung GROUP BY ID_Wettbewerb HAVING " +
                               std::u16string(c.Having)),
                     0),
              c.Competitions);
  }
}

TEST(CastAndHas, EveryTypeConvertsOrFailsWithTypeMismatch) {
  FormsFixture fx;
  struct Case {
    const char16_t* Expression;
    std::string Value;  // the value of the first match, or "#code"
  };
  const std::vector<Case> cases = {
      {u"CAST(Heimtore AS VARCHAR(5))", "1"},
      {u"CAST('07.03.2020' AS DATE)", "2020-03-07"},
      {u"CAST('Blau' AS ENUM('Rot', 'Blau'))", "Blau"},
      {u"CAST('Gelb' AS ENUM('Rot', 'Blau'))", "NULL"},  // an evaluation error stores NULL
      {u"CAST(NULL AS LONGVARCHAR)", "NULL"},
      {u"CAST(Heimtore AS LONGVARCHAR)", "#44"},
      {u"CAST('x' AS LONGVARWCHAR)", "#44"},
      {u"CAST(Heimtore AS LONGVARBINARY)", "#44"},
      {u"CAST(Heimtore AS RELATION(Estimations))", "#44"},
      {u"CAST(NULL AS RELATION(Estimations))", "#44"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Expression));
    const std::u16string sql = u"SELECT " + std::u16string(c.Expression) + u" FROM Spielpaarung";
    if (c.Value[0] == '#') {
      EXPECT_EQ(fx.StatementError(sql), std::stoi(c.Value.substr(1)));
      continue;
    }
    EXPECT_EQ(fx.Select(sql).at(0).at(0), c.Value);
  }
  // HAS: the text occurs in the column, compared as the column's collation compares.
  fx.Exec(u"INSERT INTO Estimations (ID_Spielpaarung, Estimations_Quote) VALUES (4, '%')");
  EXPECT_EQ(Column(fx.Select(u"SELECT ID_Spielpaarung FROM Estimations WHERE Estimations_Quote HAS 'e'"), 0),
            (std::vector<std::string>{"2", "2", "3"}));
  EXPECT_EQ(Column(fx.Select(u"SELECT ID_Spielpaarung FROM Estimations WHERE Estimations_Quote HAS '%'"), 0),
            (std::vector<std::string>{"4"}));
  EXPECT_EQ(fx.StatementError(u"SELECT * FROM Estimations WHERE ID_Spielpaarung HAS 'e'"), 44);
}

TEST(TableQuery, StaticAndKeySetCursorsGetAKeySetCopy) {
  FormsFixture fx;
  for (TTdbCursorType type : {tctStatic, tctKeySet, tctLiveResult}) {
    SCOPED_TRACE(static_cast<int>(type));
    TTdbStatement st(fx.Catalog());
    st.SetText(u"TABLE Estimations");
    st.Prepare(type);
    st.Execute();
    TTdbResultSet& r = *st.Result();
    const std::string name = WideToUtf8(r.GetName());
    EXPECT_EQ(name.rfind("KeySetResult", 0) == 0, type != tctLiveResult) << name;
    EXPECT_EQ(Column(ReadRows(r), 0), (std::vector<std::string>{"2", "2", "3"}));
    // The key set holds the record numbers of the execution: a record added later
    // shows at the next execution; changed values show at once.
    fx.Exec(u"UPDATE Estimations SET ID_Spielpaarung = 5 WHERE ID_Spielpaarung = 3");
    fx.Exec(u"INSERT INTO Estimations (ID_Spielpaarung) VALUES (7)");
    EXPECT_EQ(Column(ReadRows(r), 0), (std::vector<std::string>{"2", "2", "5"}));
    st.Execute();
    EXPECT_EQ(Column(ReadRows(r), 0), (std::vector<std::string>{"2", "2", "5", "7"}));
    fx.Exec(u"DELETE FROM Estimations WHERE ID_Spielpaarung = 7; UPDATE Estimations SET ID_Spielpaarung = 3 "
            u"WHERE ID_Spielpaarung = 5");
  }
}

}  // namespace
}  // namespace tdb::test
