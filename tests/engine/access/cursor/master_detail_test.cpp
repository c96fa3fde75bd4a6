// Master/detail links: the detail set per master record, appending into it, records
// that change or move, and a table linked to itself.
#include <algorithm>

#include "engine/storage/types/win1252.h"
#include "tests/engine/access/cursor/cursor_fixture.h"

namespace tdb::test {
namespace {

using Texts = std::vector<std::string>;
using Numbers = std::vector<std::int32_t>;
constexpr char16_t kLink[] = u"$Auftrag[$KundeNr]=$Kunde[$KNr]";

// Kunde 1 (KNr 10) with orders 100, 300, 200; Kunde 2 (KNr 20) with 50; Kunde 3 none.
struct OrdersFixture : CursorFixture {
  TTdbCursor Master{Catalog, Kunde};
  TTdbCursor Detail{Catalog, Auftrag};
  OrdersFixture() {
    Add(Kunde, {"10", "Anna"});
    Add(Kunde, {"20", "Bert"});
    Add(Kunde, {"30", "Cora"});
    Add(Auftrag, {"10", "100", "a"});
    Add(Auftrag, {"20", "50", "b"});
    Add(Auftrag, {"10", "300", "c"});
    Add(Auftrag, {"10", "200", "d"});
    Master.Accessor().First();
    Detail.SetLink(&Master, kLink);
  }
  void MasterTo(std::int32_t recNo) {
    Master.Accessor().GotoRecord(recNo);
    Detail.ApplyLink();
  }
};

TEST(MasterDetail, DetailSetFollowsTheMasterRecord) {
  OrdersFixture fx;
  EXPECT_EQ(Walk(fx.Detail, 3), (Texts{"a", "c", "d"}));
  fx.Detail.SetSorting(u"Betrag");
  EXPECT_EQ(Walk(fx.Detail, 2), (Texts{"100", "200", "300"}));
  fx.Detail.SetSorting(u"-Betrag");
  EXPECT_EQ(Walk(fx.Detail, 2), (Texts{"300", "200", "100"}));
  EXPECT_EQ(fx.Detail.GetRecordCount(), 3);
  fx.MasterTo(2);
  EXPECT_EQ(Walk(fx.Detail, 3), (Texts{"b"}));
  fx.Master.Accessor().ToBoT();  // no master record: an empty set
  fx.Detail.ApplyLink();
  EXPECT_EQ(fx.Detail.GetRecordCount(), 0);
  fx.Detail.SetLink(nullptr, {});
  EXPECT_EQ(fx.Detail.GetRecordCount(), 4);
}

TEST(MasterDetail, AppendingIntoAnEmptySetFillsTheLinkColumns) {
  OrdersFixture fx;
  fx.Detail.SetSorting(u"Betrag");
  fx.MasterTo(3);
  EXPECT_EQ(fx.Detail.GetRecordCount(), 0);
  EXPECT_EQ(ErrorCodeOf([&] { fx.Detail.Accessor().First(); }), 19);
  TTdbRelation& r = fx.Rel(fx.Auftrag);
  for (auto [betrag, text] : std::vector<std::pair<const char*, const char*>>{
           {"70", "x"}, {"90", "y"}, {"80", "z"}}) {
    fx.Detail.Append();
    // The master's Integer 30 arrives in the BigInt link column.
    EXPECT_EQ(CursorFixture::Value(r, fx.Detail.Accessor().WorkBuffer(), 1), "30");
    CursorFixture::SetValues(r, fx.Detail.Accessor().WorkBuffer(), {"30", betrag, text});
    fx.Detail.Post();
    EXPECT_EQ(CursorFixture::Value(r, fx.Detail.Accessor().Record(), 3), text);
  }
  // The third record went in at its index position, between the other two.
  EXPECT_EQ(Walk(fx.Detail, 3), (Texts{"x", "z", "y"}));
  fx.MasterTo(1);
  fx.MasterTo(3);
  EXPECT_EQ(Walk(fx.Detail, 3), (Texts{"x", "z", "y"}));
}

TEST(MasterDetail, AppendedRecordsTakeThePlacesARebuiltListGivesThem) {
  // Ascending and descending, keys before, between, after and equal to listed ones: the
  // order built record by record while posting is the one the link builds afresh.
  for (const char16_t* sorting : {u"Betrag", u"-Betrag"}) {
    OrdersFixture fx;
    fx.Detail.SetSorting(sorting);
    fx.MasterTo(1);
    TTdbRelation& r = fx.Rel(fx.Auftrag);
    const std::vector<std::pair<const char*, const char*>> added{
        {"400", "e"}, {"50", "f"}, {"200", "g"}, {"400", "h"}, {"10", "i"}, {"500", "j"}, {"500", "k"}};
    for (auto [betrag, text] : added) {
      fx.Detail.Append();
      CursorFixture::SetValues(r, fx.Detail.Accessor().WorkBuffer(), {"10", betrag, text});
      fx.Detail.Post();
    }
    const Texts placed = Walk(fx.Detail, 3);
    EXPECT_EQ(placed.size(), 10u);
    fx.MasterTo(2);
    fx.MasterTo(1);
    EXPECT_EQ(Walk(fx.Detail, 3), placed) << WideToUtf8(sorting);
    Texts amounts = Walk(fx.Detail, 2);
    std::vector<int> numbers;
    for (const std::string& a : amounts) numbers.push_back(std::stoi(a));
    if (sorting[0] == u'-') std::reverse(numbers.begin(), numbers.end());
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end())) << WideToUtf8(sorting);
  }
}

TEST(MasterDetail, ChangedLinkColumnStaysVisibleUntilTheLinkRunsAgain) {
  OrdersFixture fx;
  TTdbRelation& r = fx.Rel(fx.Auftrag);
  TTdbAccessor& d = fx.Detail.Accessor();
  d.First();
  d.Next();  // "c"
  d.Edit();
  CursorFixture::SetValues(r, d.WorkBuffer(), {"20"});
  fx.Detail.Post();  // still visible, now at its key position in the link's order
  EXPECT_EQ(Walk(fx.Detail, 3), (Texts{"a", "d", "c"}));
  fx.Detail.ApplyLink();  // the master did not move: the list stays
  EXPECT_EQ(Walk(fx.Detail, 3), (Texts{"a", "d", "c"}));
  fx.MasterTo(2);
  EXPECT_EQ(Walk(fx.Detail, 3), (Texts{"b", "c"}));
  fx.MasterTo(1);
  EXPECT_EQ(Walk(fx.Detail, 3), (Texts{"a", "d"}));
}

TEST(MasterDetail, DeletedDetailKeepsTheMovedRecordInPlace) {
  OrdersFixture fx;
  // A second detail cursor on Kunde 1 ordered by Betrag: d(4) is the file's last record.
  TTdbCursor other(fx.Catalog, fx.Auftrag);
  other.SetLink(&fx.Master, kLink);
  other.SetSorting(u"Betrag");
  EXPECT_EQ(WalkNumbers(other.Accessor()), (Numbers{1, 4, 3}));
  std::vector<std::pair<std::int32_t, std::int32_t>> told;
  other.OnChange = [&](std::int32_t d, std::int32_t m) { told.emplace_back(d, m); };
  TTdbAccessor& d = fx.Detail.Accessor();
  d.First();  // "a", record 1, not the last
  fx.Detail.DeleteRecord();
  EXPECT_EQ(told, (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 4}}));
  EXPECT_EQ(d.RecordNo(), 3);  // the following record of the list
  EXPECT_EQ(WalkNumbers(d), (Numbers{3, 1}));
  EXPECT_EQ(Walk(fx.Detail, 3), (Texts{"c", "d"}));
  EXPECT_EQ(WalkNumbers(other.Accessor()), (Numbers{1, 3}));
  EXPECT_EQ(Walk(other, 3), (Texts{"d", "c"}));
  EXPECT_TRUE(other.Dirty());
  EXPECT_TRUE(other.Refresh(false));
  EXPECT_EQ(Walk(other, 3), (Texts{"d", "c"}));
}

// What other cursors of the process (or the relation directly) write into a detail
// set appears at an explicit refresh; a refresh without cause keeps the writer's own
// record whose link columns changed, as the list does until the link runs again.
TEST(MasterDetail, ExplicitRefreshShowsWhatOtherCursorsWrote) {
  OrdersFixture fx;
  TTdbRelation& r = fx.Rel(fx.Auftrag);
  TTdbAccessor& d = fx.Detail.Accessor();
  d.First();
  d.Next();  // "c" moves to Kunde 2 but stays in the list
  d.Edit();
  CursorFixture::SetValues(r, d.WorkBuffer(), {"20"});
  fx.Detail.Post();
  EXPECT_FALSE(fx.Detail.Refresh(true));
  EXPECT_EQ(Walk(fx.Detail, 3), (Texts{"a", "d", "c"}));

  TTdbCursor writer(fx.Catalog, fx.Auftrag);  // unlinked, as a second table component
  writer.Append();
  CursorFixture::SetValues(r, writer.Accessor().WorkBuffer(), {"10", "400", "e"});
  writer.Post();
  fx.Add(fx.Auftrag, {"10", "500", "f"});  // straight through the relation
  EXPECT_EQ(Walk(fx.Detail, 3), (Texts{"a", "d", "c"}));  // the list as it was built
  EXPECT_FALSE(fx.Detail.Refresh(false));  // only an explicit refresh looks
  EXPECT_TRUE(fx.Detail.Refresh(true));
  EXPECT_EQ(Walk(fx.Detail, 3), (Texts{"a", "d", "e", "f"}));
  EXPECT_FALSE(fx.Detail.Refresh(true));  // nothing new since
}

TEST(MasterDetail, TableLinkedToItselfThroughAnAlias) {
  CursorFixture fx;
  fx.Add(fx.Person, {"1", "0", "Oma"});
  fx.Add(fx.Person, {"2", "1", "Mutter"});
  fx.Add(fx.Person, {"3", "2", "Kind"});
  fx.Add(fx.Person, {"4", "1", "Onkel"});
  TTdbCursor parents(fx.Catalog, fx.Person), children(fx.Catalog, fx.Person);
  parents.Accessor().First();
  children.SetLink(&parents, u"Person[Eltern]=Person[PNr]");
  EXPECT_EQ(Walk(children, 3), (Texts{"Mutter", "Onkel"}));
  parents.Accessor().Next();
  children.ApplyLink();
  EXPECT_EQ(Walk(children, 3), (Texts{"Kind"}));
  children.Append();
  EXPECT_EQ(CursorFixture::Value(fx.Rel(fx.Person), children.Accessor().WorkBuffer(), 2), "2");
  children.Cancel();
  // The alias was closed again: no relation beyond the three tables stays open.
  EXPECT_EQ(fx.Catalog.FindRltnIdx(u"Alias"), 0);
}

TEST(MasterDetail, BadLinksAreRefused) {
  OrdersFixture fx;
  struct Case {
    const char16_t* Text;
    std::int16_t Code;
  };
  for (const Case& c : {Case{u"Auftrag[KundeNr]", 151}, Case{u"Auftrag[KundeNr]=Kunde", 151},
                        Case{u"Auftrag[KundeNr,Betrag]=Kunde[KNr]", 146},
                        Case{u"Auftrag[Fehlt]=Kunde[KNr]", 50},
                        Case{u"=[]", 151}})
    EXPECT_EQ(ErrorCodeOf([&] { fx.Detail.SetLink(&fx.Master, c.Text); }), c.Code)
        << WideToUtf8(c.Text);
  // The link in force is untouched.
  EXPECT_EQ(Walk(fx.Detail, 3), (Texts{"a", "c", "d"}));
}

}  // namespace
}  // namespace tdb::test
