// The order of the before- and after-events and of the data-source notifications,
// recorded through whole sequences of operations.
#include <gtest/gtest.h>

#include "engine/access/dataset/field_types.h"
#include "tests/engine/access/dataset/dataset_fixture.h"

namespace tdb::test {
namespace {

using Seq = std::vector<std::string>;

TEST(DatasetEventOrder, OneDatasetThroughItsOperations) {
  EventLog log;  // outlives the datasets, whose teardown may still report
  TMemDataSet t;
  t.Name = "T";
  AddTestColumns(t);
  t.Open();
  for (int i = 1; i <= 3; ++i) t.AppendRecord({Unassigned, std::int64_t{i}, "n" + std::to_string(i)});
  t.Close();
  TDataSource s(&t);
  log.Watch(t);
  log.Watch(s, "S");

  t.Open();
  EXPECT_EQ(log.Take(), (Seq{"T.BeforeOpen", "S.StateChange(dsBrowse)", "S.DataChange(nil)",
                             "T.AfterOpen", "T.AfterScroll"}));
  t.Next();
  EXPECT_EQ(log.Take(), (Seq{"T.BeforeScroll", "S.DataChange(nil)", "T.AfterScroll"}));
  t.Edit();
  EXPECT_EQ(log.Take(), (Seq{"T.BeforeEdit", "S.StateChange(dsEdit)", "S.DataChange(nil)",
                             "T.AfterEdit"}));
  t.FieldByName("Name")->SetAsString("x");
  EXPECT_EQ(log.Take(), (Seq{"S.DataChange(Name)"}));
  t.Post();
  EXPECT_EQ(log.Take(), (Seq{"T.BeforePost", "S.StateChange(dsBrowse)", "S.DataChange(nil)",
                             "T.AfterPost"}));
  t.Insert();
  EXPECT_EQ(log.Take(), (Seq{"T.BeforeInsert", "T.BeforeScroll", "T.OnNewRecord",
                             "S.StateChange(dsInsert)", "S.DataChange(nil)", "T.AfterInsert",
                             "T.AfterScroll"}));
  // Moving away from an unmodified new record cancels it, then scrolls.
  t.Next();
  EXPECT_EQ(log.Take(), (Seq{"T.BeforeCancel", "S.StateChange(dsBrowse)", "S.DataChange(nil)",
                             "T.AfterCancel", "T.BeforeScroll", "S.DataChange(nil)",
                             "T.AfterScroll"}));
  EXPECT_EQ(t.FieldByName("Nr")->AsInteger(), 3);
  // Next at the last record sets Eof without a data change; once at Eof nothing scrolls.
  t.Next();
  EXPECT_EQ(log.Take(), (Seq{"T.BeforeScroll", "T.AfterScroll"}));
  EXPECT_TRUE(t.Eof());
  t.Next();
  EXPECT_EQ(log.Take(), (Seq{"T.BeforeScroll"}));
  t.Edit();
  t.FieldByName("Nr")->SetAsInteger(33);
  log.Take();
  // A modified record is posted before moving.
  t.First();
  EXPECT_EQ(log.Take(), (Seq{"T.BeforePost", "S.StateChange(dsBrowse)", "S.DataChange(nil)",
                             "T.AfterPost", "T.BeforeScroll", "S.DataChange(nil)",
                             "T.AfterScroll"}));
  t.AppendRecord({Unassigned, std::int64_t{4}});
  EXPECT_EQ(log.Take(), (Seq{"T.BeforePost", "S.DataChange(nil)", "T.AfterPost"}));
  t.Delete();
  EXPECT_EQ(log.Take(), (Seq{"T.BeforeDelete", "T.BeforeScroll", "S.DataChange(nil)",
                             "T.AfterDelete", "T.AfterScroll"}));
  EXPECT_TRUE(t.Locate("Nr", std::int64_t{1}, 0));
  EXPECT_EQ(log.Take(), (Seq{"T.BeforeScroll", "S.DataChange(nil)", "T.AfterScroll"}));
  EXPECT_FALSE(t.Locate("Nr", std::int64_t{99}, 0));
  EXPECT_EQ(log.Take(), (Seq{"T.BeforeScroll"}));
  t.Refresh();
  EXPECT_EQ(log.Take(), (Seq{"T.BeforeRefresh", "S.DataChange(nil)", "T.AfterRefresh"}));
  t.Edit();
  t.FieldByName("Nr")->SetAsInteger(7);
  log.Take();
  t.Cancel();
  EXPECT_EQ(log.Take(), (Seq{"T.BeforeCancel", "S.StateChange(dsBrowse)", "S.DataChange(nil)",
                             "T.AfterCancel"}));
  t.Close();
  EXPECT_EQ(log.Take(), (Seq{"T.BeforeClose", "S.StateChange(dsInactive)", "T.AfterClose"}));
}

// A master with two details: details follow the master before the master's own
// data-change handler runs, and post their pending edits before the master moves.
TEST(DatasetEventOrder, MasterWithTwoDetails) {
  EventLog log;
  TMemDataSet m, d1, d2;
  m.Name = "M";
  d1.Name = "D1";
  d2.Name = "D2";
  m.AddColumn("Key", ftInteger);
  for (TMemDataSet* d : {&d1, &d2}) {
    d->AddColumn("Key", ftInteger);
    d->AddColumn("Val", ftInteger);
    d->Open();
    for (int k = 1; k <= 2; ++k)
      for (int v = 1; v <= 2; ++v) d->AppendRecord({std::int64_t{k}, std::int64_t{10 * k + v}});
    d->Close();
  }
  m.Open();
  m.AppendRecord({std::int64_t{1}});
  m.AppendRecord({std::int64_t{2}});
  m.First();
  TDataSource ms(&m), ds1(&d1), ds2(&d2);
  for (TMemDataSet* d : {&d1, &d2}) {
    d->SetMasterSource(&ms);
    d->SetMasterFields("Key");
    d->Open();
  }
  ASSERT_EQ(d1.RecordCount(), 2);
  log.Watch(m);
  log.Watch(d1);
  log.Watch(d2);
  log.Watch(ms, "MS");
  log.Watch(ds1, "DS1");
  log.Watch(ds2, "DS2");

  // Scroll of the master.
  m.Next();
  EXPECT_EQ(log.Take(),
            (Seq{"M.BeforeScroll", "D1.BeforeScroll", "DS1.DataChange(nil)", "D1.AfterScroll",
                 "D2.BeforeScroll", "DS2.DataChange(nil)", "D2.AfterScroll", "MS.DataChange(nil)",
                 "M.AfterScroll"}));
  EXPECT_EQ(d1.FieldByName("Val")->AsInteger(), 21);

  // A detail edit is posted before the master moves.
  d1.Edit();
  d1.FieldByName("Val")->SetAsInteger(29);
  log.Take();
  m.Prior();
  EXPECT_EQ(log.Take(),
            (Seq{"D1.BeforePost", "DS1.StateChange(dsBrowse)", "DS1.DataChange(nil)",
                 "D1.AfterPost", "M.BeforeScroll", "D1.BeforeScroll", "DS1.DataChange(nil)",
                 "D1.AfterScroll", "D2.BeforeScroll", "DS2.DataChange(nil)", "D2.AfterScroll",
                 "MS.DataChange(nil)", "M.AfterScroll"}));

  // Changing the master's link field while editing re-links the details at once; a
  // non-link field would not.
  m.Edit();
  log.Take();
  m.FieldByName("Key")->SetAsInteger(2);
  EXPECT_EQ(log.Take(),
            (Seq{"D1.BeforeScroll", "DS1.DataChange(nil)", "D1.AfterScroll", "D2.BeforeScroll",
                 "DS2.DataChange(nil)", "D2.AfterScroll", "MS.DataChange(Key)"}));
  EXPECT_EQ(d2.FieldByName("Val")->AsInteger(), 21);
  m.Post();
  EXPECT_EQ(log.Take(),
            (Seq{"M.BeforePost", "MS.StateChange(dsBrowse)", "D1.BeforeScroll",
                 "DS1.DataChange(nil)", "D1.AfterScroll", "D2.BeforeScroll", "DS2.DataChange(nil)",
                 "D2.AfterScroll", "MS.DataChange(nil)", "M.AfterPost"}));
  m.Edit();
  m.FieldByName("Key")->SetAsInteger(1);
  log.Take();
  m.Cancel();
  EXPECT_EQ(log.Take(),
            (Seq{"M.BeforeCancel", "MS.StateChange(dsBrowse)", "D1.BeforeScroll",
                 "DS1.DataChange(nil)", "D1.AfterScroll", "D2.BeforeScroll", "DS2.DataChange(nil)",
                 "D2.AfterScroll", "MS.DataChange(nil)", "M.AfterCancel"}));
  EXPECT_EQ(d1.FieldByName("Key")->AsInteger(), 2);
}

}  // namespace
}  // namespace tdb::test
