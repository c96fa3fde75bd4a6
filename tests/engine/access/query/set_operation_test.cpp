// UNION, EXCEPT, INTERSECT (with ALL and CORRESPONDING) and TABLE name.
#include "tests/engine/access/query/query_fixture.h"

namespace tdb::test {
namespace {

// Woche holds 1, 2, 2, 2 and Estimations' ids are 2, 2, 3. EXCEPT ALL removes one 2 for each
// matching 2, leaving 1, 2. INTERSECT ALL keeps the smaller count of 2s, which is two.
TEST(SetOperation, CombinesRowsAsSetsOrMultisets) {
  QueryFixture fx;
  // System (Verband, Woche): (1,1) (1,2) (2,2) (2,2); Estimations ids 2, 2, 3.
  fx.Exec(u"INSERT INTO System (ID_Verband, Woche) VALUES (1, 1); INSERT INTO System (ID_Verband, Woche) VALUES (1, 2);"
          u"INSERT INTO System (ID_Verband, Woche) VALUES (2, 2); INSERT INTO System (ID_Verband, Woche) VALUES (2, 2)");
  fx.Exec(u"INSERT INTO Estimations (ID_Spielpaarung) VALUES (2); INSERT INTO Estimations (ID_Spielpaarung) VALUES (2);"
          u"INSERT INTO Estimations (ID_Spielpaarung) VALUES (3)");
  struct Case {
    const char16_t* Sql;
    std::vector<std::string> Values;
  };
  // Cases without ORDER BY have results whose rows are all equal, so their order need not be
  // fixed. CORRESPONDING BY (Woche) pairs the branches only on that name, so System's aliased X
  // column drops out.
  const std::vector<Case> cases = {
      {u"SELECT Woche FROM System UNION SELECT ID_Spielpaarung FROM Estimations ORDER BY 1", {"1", "2", "3"}},
      {u"SELECT Woche FROM System UNION ALL SELECT ID_Spielpaarung FROM Estimations ORDER BY 1",
       {"1", "2", "2", "2", "2", "2", "3"}},
      {u"SELECT Woche FROM System EXCEPT SELECT ID_Spielpaarung FROM Estimations", {"1"}},
      {u"SELECT Woche FROM System EXCEPT ALL SELECT ID_Spielpaarung FROM Estimations ORDER BY 1", {"1", "2"}},
      {u"SELECT Woche FROM System INTERSECT SELECT ID_Spielpaarung FROM Estimations", {"2"}},
      {u"SELECT Woche FROM System INTERSECT ALL SELECT ID_Spielpaarung FROM Estimations", {"2", "2"}},
      // Left to right: (System EXCEPT Estimations) UNION Estimations.
      {u"SELECT Woche FROM System EXCEPT SELECT ID_Spielpaarung FROM Estimations UNION SELECT ID_Spielpaarung "
       u"FROM Estimations ORDER BY 1",
       {"1", "2", "3"}},
      {u"SELECT ID_Verband AS X, Woche FROM System UNION CORRESPONDING BY (Woche) SELECT ID_Spielpaarung AS Woche "
       u"FROM Estimations ORDER BY Woche",
       {"1", "2", "3"}},
      {u"(SELECT Woche FROM System) UNION (SELECT ID_Spielpaarung FROM Estimations) ORDER BY Woche DESC",
       {"3", "2", "1"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Column(fx.Select(c.Sql), 0), c.Values) << WideToUtf8(c.Sql);
  }
  // A two-column branch against a one-column branch gives 57; SmallInt Woche against the string
  // column gives 44.
  for (auto [sql, code] : std::vector<std::pair<const char16_t*, int>>{
           {u"SELECT Woche, Jahr FROM System UNION SELECT ID_Spielpaarung FROM Estimations", 57},
           {u"SELECT Woche FROM System UNION SELECT Estimations_Quote FROM Estimations", 44}}) {
    EXPECT_EQ(fx.StatementError(sql), code) << WideToUtf8(sql);
  }
  TTdbStatement table(fx.Catalog());
  // TABLE System returns every System row and column; column 2 of the result is Woche.
  table.SetText(u"TABLE System ORDER BY Woche DESC");
  table.Prepare(tctStatic);
  table.Execute();
  EXPECT_EQ(Column(ReadRows(*table.Result()), 2), (std::vector<std::string>{"2", "2", "2", "1"}));
  // Like a single-table SELECT, the TABLE result is live.
  EXPECT_TRUE(table.Result()->Live());
}

}  // namespace
}  // namespace tdb::test
