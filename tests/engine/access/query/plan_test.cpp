// The plan: outer joins, the index of an inner table (temporary when allowed, else a
// full scan per outer row), and live single-table results through the handle interface.
#include "engine/access/catalog/catalog.h"
#include "engine/access/errors/api_messages.h"
#include "tests/engine/access/query/query_fixture.h"

namespace tdb::test {
namespace {

// Matches 1 … 4; estimations for 1, 2, 2, 3 (none for 4).
struct JoinFixture : QueryFixture {
  JoinFixture() {
    for (int i = 1; i <= 4; ++i)
      Exec(u"INSERT INTO Spielpaarung (ID_Sportart, ID_Wettbewerb, Datum, Heimtore) VALUES (1, 10, '07.03.2020', " +
           AnsiToWide(std::to_string(i)) + u")");
    for (int id : {1, 2, 2, 3})
      Exec(u"INSERT INTO Estimations VALUES (" + AnsiToWide(std::to_string(id)) + u", 'E', 0.5)");
  }
  Rows Run(const std::u16string& sql, TTdbStatement& st) {
    RunStatic(st, sql);
    return ReadRows(*st.Result());
  }
};

TEST(Plan, OuterJoinsKeepRowsWithoutPartner) {
  JoinFixture fx;
  struct Case {
    const char16_t* Sql;
    std::vector<std::string> Pairs;  // "match/estimation id"
  };
  const std::vector<Case> cases = {
      {u"SELECT s.ID_Spielpaarung, e.ID_Spielpaarung FROM Spielpaarung s LEFT OUTER JOIN Estimations e "
       u"ON s.ID_Spielpaarung = e.ID_Spielpaarung ORDER BY 1",
       {"1/1", "2/2", "2/2", "3/3", "4/NULL"}},
      {u"SELECT s.ID_Spielpaarung, e.ID_Spielpaarung FROM Estimations e RIGHT OUTER JOIN Spielpaarung s "
       u"ON s.ID_Spielpaarung = e.ID_Spielpaarung ORDER BY 1",
       {"1/1", "2/2", "2/2", "3/3", "4/NULL"}},
      // The ON condition restricts the partners only; WHERE restricts the rows.
      {u"SELECT s.ID_Spielpaarung, e.ID_Spielpaarung FROM Spielpaarung s LEFT JOIN Estimations e "
       u"ON s.ID_Spielpaarung = e.ID_Spielpaarung AND e.ID_Spielpaarung > 2 ORDER BY 1",
       {"1/NULL", "2/NULL", "3/3", "4/NULL"}},
      {u"SELECT s.ID_Spielpaarung, e.ID_Spielpaarung FROM Spielpaarung s LEFT JOIN Estimations e "
       u"ON s.ID_Spielpaarung = e.ID_Spielpaarung WHERE e.ID_Spielpaarung IS NULL",
       {"4/NULL"}},
      {u"SELECT s.ID_Spielpaarung, e.ID_Spielpaarung FROM Spielpaarung s FULL OUTER JOIN Estimations e "
       u"ON s.ID_Spielpaarung = e.ID_Spielpaarung + 2 ORDER BY 1, 2",
       {"NULL/3", "1/NULL", "2/NULL", "3/1", "4/2", "4/2"}},
      {u"SELECT a.ID_Spielpaarung, b.ID_Spielpaarung FROM Spielpaarung a JOIN Spielpaarung b "
       u"ON b.ID_Spielpaarung = a.ID_Spielpaarung + 1 ORDER BY 1",
       {"1/2", "2/3", "3/4"}},
      {u"SELECT s.ID_Spielpaarung, e.ID_Spielpaarung FROM Spielpaarung s CROSS JOIN Estimations e "
       u"WHERE s.ID_Spielpaarung = 4 AND e.ID_Spielpaarung < 2",
       {"4/1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Sql));
    TTdbStatement st(fx.Catalog());
    std::vector<std::string> pairs;
    for (const auto& row : fx.Run(c.Sql, st)) pairs.push_back(row[0] + "/" + row[1]);
    EXPECT_EQ(pairs, c.Pairs);
  }
}

TEST(Plan, InnerTableWithoutIndexGetsATemporaryOneOrIsReadWhole) {
  for (bool autoCreate : {true, false}) {
    SCOPED_TRACE(autoCreate);
    JoinFixture fx;
    TTdbStatement st(fx.Catalog());
    st.SetAutoCreateIndexes(autoCreate);
    const Rows rows = fx.Run(u"SELECT * FROM Spielpaarung s JOIN Estimations e ON s.ID_Spielpaarung = e.ID_Spielpaarung "
                             u"WHERE s.Heimtore <= 2",
                             st);
    EXPECT_EQ(rows.size(), 3u);
    TTdbQueryExecutionPlan& plan = *dynamic_cast<TTdbQuery*>(st.Command(0))->Plan();
    const int inner = plan.Order()[1];
    EXPECT_EQ(fx.Catalog().GetAnyRelation(fx.Catalog().FindRltnIdx(u"Estimations"))->GetIndexCount(), autoCreate ? 1 : 0);
    EXPECT_EQ(plan.MadeTemporaryIndex(), autoCreate);
    EXPECT_EQ(plan.IndexOf(inner) >= 0, autoCreate);
    // With temporary indexes the two matches with Heimtore <= 2 are read through one
    // on Heimtore and their three partners through one on ID_Spielpaarung; without,
    // all four matches are read and all four estimations for each of the two.
    EXPECT_EQ(plan.RowsRead(), autoCreate ? 2 + 3 : 4 + 2 * 4);
  }
}

TEST(Plan, LiveResultAppendsLastAndWritesThrough) {
  JoinFixture fx;
  int st = 0, cursor = 0;
  ASSERT_EQ(TdbStatementCreate(fx.Session, st), 0);
  ASSERT_EQ(TdbStatementSetText(st, u"SELECT * FROM Spielpaarung WHERE Heimtore >= 2 ORDER BY Heimtore DESC"), 0);
  ASSERT_EQ(TdbStatementPrepare(st, kTdbCursorLiveResult), 0);
  std::int32_t affected = 0;
  ASSERT_EQ(TdbStatementExecute(st, affected), 0);
  bool live = false;
  TdbStatementResultIsLive(st, live);
  EXPECT_TRUE(live);
  ASSERT_EQ(TdbStatementOpenResult(st, cursor), 0);
  std::int32_t size = 0;
  std::vector<TdbColumnInfo> cols;
  ASSERT_EQ(TdbCursorGetColumns(cursor, size, cols), 0);
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(size));
  auto heimtore = [&] {
    std::vector<std::int64_t> out;
    std::int32_t recNo = 0;
    EXPECT_EQ(TdbCursorFirst(cursor), 0);  // before the first row
    while (TdbCursorMoveBy(cursor, 1) == 0) {
      EXPECT_EQ(TdbCursorGetRecord(cursor, rec.data(), rec.size(), recNo), 0);
      out.push_back(Small()->GetInteger(rec.data() + cols[4].Position));
    }
    return out;
  };
  EXPECT_EQ(heimtore(), (std::vector<std::int64_t>{4, 3, 2}));
  // Appended with Heimtore 0: outside WHERE, and placed last all the same.
  ASSERT_EQ(TdbCursorAppend(cursor), 0);
  ASSERT_EQ(TdbCursorGetWork(cursor, rec.data(), rec.size()), 0);
  Small()->SetInteger(rec.data() + cols[4].Position, 0);
  ASSERT_EQ(TdbCursorSetWork(cursor, rec.data(), rec.size()), 0);
  std::int32_t recNo = 0;
  ASSERT_EQ(TdbCursorPost(cursor, recNo), 0);
  EXPECT_EQ(heimtore(), (std::vector<std::int64_t>{4, 3, 2, 0}));
  EXPECT_EQ(fx.Table(u"Spielpaarung").GetRecordCount(), 5);
  // After the next execution it is absent (it fails WHERE).
  ASSERT_EQ(TdbStatementExecute(st, affected), 0);
  EXPECT_EQ(heimtore(), (std::vector<std::int64_t>{4, 3, 2}));
  EXPECT_EQ(TdbStatementClose(st), 0);
  EXPECT_NE(TdbCursorFirst(cursor), 0);  // the result's cursor went with it
}

// An equality the inner table's index range decides is tested only while that range is
// set; a value that does not fit the indexed column, or NULL, leaves the range open, and
// the equality must then reject every record of the full scan.
TEST(Plan, RangeDecidedEqualityHoldsWhenTheRangeStaysOpen) {
  QueryFixture fx(false);
  fx.Create(u"Werte", {{u"V", Int()}});
  fx.Create(u"Zahlen", {{u"K", Small()}});
  fx.AddIndex(u"Zahlen", u"ixK", {1}, false);
  fx.Exec(u"INSERT INTO Werte VALUES (1); INSERT INTO Werte VALUES (70000); INSERT INTO Werte VALUES (NULL);"
          u"INSERT INTO Werte VALUES (2)");
  fx.Exec(u"INSERT INTO Zahlen VALUES (NULL); INSERT INTO Zahlen VALUES (2); INSERT INTO Zahlen VALUES (1);"
          u"INSERT INTO Zahlen VALUES (-1)");
  TTdbStatement st(fx.Catalog());
  RunStatic(st, u"SELECT w.V, z.K FROM Werte w JOIN Zahlen z ON z.K = w.V");
  auto* q = dynamic_cast<TTdbQuery*>(st.Command(0));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->Plan()->IndexOf(1), 0);  // Zahlen read through its index
  EXPECT_EQ(Flat(ReadRows(*st.Result())), (std::vector<std::string>{"1|1", "2|2"}));

  // After a range level, a point level only bounds the range's ends: records between
  // them have any value there.
  fx.Create(u"Paare", {{u"A", Small()}, {u"B", Small()}});
  fx.AddIndex(u"Paare", u"ixAB", {1, 2}, false);
  fx.Exec(u"INSERT INTO Paare VALUES (1, 5); INSERT INTO Paare VALUES (2, 7); INSERT INTO Paare VALUES (2, 5);"
          u"INSERT INTO Paare VALUES (3, 4); INSERT INTO Paare VALUES (3, 5)");
  EXPECT_EQ(Flat(fx.Select(u"SELECT A, B FROM Paare WHERE A >= 1 AND A <= 3 AND B = 5")),
            (std::vector<std::string>{"1|5", "2|5", "3|5"}));
}

TEST(Plan, LiveResultRowsFollowDeletes) {
  JoinFixture fx;  // Heimtore 1 … 4 in records 1 … 4
  TTdbStatement st(fx.Catalog());
  RunStatic(st, u"SELECT Heimtore FROM Spielpaarung");
  TTdbResultSet& r = *st.Result();
  // Through the result: record 2 goes, the last record (4) moves into its slot.
  r.DeleteRecord(2, nullptr);
  EXPECT_EQ(Column(ReadRows(r), 0), (std::vector<std::string>{"1", "3", "4"}));
  EXPECT_EQ(fx.Table(u"Spielpaarung").GetRecordCount(), 3);
  // Through another statement: record 1 goes, record 3 moves into slot 1.
  fx.Exec(u"DELETE FROM Spielpaarung WHERE Heimtore = 1");
  EXPECT_EQ(Column(ReadRows(r), 0), (std::vector<std::string>{"3", "4"}));
}

TEST(Plan, HandleCodes) {
  JoinFixture fx;
  int st = 0;
  ASSERT_EQ(TdbStatementCreate(fx.Session, st), 0);
  std::int32_t affected = 0;
  int row = 0, column = 0, cursor = 0;
  EXPECT_EQ(TdbStatementSetText(st, u"SELECT *\nFROM System x y"), kApiSqlSyntaxError);
  TdbStatementGetErrorPosition(st, row, column);
  EXPECT_EQ(row, 2);
  EXPECT_GT(column, 1);
  ASSERT_EQ(TdbStatementSetText(st, u"SELECT * FROM Nirgends"), 0);
  EXPECT_EQ(TdbStatementPrepare(st, kTdbCursorStatic), kApiCannotPrepareSql);
  EXPECT_EQ(TdbStatementExecute(st, affected), kApiExecuteSqlError);
  ASSERT_EQ(TdbStatementSetText(st, u"SELECT * FROM Spielpaarung WHERE Datum = :D"), 0);
  ASSERT_EQ(TdbStatementPrepare(st, kTdbCursorStatic), 0);
  EXPECT_EQ(TdbStatementSetParamValue(st, u"D", u"31.02.2020", 10), kApiEngineError);
  std::int16_t code = 0;
  std::string message;
  TdbGetLastError(fx.Session, code, message);
  EXPECT_EQ(code, 137);
  std::vector<TdbParameterInfo> params;
  TdbStatementGetParameters(st, params);
  ASSERT_EQ(params.size(), 1u);
  EXPECT_EQ(params[0].TypeCode, ctDate);
  ASSERT_EQ(TdbStatementSetParamValue(st, u"D", u"07.03.2020", 10), 0);
  ASSERT_EQ(TdbStatementExecute(st, affected), 0);
  ASSERT_EQ(TdbStatementOpenResult(st, cursor), 0);
  std::int32_t count = 0;
  TdbCursorGetRowCount(cursor, count);
  EXPECT_EQ(count, 4);
  ASSERT_EQ(TdbStatementSetText(st, u"DELETE FROM Estimations WHERE ID_Spielpaarung = 2"), 0);
  ASSERT_EQ(TdbStatementPrepare(st, kTdbCursorStatic), 0);
  ASSERT_EQ(TdbStatementExecute(st, affected), 0);
  EXPECT_EQ(affected, 2);
  bool has = true;
  TdbStatementHasResult(st, has);
  EXPECT_FALSE(has);
  EXPECT_EQ(TdbStatementClose(st), 0);
  EXPECT_EQ(TdbStatementClose(st), kApiInvalidStatementHandle);
}

TEST(Plan, CallsThatOnlyReadKeepTheLastError) {
  JoinFixture fx;
  int st = 0;
  ASSERT_EQ(TdbStatementCreate(fx.Session, st), 0);
  ASSERT_EQ(TdbStatementSetText(st, u"SELECT * FROM Nirgends"), 0);
  ASSERT_EQ(TdbStatementPrepare(st, kTdbCursorStatic), kApiCannotPrepareSql);
  std::int16_t failed = 0;
  std::string message;
  TdbGetLastError(fx.Session, failed, message);
  ASSERT_NE(failed, 0);
  int row = 0, column = 0;
  bool flag = false;
  std::vector<TdbParameterInfo> params;
  EXPECT_EQ(TdbStatementGetErrorPosition(st, row, column), 0);
  EXPECT_EQ(TdbStatementIsPrepared(st, flag), 0);
  EXPECT_EQ(TdbStatementGetParameters(st, params), 0);
  EXPECT_EQ(TdbStatementHasResult(st, flag), 0);
  EXPECT_EQ(TdbStatementResultIsLive(st, flag), 0);
  std::int16_t code = 0;
  std::string after;
  TdbGetLastError(fx.Session, code, after);
  EXPECT_EQ(code, failed);
  EXPECT_EQ(after, message);
  // Work on the statement starts afresh.
  ASSERT_EQ(TdbStatementSetText(st, u"SELECT * FROM System"), 0);
  TdbGetLastError(fx.Session, code, after);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(TdbStatementClose(st), 0);
}

}  // namespace
}  // namespace tdb::test
