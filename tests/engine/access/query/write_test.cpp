// INSERT, UPDATE and DELETE: every index stays consistent with the table, unique keys
// are enforced with the engine's message, and the counts of written rows.
#include <random>

#include "tests/engine/access/query/query_fixture.h"

namespace tdb::test {
namespace {

// Each index lists every record once, in order.
void ExpectIndexesConsistent(TTdbBaseTable& t) {
  // Check reports how many entries it walked and how many it found wrong. The walked count must
  // equal the table's record count.
  for (int i = 0; i < t.GetIndexCount(); ++i) {
    std::int64_t items = 0, wrong = 0;
    t.GetIndex(i).File()->Check(items, wrong);
    EXPECT_EQ(items, t.GetRecordCount()) << "index " << i;
    EXPECT_EQ(wrong, 0) << "index " << i;
  }
}

TEST(Write, RandomWritesKeepEveryIndexConsistent) {
  const unsigned seed = 20260313;
  SCOPED_TRACE("seed " + std::to_string(seed));
  // The fixed seed makes the 120 steps the same on every run, and the trace prints it with any
  // failure.
  std::mt19937 rng(seed);
  QueryFixture fx;
  fx.AddIndex(u"System", u"ixGruppe", {6}, true);
  // With the fixture's ixSystem, System now has three indexes; ixTipp's key is Tipp_1_Min followed
  // by Woche.
  fx.AddIndex(u"System", u"ixTipp", {7, 3}, false);
  std::int32_t expected = 0;
  int next = 0;
  for (int step = 0; step < 120; ++step) {
    // Kinds 0 and 1 both insert, so about half the steps add a record.
    const int kind = static_cast<int>(rng() % 4);
    const std::u16string w = AnsiToWide(std::to_string(rng() % 5));
    if (kind <= 1) {
      // ID_Gruppe comes from a running counter and no update touches it, so the unique ixGruppe is
      // never violated.
      fx.Exec(u"INSERT INTO System VALUES (1, 2020, " + w + u", 1, 1, " + AnsiToWide(std::to_string(++next)) + u", " +
              w + u")");
      ++expected;
    } else if (kind == 2) {
      // Woche = 4 - Woche maps 0 … 4 onto 4 … 0. Together with the Tipp_1_Min increment, this
      // changes keys in both ixSystem and ixTipp, so the updated records' index entries must move.
      fx.Exec(u"UPDATE System SET Tipp_1_Min = Tipp_1_Min + 1, Woche = 4 - Woche WHERE Woche = " + w);
    } else {
      // Exec returns the number of records deleted, which keeps expected in step without reading
      // the table.
      expected -= fx.Exec(u"DELETE FROM System WHERE Tipp_1_Min = " + w + u" AND Woche < 2");
    }
  }
  TTdbBaseTable& t = fx.Table(u"System");
  EXPECT_EQ(t.GetRecordCount(), expected);
  ExpectIndexesConsistent(t);
}

TEST(Write, UniqueKeysAreEnforcedWithTheirMessage) {
  QueryFixture fx;
  fx.AddIndex(u"System", u"ixGruppe", {6}, true);
  // One Exec of two statements returns their summed count.
  EXPECT_EQ(fx.Exec(u"INSERT INTO System (ID_Gruppe, Woche) VALUES (1, 1); INSERT INTO System (ID_Gruppe, Woche) "
                    u"VALUES (2, 1)"),
            2);
  // The insert repeats group 2; the update would give both records group 1.
  for (const char16_t* sql : {u"INSERT INTO System (ID_Gruppe) VALUES (2)", u"UPDATE System SET ID_Gruppe = 1"}) {
    try {
      fx.Exec(sql);
      ADD_FAILURE() << WideToUtf8(sql);
    } catch (const ETdbEngine& e) {
      EXPECT_EQ(e.ErrorCode(), 30);
      EXPECT_NE(std::string(e.what()).find("Records must be unique with respect to"), std::string::npos) << e.what();
    }
  }
  TTdbBaseTable& t = fx.Table(u"System");
  // Neither rejected statement added a record.
  EXPECT_EQ(t.GetRecordCount(), 2);
  ExpectIndexesConsistent(t);
  // Adding 10 maps groups 1 and 2 to 11 and 12, which collide with nothing.
  EXPECT_EQ(fx.Exec(u"UPDATE System SET ID_Gruppe = ID_Gruppe + 10 WHERE Woche = 1"), 2);
}

TEST(Write, BadStatementsFailClearly) {
  QueryFixture fx;
  const std::vector<std::pair<const char16_t*, int>> cases = {
      {u"INSERT INTO System (Woche) VALUES (1, 2)", 150},
      {u"INSERT INTO System (Woche, Jahr) VALUES (1)", 57},
      {u"INSERT INTO System (Unbekannt) VALUES (1)", 50},
      {u"INSERT INTO Spielpaarung (ID_Spielpaarung) VALUES (1)", 157},
      {u"UPDATE System SET Woche = 'x'", 0},  // no rows: nothing to convert
      {u"INSERT INTO System (Woche) VALUES ('x')", 46},
      {u"INSERT INTO Nirgends VALUES (1)", 37},
      {u"INSERT INTO System (Woche) VALUES (70000)", 81},
  };
  // StatementError runs each case in its own TTdbStatement and returns the caught engine code.
  for (auto [sql, code] : cases) EXPECT_EQ(fx.StatementError(sql), code) << WideToUtf8(sql);
  // None of the rejected inserts left a row behind.
  EXPECT_EQ(fx.Table(u"System").GetRecordCount(), 0);
}

}  // namespace
}  // namespace tdb::test
