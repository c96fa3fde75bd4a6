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

std::vector<std::string> Flat(const Rows& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) {
    std::string line;
    for (const auto& v : r) line += (line.empty() ? "" : "|") + v;
    out.push_back(line);
  }
  return out;
}

TEST(Grouping, AggregatesGroupsHavingDistinct) {
  GroupFixture fx;
  struct Case {
    const char16_t* Sql;
    std::vector<std::string> Rows;
  };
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
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Sql));
    TTdbStatement st(fx.Catalog());
    st.SetText(c.Sql);
    st.Prepare(tctStatic);
    st.Execute();
    EXPECT_EQ(Flat(ReadRows(*st.Result())), c.Rows);
    EXPECT_EQ(st.Result()->GetRights() & kAllTableRights, 0u);
  }
}

TEST(Grouping, RuleViolationsFailAtPrepare) {
  GroupFixture fx;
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
