// Cursor filters, posts that change membership, marks and Locate.
#include "tests/engine/access/cursor/cursor_fixture.h"

namespace tdb::test {
namespace {

using Texts = std::vector<std::string>;

struct KundenFixture : CursorFixture {
  TTdbCursor C{Catalog, Kunde};
  KundenFixture() { AddKunden(); }
};

TEST(CursorFilter, StaticAndIncrementalFiltersWithOrdering) {
  KundenFixture fx;
  fx.C.SetSorting(u"Name");
  fx.C.SetStaticFilter(u"KNr >= 20 AND KNr <= 40");
  EXPECT_EQ(Walk(fx.C, 2), (Texts{"Bert", "Cora", "Dora"}));
  fx.C.SetStaticFilter({});
  fx.C.SetIncrementalFilter(u"Name LIKE '%a'");
  EXPECT_EQ(Walk(fx.C, 2), (Texts{"Anna", "Cora", "Dora"}));
  fx.C.SetIncrementalFilter({});
  fx.C.SetSorting(u"-KNr");
  EXPECT_EQ(Walk(fx.C, 2), (Texts{"Emil", "Dora", "Cora", "Bert", "Anna"}));
  EXPECT_EQ(ErrorCodeOf([&] { fx.C.SetStaticFilter(u"Fehlt = 1"); }), 50);
  EXPECT_EQ(ErrorCodeOf([&] { fx.C.SetSorting(u"Fehlt"); }), 98);  // no such column
  EXPECT_EQ(fx.C.Sorting(), u"-KNr");
}

TEST(CursorFilter, PostsDecideMembershipOfAStaticSet) {
  KundenFixture fx;
  TTdbRelation& r = fx.Rel(fx.Kunde);
  fx.C.SetSorting(u"Name");
  fx.C.SetStaticFilter(u"KNr < 35");
  EXPECT_EQ(Walk(fx.C, 2), (Texts{"Anna", "Bert", "Cora"}));
  // An edited record that fails leaves the set; the cursor stands on the next one.
  fx.C.Accessor().First();
  fx.C.Accessor().Next();  // Bert
  fx.C.Edit();
  CursorFixture::SetValues(r, fx.C.Accessor().WorkBuffer(), {"60"});
  fx.C.Post();
  EXPECT_EQ(CursorFixture::Value(r, fx.C.Accessor().Record(), 2), "Cora");
  EXPECT_EQ(Walk(fx.C, 2), (Texts{"Anna", "Cora"}));
  // A new record that passes goes in at its place in the ordering; one that fails
  // stays out.
  fx.C.Append();
  CursorFixture::SetValues(r, fx.C.Accessor().WorkBuffer(), {"15", "Berta"});
  fx.C.Post();
  fx.C.Append();
  CursorFixture::SetValues(r, fx.C.Accessor().WorkBuffer(), {"99", "Aaron"});
  fx.C.Post();
  EXPECT_EQ(Walk(fx.C, 2), (Texts{"Anna", "Berta", "Cora"}));
  EXPECT_EQ(fx.C.GetRecordCount(), 3);
  // Under an incremental filter a record that stops passing is left for the next.
  fx.C.SetStaticFilter({});
  fx.C.SetIncrementalFilter(u"KNr < 35");
  EXPECT_TRUE(fx.C.Locate(u"Name = 'Anna'"));
  fx.C.Edit();
  CursorFixture::SetValues(r, fx.C.Accessor().WorkBuffer(), {"70"});
  fx.C.Post();
  EXPECT_EQ(CursorFixture::Value(r, fx.C.Accessor().Record(), 2), "Berta");
  EXPECT_EQ(Walk(fx.C, 2), (Texts{"Berta", "Cora"}));
}

TEST(CursorFilter, LocateAndMarks) {
  KundenFixture fx;
  fx.C.SetSorting(u"Name");
  fx.C.Accessor().First();
  EXPECT_TRUE(fx.C.Locate(u"KNr > 25 AND Name <> 'Cora'"));
  EXPECT_EQ(fx.C.Accessor().RecordNo(), 5);  // Dora: first in name order
  EXPECT_FALSE(fx.C.Locate(u"KNr = 11"));
  EXPECT_EQ(fx.C.Accessor().RecordNo(), 5);
  // By key through the primary index, in record order and in a filtered list.
  TTdbRelation& r = fx.Rel(fx.Kunde);
  std::vector<std::uint8_t> key(static_cast<std::size_t>(r.GetRecordSize()));
  CursorFixture::SetValues(r, key.data(), {"40"});
  for (bool filtered : {false, true}) {
    fx.C.SetSorting({});
    fx.C.SetStaticFilter(filtered ? u"KNr <> 30" : u"");
    fx.C.Accessor().First();
    EXPECT_TRUE(fx.C.Locate({u"KNr"}, key.data(), u"KNr = 40"));
    EXPECT_EQ(fx.C.Accessor().RecordNo(), 5);
    EXPECT_FALSE(fx.C.Locate({u"KNr"}, key.data(), u"KNr = 40 AND Name = 'Anna'"));
    EXPECT_EQ(fx.C.Accessor().RecordNo(), 5);
  }
  fx.C.SetStaticFilter(u"KNr <> 40");
  EXPECT_FALSE(fx.C.Locate({u"KNr"}, key.data(), u"KNr = 40"));  // not in the visible set
  fx.C.SetStaticFilter({});
  fx.C.Mark(2);
  fx.C.Mark(5);
  fx.C.ToggleMark(1);
  fx.C.ToggleMark(2);
  EXPECT_EQ(fx.C.Marks(), (TTdbBookmarkList{5, 1}));
  // Marks follow records moved by deletes.
  fx.C.Accessor().GotoRecord(1);
  fx.C.DeleteRecord();  // Dora (5) moves into slot 1
  EXPECT_EQ(fx.C.Marks(), (TTdbBookmarkList{1}));
  fx.Rel(fx.Kunde).ClearDat();
  EXPECT_TRUE(fx.C.Marks().empty());
}

}  // namespace
}  // namespace tdb::test
