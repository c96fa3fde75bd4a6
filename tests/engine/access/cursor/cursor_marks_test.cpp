// Marks filled by conditions, the marks as a filter, sorting, visiting and deleting
// them; word filters; user ranges; duplicating a record.
#include "engine/access/cursor/word_filter.h"
#include "engine/storage/types/win1252.h"
#include "tests/engine/access/cursor/cursor_fixture.h"

namespace tdb::test {
namespace {

using Texts = std::vector<std::string>;

// Kunde records 1…5: KNr 30 Cora, 10 Anna, 50 Emil, 20 Bert, 40 Dora; ordered by KNr.
struct KundenFixture : CursorFixture {
  TTdbCursor C{Catalog, Kunde};
  KundenFixture() {
    AddKunden();
    C.SetSorting(u"KNr");
  }
  Texts MarkedNames() {
    Texts out;
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(Rel(Kunde).GetRecordSize()));
    for (std::int32_t r : C.Marks()) {
      Rel(Kunde).ReadRecord(r, rec.data());
      out.push_back(Value(Rel(Kunde), rec.data(), 2));
    }
    return out;
  }
};

TEST(CursorMarks, ConditionsReplaceIntersectAndAddMarks) {
  KundenFixture fx;
  struct Step {
    TTdbCursor::TMarkMode Mode;
    std::u16string Condition;
    Texts Marked;
  } steps[] = {
      {TTdbCursor::mkReplace, u"KNr >= 30", {"Cora", "Dora", "Emil"}},
      {TTdbCursor::mkIntersect, u"KNr <= 40", {"Cora", "Dora"}},
      {TTdbCursor::mkAdd, u"KNr < 20 OR KNr = 40", {"Cora", "Dora", "Anna"}},
      {TTdbCursor::mkAdd, u"", {"Cora", "Dora", "Anna"}},
      {TTdbCursor::mkIntersect, u"Name LIKE '%a'", {"Cora", "Dora", "Anna"}},
  };
  fx.C.Accessor().First();
  fx.C.Accessor().Next();  // Bert
  for (const Step& s : steps) {
    fx.C.MarkMatching(s.Condition, s.Mode);
    EXPECT_EQ(fx.MarkedNames(), s.Marked) << WideToUtf8(s.Condition);
  }
  EXPECT_EQ(CursorFixture::Value(fx.Rel(fx.Kunde), fx.C.Accessor().Record(), 2), "Bert");  // position kept
  EXPECT_EQ(ErrorCodeOf([&] { fx.C.MarkMatching(u"Fehlt = 1", TTdbCursor::mkAdd); }), 50);

  // The marks as the visible set, in the ordering; a record appended meanwhile is
  // marked and stays visible.
  fx.C.SetMarksFilter(true);
  EXPECT_EQ(Walk(fx.C, 2), (Texts{"Anna", "Cora", "Dora"}));
  fx.C.Append();
  CursorFixture::SetValues(fx.Rel(fx.Kunde), fx.C.Accessor().WorkBuffer(), {"35", "Egon"});
  fx.C.Post();
  EXPECT_EQ(Walk(fx.C, 2), (Texts{"Anna", "Cora", "Egon", "Dora"}));
  fx.C.SetMarksFilter(false);
  EXPECT_EQ(fx.C.GetRecordCount(), 6);
  fx.C.MarkMatching(u"", TTdbCursor::mkReplace);
  EXPECT_TRUE(fx.C.Marks().empty());
}

TEST(CursorMarks, SortVisitAndDeleteMarkedRecords) {
  KundenFixture fx;
  for (std::int32_t r : {5, 1, 2}) fx.C.Mark(r);  // Dora, Cora, Anna
  fx.C.SortMarks();
  EXPECT_EQ(fx.MarkedNames(), (Texts{"Anna", "Cora", "Dora"}));
  ASSERT_TRUE(fx.C.GotoMark(2));
  EXPECT_EQ(CursorFixture::Value(fx.Rel(fx.Kunde), fx.C.Accessor().Record(), 2), "Dora");
  EXPECT_FALSE(fx.C.GotoMark(3));
  fx.C.SetStaticFilter(u"KNr <> 30");
  EXPECT_FALSE(fx.C.GotoMark(1));  // Cora is not visible
  EXPECT_EQ(CursorFixture::Value(fx.Rel(fx.Kunde), fx.C.Accessor().Record(), 2), "Dora");
  fx.C.SetStaticFilter({});
  fx.C.SetSorting({});
  fx.C.SortMarks();
  EXPECT_EQ(fx.C.Marks(), (TTdbBookmarkList{1, 2, 5}));

  // Deleting record 1 moves record 5 (marked) into its slot, deleting 2 moves 4
  // (unmarked): the moved marks follow, the unmarked record survives.
  fx.C.Accessor().GotoRecord(4);  // Bert, not marked
  EXPECT_EQ(fx.C.DeleteMarkedRecords(), 3);
  EXPECT_TRUE(fx.C.Marks().empty());
  EXPECT_EQ(Walk(fx.C, 2), (Texts{"Emil", "Bert"}));
  fx.C.Mark(1);
  fx.C.Accessor().GotoRecord(1);
  EXPECT_EQ(fx.C.DeleteMarkedRecords(), 1);  // the cursor's record: it goes to the first
  EXPECT_EQ(CursorFixture::Value(fx.Rel(fx.Kunde), fx.C.Accessor().Record(), 2), "Bert");
}

TEST(CursorMarks, WordFilter) {
  EXPECT_EQ(FilterWords(u"  ärger-Über 7x "), (std::vector<std::u16string>{u"ÄRGER", u"ÜBER", u"7X"}));
  struct Case {
    std::u16string Words;
    Texts Names;
  } cases[] = {
      {u"", {"Anna", "Bert", "Cora", "Dora", "Emil"}},
      {u"an", {"Anna"}},
      {u"ORA", {}},  // words are matched from their start
      {u"d", {"Dora"}},
      {u"dora cora", {}},
  };
  KundenFixture fx;
  fx.C.SetSorting(u"Name");
  for (const Case& k : cases) {
    fx.C.SetWordFilter(k.Words);
    EXPECT_EQ(Walk(fx.C, 2), k.Names) << WideToUtf8(k.Words);
  }
  fx.C.SetWordFilter(u"a");
  fx.C.SetStaticFilter(u"KNr > 10");
  EXPECT_EQ(Walk(fx.C, 2), Texts{});
  fx.C.SetWordFilter(u"e");
  EXPECT_EQ(Walk(fx.C, 2), (Texts{"Emil"}));
}

TEST(CursorMarks, UserRangeOnTheOrderingsIndex) {
  KundenFixture fx;
  TTdbRelation& r = fx.Rel(fx.Kunde);
  std::vector<std::uint8_t> low(static_cast<std::size_t>(r.GetRecordSize())), high(low.size());
  CursorFixture::SetValues(r, low.data(), {"20"});
  CursorFixture::SetValues(r, high.data(), {"40"});
  struct Case {
    std::size_t LowLevels, HighLevels;
    std::u16string Filter;
    Texts Names;
  } cases[] = {
      {1, 1, u"", {"Bert", "Cora", "Dora"}},
      {0, 1, u"", {"Anna", "Bert", "Cora", "Dora"}},
      {1, 0, u"", {"Bert", "Cora", "Dora", "Emil"}},
      {1, 1, u"Name <> 'Cora'", {"Bert", "Dora"}},  // a collected list keeps the range
  };
  for (const Case& k : cases) {
    fx.C.SetStaticFilter(k.Filter);
    fx.C.SetUserRange(low.data(), k.LowLevels, high.data(), k.HighLevels);
    EXPECT_EQ(Walk(fx.C, 2), k.Names) << k.LowLevels << k.HighLevels << WideToUtf8(k.Filter);
  }
  fx.C.SetStaticFilter({});
  fx.C.SetSorting(u"-KNr");  // the range stays, read backwards
  EXPECT_EQ(Walk(fx.C, 2), (Texts{"Dora", "Cora", "Bert"}));
  EXPECT_EQ(ErrorCodeOf([&] { fx.C.SetUserRange(low.data(), 2, high.data(), 1); }), 70);
  fx.C.ClearUserRange();
  EXPECT_EQ(Walk(fx.C, 2).size(), 5u);
  fx.C.SetSorting({});
  EXPECT_EQ(ErrorCodeOf([&] { fx.C.SetUserRange(low.data(), 1, high.data(), 1); }), 84);
}

}  // namespace
}  // namespace tdb::test
