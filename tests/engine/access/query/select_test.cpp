// SELECT over one and two tables: column lists and names, WHERE with parameters and
// dates, ORDER BY, TOP, the join of the league import.
#include "tests/engine/access/query/query_fixture.h"

namespace tdb::test {
namespace {

// Matches (Sportart, Wettbewerb, Datum, Heimtore) and their estimations; match 4 has
// no estimation, match 3 is handball.
struct LeagueFixture : QueryFixture {
  // Heimtore for matches 1 … 6 is 2, 1, 0, NULL, 3, 5 and Wettbewerb is 20, 10, 10, 10, 10, 20;
  // the expected orders in the tests below are traced from these values.
  LeagueFixture() {
    Exec(u"INSERT INTO Spielpaarung (ID_Sportart, ID_Wettbewerb, Datum, Heimtore) VALUES (1, 20, '08.03.2020', 2);"
         u"INSERT INTO Spielpaarung (ID_Sportart, ID_Wettbewerb, Datum, Heimtore) VALUES (1, 10, '07.03.2020', 1);"
         u"INSERT INTO Spielpaarung (ID_Sportart, ID_Wettbewerb, Datum, Heimtore) VALUES (2, 10, '07.03.2020', 0);"
         u"INSERT INTO Spielpaarung (ID_Sportart, ID_Wettbewerb, Datum, Heimtore) VALUES (1, 10, '07.03.2020', NULL);"
         u"INSERT INTO Spielpaarung (ID_Sportart, ID_Wettbewerb, Datum, Heimtore) VALUES (1, 10, '09.03.2020', 3);"
         u"INSERT INTO Spielpaarung (ID_Sportart, ID_Wettbewerb, Datum, Heimtore) VALUES (1, 20, '07.03.2020', 5)");
    // Estimations for matches 1, 2, 3, 5, 6 (ids as drawn: 1 … 6); match 2 twice.
    Exec(u"INSERT INTO Estimations VALUES (1, 'E', 0.5); INSERT INTO Estimations VALUES (2, 'E', 0.25);"
         u"INSERT INTO Estimations VALUES (2, 'X', 0.75); INSERT INTO Estimations VALUES (3, 'E', 0.1);"
         u"INSERT INTO Estimations VALUES (5, 'E', 0.3); INSERT INTO Estimations VALUES (6, 'E', 0.6)");
  }
};

constexpr const char16_t* kJoin =
    u"SELECT * FROM Spielpaarung s1 JOIN Estimations e1 ON s1.ID_Spielpaarung = e1.ID_Spielpaarung "
    u"WHERE Estimations_Quote = 'E' AND ID_Sportart = 1 AND Datum >= '07.03.2020' AND Datum <= '08.03.2020' "
    u"ORDER BY ID_Wettbewerb, Datum";

TEST(Select, ApplicationJoinColumnsOrderAndRights) {
  LeagueFixture fx;
  TTdbStatement st(fx.Catalog());
  RunStatic(st, kJoin);
  TTdbResultSet& r = *st.Result();
  // Both tables' columns come in table order, and the second ID_Spielpaarung gets the suffix _1 so
  // that the names stay distinct.
  EXPECT_EQ(Names(r), (std::vector<std::string>{"ID_Sportart", "ID_Wettbewerb", "Datum", "ID_Spielpaarung", "Heimtore",
                                                "ID_Spielpaarung_1", "Estimations_Quote", "Heimsieg"}));
  // Spielpaarung's AutoInc column shows in the joined result as a plain nullable Integer.
  const TTdbColumnDef& autoInc = *r.GetDefs().ColumnDefs[3];
  EXPECT_EQ(autoInc.GetColumnType(), ctInteger);
  EXPECT_TRUE(autoInc.Nullable());
  // A join result grants none of the table rights and is not live, unlike the single-table results
  // further down.
  EXPECT_EQ(r.GetRights() & kAllTableRights, 0u);  // read-only
  EXPECT_FALSE(r.Live());
  // Matches 2 (10, 7.3.), 1 (20, 8.3.), 6 (20, 7.3.): ordered by Wettbewerb, Datum;
  // match 4 has no estimation, 3 is another sport, 5 lies outside the dates.
  const Rows rows = ReadRows(r);
  // The filter keeps only the 'E' row of match 2, then match 6 and match 1. Sorting by Wettbewerb
  // and then Datum gives 2 (10), 6 (20, 7.3.) and 1 (20, 8.3.).
  EXPECT_EQ(r.GetRecordCount(), 3);
  EXPECT_EQ(Column(rows, 3), (std::vector<std::string>{"2", "6", "1"}));
  // The ON condition makes Estimations' id equal Spielpaarung's in every row.
  EXPECT_EQ(Column(rows, 5), Column(rows, 3));
}

TEST(Select, EqualSortKeysKeepTheOrderFound) {
  LeagueFixture fx;
  // Wettbewerb 10 holds matches 2 to 5 and Wettbewerb 20 holds matches 1 and 6; each group keeps
  // record order.
  EXPECT_EQ(Column(fx.Select(u"SELECT ID_Spielpaarung, ID_Wettbewerb FROM Spielpaarung ORDER BY ID_Wettbewerb"), 0), (std::vector<std::string>{"2", "3", "4", "5", "1", "6"}));
}

TEST(Select, UnqualifiedColumnBindsToFirstTable) {
  LeagueFixture fx;
  // ID_Spielpaarung is in both tables; unqualified it is Spielpaarung's (the first):
  // match 2 has two estimations, estimation 2's match (3) only one.
  EXPECT_EQ(fx.Select(u"SELECT e1.Heimsieg FROM Spielpaarung s1, Estimations e1 "
                      u"WHERE s1.ID_Spielpaarung = e1.ID_Spielpaarung AND ID_Spielpaarung = 2 ORDER BY 1")
                .size(),
            2u);
}

TEST(Select, OrderByNumberNamesAndErrors) {
  LeagueFixture fx;
  struct Case {
    const char16_t* Sql;
    int Error;
    std::vector<std::string> Ids;
  };
  // ORDER BY 2 sorts on Heimtore with NULL first: 4 (NULL), 3 (0), 2 (1), 1 (2), 5 (3), 6 (5).
  // DESC reverses this, so NULL comes last. An aliased column is still found by its
  // table-qualified name, while an unknown name, an unselected column and a number past the select
  // list all give 50.
  const std::vector<Case> cases = {
      {u"SELECT ID_Spielpaarung, Heimtore FROM Spielpaarung ORDER BY 2", 0, {"4", "3", "2", "1", "5", "6"}},
      {u"SELECT ID_Spielpaarung, Heimtore FROM Spielpaarung ORDER BY Heimtore DESC", 0, {"6", "5", "1", "2", "3", "4"}},
      {u"SELECT ID_Spielpaarung, Heimtore AS H FROM Spielpaarung ORDER BY Spielpaarung.Heimtore", 0,
       {"4", "3", "2", "1", "5", "6"}},
      {u"SELECT ID_Spielpaarung FROM Spielpaarung ORDER BY Unbekannt", 50, {}},
      {u"SELECT ID_Spielpaarung FROM Spielpaarung ORDER BY Heimtore", 50, {}},  // not selected
      {u"SELECT ID_Spielpaarung FROM Spielpaarung ORDER BY 3", 50, {}},
      {u"SELECT * FROM Spielpaarung WHERE Datum = '31.02.2020'", 137, {}},
      {u"SELECT Unbekannt FROM Spielpaarung", 50, {}},
      {u"SELECT x.* FROM Spielpaarung", 50, {}},
      {u"SELECT * FROM Spielpaarung WHERE Datum = 3", 44, {}},
  };
  // RunStatic throws from either Prepare or Execute. Rows are only compared for cases that pass
  // and list ids.
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Sql));
    TTdbStatement st(fx.Catalog());
    int error = 0;
    try {
      RunStatic(st, c.Sql);
    } catch (const ETdbEngine& e) {
      error = e.ErrorCode();
    }
    EXPECT_EQ(error, c.Error);
    if (error == 0 && !c.Ids.empty()) {
      EXPECT_EQ(Column(ReadRows(*st.Result()), 0), c.Ids);
    }
  }
}

// The four 7.3. matches 2, 3, 4, 6 come before match 1 (8.3.); match 5 (9.3.) lies outside the
// range.
TEST(Select, DateRangeAndDateParameter) {
  LeagueFixture fx;
  // Read through a temporary index on Datum: in its order.
  EXPECT_EQ(Column(fx.Select(u"SELECT ID_Spielpaarung FROM Spielpaarung WHERE Datum >= '07.03.2020' AND "
                             u"Datum <= '08.03.2020'"),
                   0),
            (std::vector<std::string>{"2", "3", "4", "6", "1"}));

  TTdbStatement p(fx.Catalog());
  // The Date parameter D is declared before the text is set and prepared, so that :D binds to it.
  p.AddParameter(u"D", ctDate, 0);
  p.SetText(u"SELECT ID_Spielpaarung FROM Spielpaarung WHERE Datum = :D");
  p.Prepare(tctStatic);
  // The third argument is the text's length: 10 characters for a dd.mm.yyyy date.
  p.Parameters().SetText(u"D", u"07.03.2020", 10);
  p.Execute();
  EXPECT_EQ(Column(ReadRows(*p.Result()), 0), (std::vector<std::string>{"2", "3", "4", "6"}));
  // An impossible date is rejected when the parameter is set, with the same 137 as a literal gives
  // in the previous test.
  EXPECT_EQ(ErrorOf([&] { p.Parameters().SetText(u"D", u"31.02.2020", 10); }), 137);
  p.Parameters().SetText(u"D", u"", -1);  // NULL matches nothing
  p.Execute();
  EXPECT_EQ(p.Result()->GetRecordCount(), 0);
}

TEST(Select, TopWithAndWithoutOrder) {
  LeagueFixture fx;
  // Without ORDER BY, TOP takes the first records in record order. With Heimtore DESC it takes
  // goals 5, 3, 2 from matches 6, 5, 1. A TOP above the match count returns only the two rows with
  // more than two goals.
  for (auto [sql, ids] : std::vector<std::pair<const char16_t*, std::vector<std::string>>>{
           {u"SELECT TOP 3 ID_Spielpaarung FROM Spielpaarung", {"1", "2", "3"}},
           {u"SELECT TOP 3 ID_Spielpaarung, Heimtore FROM Spielpaarung ORDER BY Heimtore DESC", {"6", "5", "1"}},
           {u"SELECT TOP 30 ID_Spielpaarung FROM Spielpaarung WHERE Heimtore > 2", {"5", "6"}}}) {
    EXPECT_EQ(Column(fx.Select(sql), 0), ids) << WideToUtf8(sql);
  }
}

// g % 2 + 1 gives Verband 2 to groups 5, 3, 1 and Verband 1 to groups 4, 2. Every other key column
// is equal, so binding Verband 2 yields groups 5, 3, 1 in record order.
TEST(Select, ParametersOnSystemUseTheIndexOrder) {
  QueryFixture fx;
  // Records in descending group order; the index (Verband … Tendenz) keeps record
  // order among equal keys, the WHERE picks Verband 1 only.
  for (int g = 5; g >= 1; --g)
    fx.Exec(u"INSERT INTO System VALUES (" + AnsiToWide(std::to_string(g % 2 + 1)) + u", 2020, 10, 1, 1, " +
            AnsiToWide(std::to_string(g)) + u", 0)");
  // Without WHERE, the rows come in record order, groups 5 down to 1.
  EXPECT_EQ(Column(fx.Select(u"SELECT ID_Gruppe FROM System"), 0), (std::vector<std::string>{"5", "4", "3", "2", "1"}));

  TTdbStatement st(fx.Catalog());
  st.SetText(u"SELECT * FROM System WHERE ID_Verband = :ID_Verband AND Jahr = :Jahr AND Woche = :Woche "
             u"AND ID_Ziehung = :ID_Ziehung AND ID_Tendenz = :ID_Tendenz");
  st.Prepare(tctStatic);
  for (auto [name, value] : std::vector<std::pair<const char16_t*, const char16_t*>>{
           {u"ID_Verband", u"2"}, {u"Jahr", u"2020"}, {u"Woche", u"10"}, {u"ID_Ziehung", u"1"}, {u"ID_Tendenz", u"1"}})
    st.Parameters().SetText(name, value, 1);
  st.Execute();
  // The statement's first command is the query, and its plan reports the index used and the rows
  // read.
  auto* q = dynamic_cast<TTdbQuery*>(st.Command(0));
  ASSERT_NE(q, nullptr);
  // ixSystem, added by the fixture, is System's only index here.
  EXPECT_EQ(q->Plan()->IndexOf(0), 0);  // the System index
  // Only the three Verband 2 records are read, not all five.
  EXPECT_EQ(q->Plan()->RowsRead(), 3);  // only the range the parameters bound
  EXPECT_EQ(Column(ReadRows(*st.Result()), 5), (std::vector<std::string>{"5", "3", "1"}));
  // The result of a single-table query is live, unlike the join result in the first test.
  EXPECT_TRUE(st.Result()->Live());
}

}  // namespace
}  // namespace tdb::test
