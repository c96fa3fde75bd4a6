// Master/detail between engine tables (the engine follows the master) and with a master
// that is no engine table (an engine filter of the master's values).
#include "engine/access/dataset/mem_dataset.h"
#include "engine/access/errors/access_exceptions.h"
#include "tests/engine/access/tdb_dataset/tdb_fixture.h"

namespace tdb::test {
namespace {

// Kopf with its data source and Pos linked to it by KNr, ordered by Wert.
struct Linked {
  // With fill false both tables stay empty. Pos is fetched closed so that its index, master source
  // and fields are all set before the single Open at the end, and the detail then opens already
  // restricted to Kopf's current record.
  explicit Linked(TdbFixture& fx, bool fill = true) {
    if (fill) fx.Fill();
    Kopf = fx.Table("Kopf");
    KopfSource.Name = "DataSource_Kopf";
    KopfSource.SetDataSet(Kopf.get());
    Pos = fx.Table("Pos", false);
    Pos->SetIndexName("Index_Wert");
    Pos->SetMasterSource(&KopfSource);
    Pos->SetMasterFields("KNr");
    Pos->SetDetailFields("KNr");
    Pos->Open();
    PosSource.SetDataSet(Pos.get());
  }
  // The data sources are declared after the tables, so they are destroyed before them; KopfSource
  // refers to Kopf and PosSource to Pos.
  std::unique_ptr<TTdbTable> Kopf, Pos;
  TDataSource KopfSource, PosSource;
};

TEST(TdbMasterDetail, EmptyTableAndEmptyDetail) {
  struct Case {
    const char* Name;
    bool Fill;
    int MasterKey;
  };
  // MasterKey 0 leaves Kopf where it opened. The filled case moves to Kopf 2, which no Pos record
  // references, since Fill gives Pos only KNr 1 and 3.
  for (const Case& c : {Case{"empty table", false, 0}, Case{"master without details", true, 2}}) {
    SCOPED_TRACE(c.Name);
    TdbFixture fx;
    Linked l(fx, c.Fill);
    if (c.MasterKey != 0) {
      ASSERT_TRUE(l.Kopf->Locate("KNr", std::int64_t{c.MasterKey}, 0));
    }
    EXPECT_TRUE(l.Pos->Eof());
    EXPECT_EQ(l.Pos->RecordCount(), 0);
    // First and Next on an empty scope stay at Eof, and a field read with no record reads as null.
    l.Pos->First();
    l.Pos->Next();
    EXPECT_TRUE(l.Pos->Eof());
    EXPECT_TRUE(l.Pos->FieldByName("Wert")->IsNull());
  }
}

TEST(TdbMasterDetail, AppendingIntoADetailFillsTheLinkAndShowsTheRecordInIndexOrder) {
  TdbFixture fx;
  Linked l(fx);
  l.Kopf->Locate("KNr", std::int64_t{3}, 0);
  EXPECT_EQ(Column(*l.Pos, "Wert"), (Ints{40, 50}));
  // Append fills KNr from the master's current record (3) before any value is set.
  l.Pos->Append();
  EXPECT_EQ(l.Pos->FieldByName("KNr")->AsInteger(), 3);
  l.Pos->FieldByName("Wert")->SetAsInteger(45);
  l.Pos->Post();
  EXPECT_EQ(l.Pos->FieldByName("Wert")->AsInteger(), 45);
  // 45 shows between 40 and 50 because the detail is read in Index_Wert order, not in append
  // order.
  EXPECT_EQ(Column(*l.Pos, "Wert"), (Ints{40, 45, 50}));
  // AppendRecord: the values passed decide the link fields.
  l.Kopf->Locate("KNr", std::int64_t{2}, 0);
  // Nr is left Unassigned for the engine to number. KNr 2 matches the located master, so Kopf 2,
  // which had no details, now shows exactly this record.
  l.Pos->AppendRecord({Unassigned, std::int64_t{2}, std::int64_t{7}});
  EXPECT_EQ(Column(*l.Pos, "Wert"), (Ints{7}));
  EXPECT_EQ(l.Pos->RecordCount(), 1);
}

TEST(TdbMasterDetail, AChangedLinkFieldStaysVisibleUntilTheMasterMoves) {
  TdbFixture fx;
  Linked l(fx);
  EXPECT_EQ(Column(*l.Pos, "Wert"), (Ints{10, 20, 30}));
  l.Pos->Locate("Wert", std::int64_t{20}, 0);
  l.Pos->Edit();
  l.Pos->FieldByName("KNr")->SetAsInteger(3);
  l.Pos->Post();
  EXPECT_EQ(l.Pos->FieldByName("Wert")->AsInteger(), 20);
  EXPECT_EQ(l.Pos->RecordCount(), 3);
  // The record now carrying KNr 3 stays in the scope of Kopf 1 after Post, because the scope is
  // read again only when the master moves.
  EXPECT_EQ(Column(*l.Pos, "Wert"), (Ints{10, 20, 30}));
  l.Kopf->Next();
  l.Kopf->Prior();
  // Moving away and back refreshes the scope: Kopf 1 keeps 10 and 30, and Kopf 3 gains 20 ahead of
  // 40 and 50.
  EXPECT_EQ(Column(*l.Pos, "Wert"), (Ints{10, 30}));
  l.Kopf->Last();
  EXPECT_EQ(Column(*l.Pos, "Wert"), (Ints{20, 40, 50}));
}

TEST(TdbMasterDetail, UnlinkingShowsAllRecordsAndRelinkingRestrictsAgain) {
  TdbFixture fx;
  Linked l(fx);
  l.Pos->Last();
  TDataSource none;  // a data source without dataset
  // A source without a dataset lifts the restriction at once and moves the detail to its first
  // record in Index_Wert order.
  l.Pos->SetMasterSource(&none);
  EXPECT_EQ(l.Pos->FieldByName("Wert")->AsInteger(), 10);  // on the first record
  EXPECT_EQ(l.Pos->RecordCount(), 5);
  l.Pos->SetMasterFields("");
  EXPECT_EQ(Column(*l.Pos, "Wert"), (Ints{10, 20, 30, 40, 50}));
  l.Pos->SetMasterSource(&l.KopfSource);
  l.Pos->SetMasterFields("KNr");
  EXPECT_EQ(Column(*l.Pos, "Wert"), (Ints{10, 20, 30}));
  l.Kopf->Close();  // the master going away unlinks as well
  EXPECT_EQ(l.Pos->RecordCount(), 5);
}

TEST(TdbMasterDetail, LocateMissesKeepTheRecordAndSearchOnlyTheDetailScope) {
  TdbFixture fx;
  Linked l(fx);
  l.Pos->Locate("Wert", std::int64_t{20}, 0);
  struct Case {
    const char* Fields;
    std::vector<TFieldValue> Values;
    TLocateOptions Options;
    bool Found;
    int Wert;  // the active record afterwards
  };
  // The cases run in order on one dataset, so each starts on the record the one before left. A
  // miss, including a value that is no number for the column, returns false without moving. Wert
  // 50 belongs to Kopf 3 and lies outside the scope of Kopf 1, and w3 with both options matches
  // W30.
  const Case cases[] = {
      {"Wert", {std::int64_t{50}}, 0, false, 20},            // another master's record
      {"Wert", {std::int64_t{99}}, 0, false, 20},            // no such value
      {"Wert", {std::string("x")}, 0, false, 20},            // not a number for the column
      {"Text", {std::string("w3")}, loCaseInsensitive | loPartialKey, true, 30},
      {"KNr;Wert", {std::int64_t{1}, std::int64_t{10}}, 0, true, 10},
      {"Text", {Null}, 0, false, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Fields);
    EXPECT_EQ(l.Pos->Locate(c.Fields, c.Values, c.Options), c.Found);
    EXPECT_EQ(l.Pos->FieldByName("Wert")->AsInteger(), c.Wert);
  }
}

TEST(TdbMasterDetail, CircularLinksAreRefused) {
  TdbFixture fx;
  Linked l(fx);
  auto refuses = [](auto&& set) {
    try {
      set();
      return std::string("accepted");
    } catch (const EDatabaseError& e) {
      return std::string(e.what());
    }
  };
  // Pos as its own master, and Kopf as a detail of Pos while Pos already follows Kopf, both close
  // a loop. Each is refused, and the existing link stays.
  EXPECT_EQ(refuses([&] { l.Pos->SetMasterSource(&l.PosSource); }), "Zirkuläre Datenverbindungen sind nicht erlaubt");
  EXPECT_EQ(refuses([&] { l.Kopf->SetMasterSource(&l.PosSource); }),
            "Zirkuläre Datenverbindungen sind nicht erlaubt");
  EXPECT_EQ(l.Pos->MasterSource(), &l.KopfSource);
}

TEST(TdbMasterDetail, AMasterThatIsNoEngineTableLinksByAFilter) {
  TdbFixture fx;
  fx.Fill();
  TMemDataSet keys;
  keys.AddColumn("KNr", ftInteger);
  keys.Open();
  keys.AppendRecord({std::int64_t{3}});
  keys.AppendRecord({Null});
  keys.First();
  TDataSource keySource(&keys);
  auto pos = fx.Table("Pos", false);
  pos->SetMasterSource(&keySource);
  // With a master source set, Open needs MasterFields and throws without them.
  try {
    pos->Open();
    FAIL() << "opened without MasterFields";
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "You need to define a value for MasterFields");
  }
  pos->SetMasterFields("KNr");
  pos->Open();
  // A master that is no engine table restricts the detail by filtering on its KNr value 3. With no
  // index set the records stay in physical order, so 50 comes before 40.
  EXPECT_EQ(Column(*pos, "Wert"), (Ints{50, 40}));
  pos->Append();
  EXPECT_EQ(pos->FieldByName("KNr")->AsInteger(), 3);
  pos->FieldByName("Wert")->SetAsInteger(60);
  pos->Post();
  EXPECT_EQ(Column(*pos, "Wert"), (Ints{50, 40, 60}));
  keys.Next();  // a null key: the records without KNr
  // Fill gives every Pos record a KNr, so nothing matches here.
  EXPECT_EQ(pos->RecordCount(), 0);
  // The text filter adds to the master's restriction. Back on key 3, Wert 40 falls below 45, while
  // 50 and the appended 60 remain.
  pos->SetFilter("Wert > 45");
  pos->SetFiltered(true);
  keys.First();
  EXPECT_EQ(Column(*pos, "Wert"), (Ints{50, 60}));
}

}  // namespace
}  // namespace tdb::test
