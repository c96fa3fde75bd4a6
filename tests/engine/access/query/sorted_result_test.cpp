// Sorted results: the row order of ORDER BY over integer, date, time and string
// columns (with NULLs, both directions, TOP) against the column types' own comparison,
// and the values a sorted result shows after its tables changed, against the rows
// filled from the tables record by record.
#include <algorithm>
#include <functional>
#include <random>

#include "engine/access/relation/base_table.h"
#include "tests/engine/access/query/query_fixture.h"

namespace tdb::test {
namespace {

// Every row of a tuple result filled from its tables: each table positioned on the
// row's record, then the record filled (what reading a row means).
Rows TableRows(TTdbResultSet& r) {
  Rows rows;
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(r.GetRecordSize()));
  for (std::int32_t n = 1; n <= r.GetRecordCount(); ++n) {
    r.PositionOn(n);
    r.FillRecord(rec.data());
    std::vector<std::string> row;
    for (const auto& c : r.GetDefs().ColumnDefs) row.push_back(FieldText(*c, rec.data()));
    rows.push_back(std::move(row));
  }
  return rows;
}

struct MatchFixture : QueryFixture {
  MatchFixture() {
    for (int i = 0; i < 12; ++i) {
      const std::string v = std::to_string(i % 3) + ", " + std::to_string(10 + i % 4) + ", '0" +
                            std::to_string(1 + i % 7) + ".03.2020', " + std::to_string(i);
      Exec(u"INSERT INTO Spielpaarung (ID_Sportart, ID_Wettbewerb, Datum, Heimtore) VALUES (" + AnsiToWide(v) + u")");
      Exec(u"INSERT INTO Estimations VALUES (" + AnsiToWide(std::to_string(i + 1)) + u", '" +
           (i % 5 == 0 ? u"X" : u"E") + u"', 0.5)");
    }
    // Outside every result; a delete moves it into the deleted record's slot.
    Exec(u"INSERT INTO Estimations VALUES (13, 'X', 0.5)");
  }
};

constexpr const char16_t* kSortedJoin =
    u"SELECT * FROM Spielpaarung s1 JOIN Estimations e1 ON s1.ID_Spielpaarung = e1.ID_Spielpaarung "
    u"WHERE Estimations_Quote = 'E' AND Datum >= '02.03.2020' AND Datum <= '06.03.2020' "
    u"ORDER BY ID_Wettbewerb, Datum";

TEST(SortedResult, RowsShowTheTablesAsTheyAreNow) {
  struct Case {
    const char* Name;
    const char16_t* Sql;                         // a query, read-only or live
    std::function<void(MatchFixture&, TTdbResultSet&)> Change;
    std::size_t Column;                          // a result column the change shows in
    std::string Shown;                           // … with this value in some row
  };
  const std::vector<Case> cases = {
      {"update of the first table", kSortedJoin,
       [](MatchFixture& fx, TTdbResultSet&) { fx.Exec(u"UPDATE Spielpaarung SET Heimtore = 99 WHERE Heimtore = 3"); },
       4, "99"},
      {"update of the second table", kSortedJoin,
       [](MatchFixture& fx, TTdbResultSet&) { fx.Exec(u"UPDATE Estimations SET Heimsieg = 0.25"); }, 7, "0.25"},
      {"record deleted and another moved into its slot", kSortedJoin,
       [](MatchFixture& fx, TTdbResultSet&) { fx.Exec(u"DELETE FROM Estimations WHERE ID_Spielpaarung = 2"); }, 6,
       "X"},
      {"replace through a live result", u"SELECT * FROM Spielpaarung ORDER BY Datum DESC",
       [](MatchFixture&, TTdbResultSet& r) {
         std::vector<std::uint8_t> rec(static_cast<std::size_t>(r.GetRecordSize()));
         r.ReadRecord(2, rec.data());
         const TTdbColumnDef& c = *r.GetDefs().ColumnDefs[4];
         c.DataType->SetInteger(c.Field(rec.data()), 77);
         r.ReplaceRecord(2, rec.data(), nullptr);
       },
       4, "77"},
      {"append through a live result", u"SELECT * FROM Spielpaarung ORDER BY Datum",
       [](MatchFixture&, TTdbResultSet& r) {
         std::vector<std::uint8_t> rec(static_cast<std::size_t>(r.GetRecordSize()));
         r.InitRecord(rec.data());
         const TTdbColumnDef& c = *r.GetDefs().ColumnDefs[4];
         c.DataType->SetInteger(c.Field(rec.data()), 55);
         r.AppendRecord(rec.data(), nullptr);
       },
       4, "55"},
      {"delete through a live result", u"SELECT * FROM Spielpaarung ORDER BY Datum",
       [](MatchFixture&, TTdbResultSet& r) { r.DeleteRecord(1, nullptr); }, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    MatchFixture fx;
    TTdbStatement st(fx.Catalog());
    RunStatic(st, c.Sql);
    TTdbResultSet& r = *st.Result();
    ASSERT_GT(r.GetRecordCount(), 2);
    const Rows before = ReadRows(r);
    EXPECT_EQ(before, TableRows(r));
    c.Change(fx, r);
    const Rows after = ReadRows(r);
    EXPECT_EQ(after, TableRows(r));
    EXPECT_NE(after, before);
    if (!c.Shown.empty()) {
      const std::vector<std::string> column = Column(after, c.Column);
      EXPECT_NE(std::find(column.begin(), column.end(), c.Shown), column.end());
    }
    // The next execution reads its rows afresh.
    st.Execute();
    EXPECT_EQ(ReadRows(r), TableRows(r));
  }
}

// Rows with NULLs in every column; the reference order compares the fields by their
// column type (NULL first, a descending level inverted), equal keys in record order.
TEST(SortedResult, OrderByAgreesWithTheColumnTypesComparison) {
  QueryFixture fx;
  fx.Create(u"Model", {{u"A", Small()},
                       {u"B", Int()},
                       {u"D", GetDataType(ctDate, true, 6)},
                       {u"T", GetDataType(ctTime, true, 6)},
                       {u"S", GetStringType(ctString, true, 6, "", 3)}});
  TTdbBaseTable& table = fx.Table(u"Model");
  const auto& cols = table.GetDefs().ColumnDefs;
  const unsigned seed = 20261213;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::vector<std::vector<std::uint8_t>> records;
  for (int i = 0; i < 300; ++i) {
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(table.GetRecordSize()));
    table.InitRecord(rec.data());
    auto field = [&](int c) { return cols[static_cast<std::size_t>(c)]->Field(rec.data()); };
    auto type = [&](int c) { return cols[static_cast<std::size_t>(c)]->DataType; };
    if (pick(8) != 0) type(0)->SetInteger(field(0), pick(7) - 3);
    if (pick(8) != 0) type(1)->SetInteger(field(1), (pick(2) == 0 ? -1 : 1) * pick(2000000000));
    if (pick(8) != 0) type(2)->SetDate(field(2), TTdbDate{1990 + pick(40), 1 + pick(12), 1 + pick(28)});
    if (pick(8) != 0) type(3)->SetTime(field(3), static_cast<std::int64_t>(pick(24 * 60)) * 60000);
    if (pick(8) != 0) type(4)->SetAnsiString(field(4), std::string(1, static_cast<char>('a' + pick(3))));
    table.AppendRecord(rec.data());
    records.push_back(rec);
  }
  struct Order {
    const char16_t* Sql;
    std::vector<std::pair<int, bool>> Levels;  // column, descending
    std::size_t Top;
  };
  const std::vector<Order> orders = {
      {u"SELECT * FROM Model ORDER BY A", {{0, false}}, 0},
      {u"SELECT * FROM Model ORDER BY B DESC, A", {{1, true}, {0, false}}, 0},
      {u"SELECT * FROM Model ORDER BY D, T DESC", {{2, false}, {3, true}}, 0},
      {u"SELECT * FROM Model ORDER BY T, A DESC", {{3, false}, {0, true}}, 0},
      {u"SELECT * FROM Model ORDER BY S, D DESC", {{4, false}, {2, true}}, 0},
      {u"SELECT TOP 17 * FROM Model ORDER BY A DESC, D", {{0, true}, {2, false}}, 17},
  };
  for (const Order& o : orders) {
    SCOPED_TRACE(WideToUtf8(o.Sql));
    std::vector<std::size_t> expected(records.size());
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = i;
    std::stable_sort(expected.begin(), expected.end(), [&](std::size_t a, std::size_t b) {
      for (const auto& [c, desc] : o.Levels) {
        const TTdbColumnDef& col = *cols[static_cast<std::size_t>(c)];
        int r = col.DataType->CompareForIndex(col.Field(records[a].data()), col.Field(records[b].data()));
        if (desc) r = -r;
        if (r != 0) return r < 0;
      }
      return false;
    });
    if (o.Top > 0) expected.resize(o.Top);
    Rows want;
    for (std::size_t i : expected) {
      std::vector<std::string> row;
      for (const auto& c : cols) row.push_back(FieldText(*c, records[i].data()));
      want.push_back(std::move(row));
    }
    EXPECT_EQ(fx.Select(o.Sql), want);
  }
}

}  // namespace
}  // namespace tdb::test

namespace tdb::test {
namespace {

// A second session of the process opens the same database, as another program would,
// and changes a record after the first session has read its sorted result. Reading the
// rows again shows the change, as it does for a result without kept copies.
TEST(SortedResult, AnotherSessionsChangeShowsWhenTheRowsAreReadAgain) {
  MatchFixture fx;
  TTdbStatement st(fx.Catalog());
  RunStatic(st, kSortedJoin);
  TTdbResultSet& r = *st.Result();
  const Rows before = ReadRows(r);
  ASSERT_FALSE(before.empty());
  const std::string changed = before.front().at(4);

  int other = 0;
  ASSERT_EQ(TdbSessionCreate(other), 0);
  ASSERT_EQ(TdbDatabaseOpen(other, fx.Dir.File("Fixtura.tdbd"), 0, u"", 4096), 0);
  {
    TTdbStatement update(TTdbSessionList::Instance().Get(other)->Catalog());
    EXPECT_GT(RunStatic(update, u"UPDATE Spielpaarung SET Heimtore = 99 WHERE Heimtore = " + AnsiToWide(changed)), 0);
  }
  TdbSessionDelete(other);

  const Rows after = ReadRows(r);
  EXPECT_EQ(after.front().at(4), "99");
  EXPECT_EQ(after, TableRows(r));
}

}  // namespace
}  // namespace tdb::test
