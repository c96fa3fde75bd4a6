// Subqueries in conditions: IN, EXISTS, ALL, ANY, SOME, correlated references, NULLs,
// and in UPDATE and DELETE.
#include "tests/engine/access/query/query_fixture.h"

namespace tdb::test {
namespace {

// Matches 1 … 4 with Heimtore 1, 2, 3, NULL; estimations for 2, 2, 3 and one with no
// match (NULL).
struct SubFixture : QueryFixture {
  SubFixture() {
    for (const char16_t* goals : {u"1", u"2", u"3", u"NULL"})
      Exec(std::u16string(u"INSERT INTO Spielpaarung (ID_Sportart, Heimtore) VALUES (1, ") + goals + u")");
    for (const char16_t* id : {u"2", u"2", u"3", u"NULL"})
      Exec(std::u16string(u"INSERT INTO Estimations (ID_Spielpaarung, Heimsieg) VALUES (") + id + u", 0.5)");
  }
};

TEST(SubQuery, PredicatesFollowThreeValuedLogic) {
  SubFixture fx;
  struct Case {
    const char16_t* Where;
    std::vector<std::string> Ids;
  };
  // Against {2, 2, 3, NULL}, ANY and SOME hold for Heimtore 2 and 3. Heimtore 1 meets only False
  // and Unknown comparisons, so match 1 is left out. ALL over an empty subquery holds even for
  // match 4's NULL. In the correlated IN, match 1 looks for estimations of id 1 and finds none, so
  // IN is False. Match 4's NULL Heimtore finds no row either.
  const std::vector<Case> cases = {
      {u"ID_Spielpaarung IN (SELECT ID_Spielpaarung FROM Estimations)", {"2", "3"}},
      // NOT IN over a list holding NULL is never True.
      {u"ID_Spielpaarung NOT IN (SELECT ID_Spielpaarung FROM Estimations)", {}},
      {u"ID_Spielpaarung NOT IN (SELECT ID_Spielpaarung FROM Estimations WHERE ID_Spielpaarung IS NOT NULL)",
       {"1", "4"}},
      {u"EXISTS (SELECT * FROM Estimations e WHERE e.ID_Spielpaarung = s.ID_Spielpaarung)", {"2", "3"}},
      {u"NOT EXISTS (SELECT * FROM Estimations e WHERE e.ID_Spielpaarung = s.ID_Spielpaarung)", {"1", "4"}},
      {u"Heimtore > ALL (SELECT ID_Spielpaarung FROM Estimations WHERE ID_Spielpaarung < 3)", {"3"}},
      {u"Heimtore >= ANY (SELECT ID_Spielpaarung FROM Estimations)", {"2", "3"}},
      {u"Heimtore = SOME (SELECT ID_Spielpaarung FROM Estimations)", {"2", "3"}},
      {u"Heimtore < ALL (SELECT ID_Spielpaarung FROM Estimations WHERE ID_Spielpaarung > 9)", {"1", "2", "3", "4"}},
      // Correlated: over a match without estimations ALL holds.
      {u"Heimtore > ALL (SELECT e.ID_Spielpaarung FROM Estimations e WHERE e.ID_Spielpaarung = s.ID_Spielpaarung)",
       {"1", "4"}},
      {u"ID_Spielpaarung IN (SELECT e.ID_Spielpaarung FROM Estimations e WHERE e.ID_Spielpaarung = s.Heimtore)",
       {"2", "3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Where));
    EXPECT_EQ(Column(fx.Select(u"SELECT ID_Spielpaarung FROM Spielpaarung s WHERE " + std::u16string(c.Where) +
                                u" ORDER BY 1"),
                     0),
              c.Ids);
  }
  // A three-column subquery against one value gives 57; a string column against SmallInt Heimtore
  // gives 44.
  for (auto [sql, code] : std::vector<std::pair<const char16_t*, int>>{
           {u"SELECT * FROM Spielpaarung WHERE Heimtore IN (SELECT * FROM Estimations)", 57},
           {u"SELECT * FROM Spielpaarung WHERE Heimtore IN (SELECT Estimations_Quote FROM Estimations)", 44}}) {
    EXPECT_EQ(fx.StatementError(sql), code) << WideToUtf8(sql);
  }
}

TEST(SubQuery, InWritesAndAssignments) {
  SubFixture fx;
  // Matches with Heimtore >= 3 give {3}. Estimations 2 and 2 are not in it, and the NULL one is
  // caught by IS NULL, so three rows go and estimation 3 stays.
  EXPECT_EQ(fx.Exec(u"DELETE FROM Estimations WHERE ID_Spielpaarung NOT IN (SELECT ID_Spielpaarung FROM "
                    u"Spielpaarung WHERE Heimtore >= 3) OR ID_Spielpaarung IS NULL"),
            3);
  // MAX over the one remaining estimation is 3 and EXISTS holds, so all four matches get Heimtore
  // 3.
  EXPECT_EQ(fx.Exec(u"UPDATE Spielpaarung SET Heimtore = (SELECT MAX(ID_Spielpaarung) FROM Estimations) "
                    u"WHERE EXISTS (SELECT * FROM Estimations)"),
            4);
  EXPECT_EQ(Column(fx.Select(u"SELECT DISTINCT Heimtore FROM Spielpaarung"), 0), (std::vector<std::string>{"3"}));
}

}  // namespace
}  // namespace tdb::test
