// Data sources, data links, master/detail hooks, circular links, parameters.
#include <gtest/gtest.h>

#include <memory>

#include "engine/access/dataset/field_types.h"
#include "engine/access/dataset/framework_messages.h"
#include "engine/access/dataset/params.h"
#include "engine/access/errors/access_exceptions.h"
#include "tests/engine/access/dataset/dataset_fixture.h"

namespace tdb::test {
namespace {

TEST(DataSourceTest, NotificationsAndLifetimes) {
  auto t = std::make_unique<TMemDataSet>();
  AddTestColumns(*t);
  TDataSource s;
  EventLog log;
  log.Watch(s, "S");
  EXPECT_EQ(s.State(), dsInactive);
  s.SetDataSet(t.get());
  EXPECT_TRUE(log.Take().empty());  // still inactive: no state change
  t->Open();
  log.Take();
  TDataSource other(t.get());
  log.Watch(other, "O");
  s.Edit();  // starts an insert on the empty dataset
  EXPECT_EQ(t->State(), dsInsert);
  t->FieldByName("Nr")->SetAsInteger(1);
  EXPECT_EQ(log.Take(),
            (std::vector<std::string>{"S.StateChange(dsInsert)", "O.StateChange(dsInsert)",
                                      "S.DataChange(nil)", "O.DataChange(nil)",
                                      "S.DataChange(Nr)", "O.DataChange(Nr)"}));
  t->Post();
  // A destroyed dataset leaves its data sources empty; a source without dataset is
  // inactive.
  t.reset();
  EXPECT_EQ(s.DataSet(), nullptr);
  EXPECT_EQ(s.State(), dsInactive);
  EXPECT_EQ(log.Take(),
            (std::vector<std::string>{"S.StateChange(dsBrowse)", "O.StateChange(dsBrowse)",
                                      "S.DataChange(nil)", "O.DataChange(nil)",
                                      "S.StateChange(dsInactive)", "O.StateChange(dsInactive)"}));
  // A destroyed data source leaves its dataset without it.
  TMemDataSet u;
  AddTestColumns(u);
  {
    TDataSource temp(&u);
    EXPECT_EQ(u.DataSources().size(), 1u);
  }
  EXPECT_TRUE(u.DataSources().empty());
}

// Master "Wahl"-like table M with Key, details D and a detail of the detail DD.
class MasterDetail : public ::testing::Test {
 protected:
  void SetUp() override {
    m.Name = "M";
    m.AddColumn("Key", ftInteger);
    m.AddColumn("Name", ftString, 10);
    m.Open();
    m.AppendRecord({std::int64_t{1}, "eins"});
    m.AppendRecord({std::int64_t{2}, "zwei"});
    m.AppendRecord({std::int64_t{3}, "leer"});
    m.First();
    d.Name = "D";
    d.AddColumn("ID", ftAutoInc);
    d.AddColumn("MKey", ftInteger);
    d.AddColumn("Val", ftInteger);
    d.Open();
    for (int k = 1; k <= 2; ++k)
      for (int v = 1; v <= 3; ++v) d.AppendRecord({Unassigned, std::int64_t{k}, std::int64_t{10 * k + v}});
    d.Close();
    d.SetMasterSource(&ms);
    d.SetMasterFields("Key");
    d.DetailFields = "MKey";
    d.Open();
  }
  int Val() { return d.FieldByName("Val")->AsInteger(); }
  TMemDataSet m, d;
  TDataSource ms{&m}, dsrc{&d};
};

TEST_F(MasterDetail, DetailShowsTheMastersRecordsAndFollowsIt) {
  EXPECT_EQ(d.RecordCount(), 3);
  EXPECT_EQ(Val(), 11);
  m.Next();
  EXPECT_EQ(d.RecordCount(), 3);
  EXPECT_EQ(Val(), 21);
  // Empty detail, then appending into it fills the link field and shows the record.
  m.Next();
  EXPECT_TRUE(d.Eof());
  EXPECT_EQ(d.RecordCount(), 0);
  d.Append();
  EXPECT_EQ(d.FieldByName("MKey")->AsInteger(), 3);
  d.FieldByName("Val")->SetAsInteger(31);
  d.Post();
  EXPECT_EQ(d.RecordCount(), 1);
  EXPECT_EQ(Val(), 31);
  // Locate finds only records of the current master.
  EXPECT_FALSE(d.Locate("Val", std::int64_t{11}, 0));
  m.First();
  EXPECT_TRUE(d.Locate("Val", std::int64_t{12}, 0));
  // A changed link field stays visible until the master moves.
  d.Edit();
  d.FieldByName("MKey")->SetAsInteger(2);
  d.Post();
  EXPECT_EQ(Val(), 12);
  EXPECT_EQ(d.RecordCount(), 3);
  m.Next();
  m.First();
  EXPECT_EQ(d.RecordCount(), 2);
}

TEST_F(MasterDetail, SameRecordKeptWhenStillVisibleAndUnlinkShowsAll) {
  d.Next();
  ASSERT_EQ(Val(), 12);
  // Re-reading the master (post without a link change) keeps the detail's record.
  m.Edit();
  m.FieldByName("Name")->SetAsString("EINS");
  m.Post();
  EXPECT_EQ(Val(), 12);
  // Unlinking: all records visible, on the first; relinking: the master's again.
  TDataSource dummy;
  d.SetMasterSource(&dummy);
  EXPECT_EQ(d.RecordCount(), 6);
  EXPECT_EQ(Val(), 11);
  d.Next();
  d.SetMasterSource(&ms);
  EXPECT_EQ(d.RecordCount(), 3);
  // Closing the master unlinks as well.
  m.Close();
  EXPECT_EQ(d.RecordCount(), 6);
  m.Open();
  EXPECT_EQ(d.RecordCount(), 3);
}

TEST_F(MasterDetail, CircularLinksAreRefused) {
  TMemDataSet dd;
  dd.AddColumn("DKey", ftInteger);
  dd.SetMasterSource(&dsrc);
  TDataSource ddsrc(&dd);
  for (TDataSource* src : {&dsrc, &ddsrc}) {
    try {
      d.SetMasterSource(src);  // its own source, or that of its own detail
      FAIL() << "circular link accepted";
    } catch (const EDatabaseError& e) {
      EXPECT_STREQ(e.what(), framework_message::kCircularDataLink);
    }
  }
  EXPECT_EQ(d.MasterSource(), &ms);
  // A data source may not show a dataset that reads from that same source.
  EXPECT_THROW(ms.SetDataSet(&d), EDatabaseError);
}

TEST(ParamsTest, NamesFromTheStatementAndValuesThatSurvive) {
  EXPECT_EQ(ParamNamesOf("SELECT * FROM Reihen WHERE ID_Verband = :Verband AND Jahr=:jahr "
                         "AND Name = ':nicht' AND x::y -- :kommentar\n AND W = :VERBAND"),
            (std::vector<std::string>{"Verband", "jahr"}));
  TParams p;
  p.ParseSql("select * from T where A = :A and B = :B");
  ASSERT_EQ(p.Count(), 2u);
  p.ParamByName("a").SetAsInteger(5);
  EXPECT_EQ(p[0].DataType, ftInteger);
  EXPECT_TRUE(p[0].Bound());
  EXPECT_TRUE(p[1].IsNull());
  p.ParseSql("select * from T where C = :C and A = :A");
  ASSERT_EQ(p.Count(), 2u);
  EXPECT_EQ(p[1].Name, "A");
  EXPECT_EQ(p[1].Value(), TFieldValue{std::int64_t{5}});
  EXPECT_FALSE(p[0].Bound());
  EXPECT_THROW(p.ParamByName("B"), EDatabaseError);
}

}  // namespace
}  // namespace tdb::test
