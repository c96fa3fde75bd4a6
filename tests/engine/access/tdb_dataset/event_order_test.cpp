// The events of an engine master and two engine details through a scroll, a detail
// edit posted by the master's move, a master edit that changes the link field, a post
// and a cancel.
#include "tests/engine/access/dataset/dataset_fixture.h"
#include "tests/engine/access/tdb_dataset/tdb_fixture.h"

namespace tdb::test {
namespace {

using Seq = std::vector<std::string>;

TEST(TdbEventOrder, MasterWithTwoDetails) {
  EventLog log;  // outlives the datasets, whose teardown still fires events
  TdbFixture fx;
  fx.Fill();
  auto m = fx.Table("Kopf");
  auto d1 = fx.Table("Pos", false);
  auto d2 = fx.Table("Pos", false);
  m->Name = "M";
  d1->Name = "D1";
  d2->Name = "D2";
  TDataSource ms(m.get()), ds1(d1.get()), ds2(d2.get());
  d2->SetIndexName("Index_Wert");
  for (TTdbTable* d : {d1.get(), d2.get()}) {
    d->SetMasterSource(&ms);
    d->SetMasterFields("KNr");
    d->Open();
  }
  log.Watch(*m);
  log.Watch(*d1);
  log.Watch(*d2);
  log.Watch(ms, "MS");
  log.Watch(ds1, "DS1");
  log.Watch(ds2, "DS2");
  const Seq detailsFollow{"D1.BeforeScroll", "DS1.DataChange(nil)", "D1.AfterScroll",
                          "D2.BeforeScroll", "DS2.DataChange(nil)", "D2.AfterScroll"};
  auto with = [&](Seq before, Seq after) {
    before.insert(before.end(), detailsFollow.begin(), detailsFollow.end());
    before.insert(before.end(), after.begin(), after.end());
    return before;
  };

  m->Next();  // to Kopf 2: no details
  EXPECT_EQ(log.Take(), with({"M.BeforeScroll"}, {"MS.DataChange(nil)", "M.AfterScroll"}));
  EXPECT_TRUE(d1->Eof());
  m->Prior();
  log.Take();

  d1->Edit();
  d1->FieldByName("Text")->SetAsString("neu");
  log.Take();
  m->Last();
  EXPECT_EQ(log.Take(), with({"D1.BeforePost", "DS1.StateChange(dsBrowse)", "DS1.DataChange(nil)", "D1.AfterPost",
                              "M.BeforeScroll"},
                             {"MS.DataChange(nil)", "M.AfterScroll"}));
  EXPECT_EQ(Column(*d2, "Wert"), (Ints{40, 50}));
  log.Take();

  m->Edit();
  EXPECT_EQ(log.Take(), with({"M.BeforeEdit", "MS.StateChange(dsEdit)"}, {"MS.DataChange(nil)", "M.AfterEdit"}));
  m->FieldByName("KNr")->SetAsInteger(4);  // the link field: the details follow the new value
  EXPECT_EQ(log.Take(), with({}, {"MS.DataChange(KNr)"}));
  EXPECT_TRUE(d2->Eof());
  m->FieldByName("Name")->SetAsString("Eins");  // no link field
  EXPECT_EQ(log.Take(), (Seq{"MS.DataChange(Name)"}));
  m->Post();
  EXPECT_EQ(log.Take(), with({"M.BeforePost", "MS.StateChange(dsBrowse)"}, {"MS.DataChange(nil)", "M.AfterPost"}));
  m->Edit();
  m->FieldByName("Name")->SetAsString("Drei");
  log.Take();
  m->Cancel();
  EXPECT_EQ(log.Take(), with({"M.BeforeCancel", "MS.StateChange(dsBrowse)"}, {"MS.DataChange(nil)", "M.AfterCancel"}));
  EXPECT_EQ(m->FieldByName("Name")->AsString(), "Eins");
  EXPECT_EQ(m->FieldByName("KNr")->AsInteger(), 4);
  m->First();
  EXPECT_EQ(d1->FieldByName("Text")->AsString(), "neu");  // the detail edit was posted
}

}  // namespace
}  // namespace tdb::test
