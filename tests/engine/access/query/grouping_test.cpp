// GROUP BY, aggregates, HAVING and DISTINCT: rows as text, ordered where ORDER BY fixes
// the order.
#include "tests/engine/access/query/query_fixture.h"

namespace tdb::test {
namespace {

// System rows (Verband, Woche, Gruppe, Tipp): (1,1,1,5) (1,1,2,NULL) (1,2,3,7) (2,1,4,1) (2,1,5,1)
struct GroupFixture : QueryFixture {
  GroupFixture() {
    Exec(u"INSERT INTO System (ID_Verband, Woche, ID_Gruppe, Tipp_1_Min) VALUES (1, 1, 1, 5);"
         u"INSERT INTO System (ID_Verband, Woche, ID_Gruppe, Tipp_1_Min) VALUES (1, 1, 2, NULL);"
         u"INSERT INTO System (ID_Verband, Woche, ID_Gruppe, Tipp_1_Min) VALUES (1, 2, 3, 7);"
         u"INSERT INTO System (ID_Verband, Woche, ID_Gruppe, Tipp_1_Min) VALUES (2, 1, 4, 1);"
         u"INSERT INTO System (ID_Verband, Woche, ID_Gruppe, Tipp_1_Min) VALUES (2, 1, 5, 1)");
  }
};

TEST(Grouping, AggregatesGroupsHavingDistinct) {
  GroupFixture fx;
  struct Case {
    const char16_t* Sql;
    std::vector<std::string> Rows;
  };
  // Over the five fixture rows COUNT(*) is 5 but COUNT(Tipp_1_Min) is 4, since the NULL is
  // skipped, and SUM is 5+7+1+1 = 14. For Verband 1 the SUM is 5+7 = 12, and the AVG of group
  // (1,1) is 5 with the NULL left out. Spanne is 7-5 = 2 and 1-1 = 0. Without rows, COUNT gives 0
  // and SUM gives NULL, yet a GROUP BY over no rows gives no row at all.
  const std::vector<Case> cases = {
      {u"SELECT COUNT(*), COUNT(Tipp_1_Min), SUM(Tipp_1_Min), MIN(Tipp_1_Min), MAX(ID_Gruppe) FROM System",
       {"5|4|14|1|5"}},
      {u"SELECT ID_Verband, COUNT(*) AS N, SUM(Tipp_1_Min) FROM System GROUP BY ID_Verband ORDER BY 1",
       {"1|3|12", "2|2|2"}},
      {u"SELECT ID_Verband, Woche, AVG(Tipp_1_Min) FROM System GROUP BY ID_Verband, Woche ORDER BY 1, 2",
       {"1|1|5", "1|2|7", "2|1|1"}},
      {u"SELECT ID_Verband, COUNT(*) FROM System GROUP BY ID_Verband HAVING COUNT(*) > 2", {"1|3"}},
      {u"SELECT ID_Verband, MAX(Tipp_1_Min) - MIN(Tipp_1_Min) AS Spanne FROM System GROUP BY ID_Verband ORDER BY "
       u"Spanne DESC",
       {"1|2", "2|0"}},
      {u"SELECT DISTINCT ID_Verband, Woche FROM System ORDER BY 1, 2", {"1|1", "1|2", "2|1"}},
      {u"SELECT DISTINCT Tipp_1_Min FROM System ORDER BY 1", {"NULL", "1", "5", "7"}},
      {u"SELECT COUNT(*), SUM(Tipp_1_Min) FROM System WHERE ID_Verband = 9", {"0|NULL"}},
      {u"SELECT ID_Verband FROM System WHERE ID_Verband = 9 GROUP BY ID_Verband", {}},
      {u"SELECT FIRST(ID_Gruppe), LAST(ID_Gruppe) FROM System", {"1|5"}},
  };
  // Each case runs on its own statement, so no result carries over from the one before.
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Sql));
    TTdbStatement st(fx.Catalog());
    RunStatic(st, c.Sql);
    EXPECT_EQ(Flat(ReadRows(*st.Result())), c.Rows);
    // Every result here, whether grouped, aggregated or DISTINCT, must hold none of the table
    // rights in kAllTableRights.
    EXPECT_EQ(st.Result()->GetRights() & kAllTableRights, 0u);
  }
}

TEST(Grouping, GroupsComeInGroupingColumnOrder) {
  GroupFixture fx;
  // Rows met out of order; NULL groups first.
  fx.Exec(u"INSERT INTO System (ID_Verband, Woche, ID_Gruppe, Tipp_1_Min) VALUES (0, 3, 6, 2);"
          u"INSERT INTO System (ID_Verband, Woche, ID_Gruppe, Tipp_1_Min) VALUES (NULL, 1, 7, 5)");
  // Without ORDER BY the groups still come sorted by the grouping columns in the order given, so
  // (1, NULL) precedes (1, 1). In the last case Woche 1 counts 5 rows, and Woche 3 and Woche 2 tie
  // at one row each, so Woche descending breaks the tie.
  const std::vector<std::pair<const char16_t*, std::vector<std::string>>> cases = {
      {u"SELECT ID_Verband, COUNT(*) FROM System GROUP BY ID_Verband", {"NULL|1", "0|1", "1|3", "2|2"}},
      {u"SELECT Woche, ID_Verband FROM System GROUP BY Woche, ID_Verband",
       {"1|NULL", "1|1", "1|2", "2|1", "3|0"}},
      {u"SELECT Tipp_1_Min, COUNT(*) FROM System GROUP BY Tipp_1_Min", {"NULL|1", "1|2", "2|1", "5|2", "7|1"}},
      {u"SELECT Woche, COUNT(*) FROM System GROUP BY Woche ORDER BY 2 DESC, 1 DESC", {"1|5", "3|1", "2|1"}},
  };
  for (const auto& [sql, rows] : cases) EXPECT_EQ(Flat(fx.Select(sql)), rows) << WideToUtf8(sql);
}

TEST(Grouping, ResultColumnsTakeBaseNamesAndDefinitions) {
  QueryFixture fx(false);
  fx.Exec(u"CREATE TABLE Spieler (ID INTEGER NOT NULL, Name VARCHAR(20) NOT NULL, Tore INTEGER)");
  fx.Exec(u"INSERT INTO Spieler VALUES (1, 'klos', 3)");
  struct Case {
    const char16_t* Sql;
    std::vector<std::string> Names;
  };
  // An aggregate over a plain column takes that column's name, with _1 added when the name is
  // taken already, as Name_1 after Name and Tore_1 after the alias Tore. Spieler.ID loses its
  // table name, and COUNT(*) and MIN(Tore + 1) keep their text.
  const std::vector<Case> cases = {
      {u"SELECT Name, MIN(Name), MAX(Tore) FROM Spieler GROUP BY Name", {"Name", "Name_1", "Tore"}},
      {u"SELECT Name AS N, FIRST(Spieler.ID), LAST(ID) AS L, COUNT(*) FROM Spieler GROUP BY Name",
       {"N", "ID", "L", "COUNT(*)"}},
      {u"SELECT MIN(Tore + 1), MAX(Tore) AS Tore, MAX(Tore) FROM Spieler", {"MIN(Tore + 1)", "Tore", "Tore_1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Sql));
    TTdbStatement st(fx.Catalog());
    RunStatic(st, c.Sql);
    std::vector<std::string> names;
    for (const auto& col : st.Result()->Columns()) names.push_back(WideToUtf8(col->Name));
    EXPECT_EQ(names, c.Names);
  }
  // MIN of a string column is that column's type, able to hold NULL for an empty group.
  TTdbStatement st(fx.Catalog());
  // ID 9 matches no record, so the one group is empty and MIN yields NULL.
  RunStatic(st, u"SELECT MIN(Name) FROM Spieler WHERE ID = 9");
  const TTdbColumnDef& min = *st.Result()->Columns()[0];
  EXPECT_EQ(min.DataType->GetSqlName(), "VARCHAR(20)");
  EXPECT_EQ(Flat(ReadRows(*st.Result())), (std::vector<std::string>{"NULL"}));
}

TEST(Grouping, RuleViolationsFailAtPrepare) {
  GroupFixture fx;
  // Each query here must be refused with its code: Woche is neither grouped nor aggregated,
  // System.* mixes plain columns with COUNT, one aggregate sits inside another, and ORDER BY names
  // a column outside the groups.
  const std::vector<std::pair<const char16_t*, int>> cases = {
      {u"SELECT Woche, COUNT(*) FROM System GROUP BY ID_Verband", 172},
      {u"SELECT System.*, COUNT(*) FROM System", 172},
      {u"SELECT SUM(MAX(Woche)) FROM System", 82},
      {u"SELECT ID_Verband, COUNT(*) FROM System GROUP BY ID_Verband ORDER BY Woche", 50},
  };
  for (auto [sql, code] : cases) EXPECT_EQ(fx.StatementError(sql), code) << WideToUtf8(sql);
}

}  // namespace
}  // namespace tdb::test
