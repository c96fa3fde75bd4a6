// Value lists (AppendRecord, SetFields) and Locate.
#include <gtest/gtest.h>

#include "engine/access/dataset/field_types.h"
#include "engine/access/errors/access_exceptions.h"
#include "tests/engine/access/dataset/dataset_fixture.h"

namespace tdb::test {
namespace {

// Unassigned entries leave a field as it stands, which is NULL for a new record and the stored
// value when editing, while Null clears it. AppendRecord inserts and posts in one step, and the
// log shows exactly one data change per record.
TEST(ValueLists, UnassignedKeepsNullClearsAndNothingIsAnnounced) {
  TMemDataSet t;
  AddTestColumns(t);
  t.Open();
  TDataSource s(&t);
  EventLog log;
  log.Watch(s, "S");
  // Six values fill every column of the test table. A seventh value is refused below. The date
  // string is read into Tag, which later reads back as "01.02.2026".
  t.AppendRecord({Unassigned, std::int64_t{1}, "eins", 1.5, "1.2.2026", "memo"});
  // A list shorter than the field count leaves the remaining fields unassigned. The AutoInc ID is
  // left Unassigned, so the counter supplies it.
  t.AppendRecord({Unassigned, std::int64_t{2}, Null, Unassigned});
  // One data change for each record, no state or field notification.
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"S.DataChange(nil)", "S.DataChange(nil)"}));
  EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 2);  // the counter filled the AutoInc
  EXPECT_TRUE(t.FieldByName("Name")->IsNull());
  EXPECT_EQ(t.State(), dsBrowse);

  t.First();
  t.Edit();
  // Only Nr and Name change. Wert and Tag keep the values from the first append because they are
  // Unassigned, and Notiz, beyond the five values given, keeps "memo".
  t.SetFields({Unassigned, std::int64_t{10}, Null, Unassigned, Unassigned});
  EXPECT_EQ(t.FieldByName("Nr")->AsInteger(), 10);
  EXPECT_TRUE(t.FieldByName("Name")->IsNull());
  EXPECT_DOUBLE_EQ(t.FieldByName("Wert")->AsFloat(), 1.5);
  EXPECT_EQ(t.FieldByName("Tag")->AsString(), "01.02.2026");
  t.Post();
  EXPECT_EQ(t.FieldByName("Notiz")->AsString(), "memo");

  // Misuse: outside an edit, more values than fields, a value the AutoInc refuses.
  EXPECT_THROW(t.SetFields({Unassigned}), EDatabaseError);
  EXPECT_THROW(t.AppendRecord({Unassigned, Unassigned, Unassigned, Unassigned, Unassigned,
                               Unassigned, Unassigned}),
               EDatabaseError);
  // A value for the AutoInc column is refused. None of the failed calls stores a record, so the
  // count stays at 2 and the current record still reads Nr 10.
  EXPECT_THROW(t.AppendRecord({std::int64_t{5}}), EDatabaseError);
  EXPECT_EQ(t.StoredCount(), 2u);
  EXPECT_EQ(t.FieldByName("Nr")->AsInteger(), 10);
}

// BeforePost runs inside AppendRecord after the values are assigned and before the record is
// stored, still in insert state. A change it makes is posted with the record, so Nr 3 yields Name
// "3!".
TEST(ValueLists, BeforePostSeesTheValuesInInsertState) {
  TMemDataSet t;
  AddTestColumns(t);
  t.Open();
  t.BeforePost = [](TDataSet& ds) {
    EXPECT_EQ(ds.State(), dsInsert);
    ds.FieldByName("Name")->SetAsString(ds.FieldByName("Nr")->AsString() + "!");
  };
  t.AppendRecord({Unassigned, std::int64_t{3}});
  EXPECT_EQ(t.FieldByName("Name")->AsString(), "3!");
}

// The fixture holds four records with Nr 1, 2, 3 and 2, so two records share Nr 2. The third
// record's Wert is NULL, and the cursor starts on the first record.
class LocateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AddTestColumns(t);
    t.Open();
    t.AppendRecord({Unassigned, std::int64_t{1}, "Berlin", 1.0});
    t.AppendRecord({Unassigned, std::int64_t{2}, "bern", 2.0});
    t.AppendRecord({Unassigned, std::int64_t{3}, "\xC4gypten", Null});  // Ägypten
    t.AppendRecord({Unassigned, std::int64_t{2}, "Bonn", 2.5});
    t.First();
  }
  TMemDataSet t;
};

TEST_F(LocateTest, OptionsAndMisses) {
  struct Case {
    const char* fields;
    std::vector<TFieldValue> values;
    TLocateOptions options;
    int nr;  // 0: not found
    const char* name;
  };
  // Each case starts on the last record, "Bonn". Finding "bern" for Nr 2 shows that Locate
  // searches from the first record, not from the cursor. loPartialKey matches a prefix and stays
  // case sensitive unless loCaseInsensitive is added. The string "3" converts to match the integer
  // Nr. The field list accepts ';' with spaces and any letter case. A Null value matches a NULL
  // field, while 2.5 matches no integer Nr.
  const Case cases[] = {
      {"Name", {std::string("bern")}, 0, 2, "bern"},
      {"Name", {std::string("Bern")}, 0, 0, ""},
      {"Name", {std::string("Bern")}, loCaseInsensitive, 2, "bern"},
      {"Name", {std::string("Ber")}, loPartialKey, 1, "Berlin"},
      {"Name", {std::string("BE")}, loPartialKey, 0, ""},
      {"Name", {std::string("BE")}, loPartialKey | loCaseInsensitive, 1, "Berlin"},
      {"Name", {std::string("\xE4gypten")}, loCaseInsensitive, 3, "\xC4gypten"},  // äg… = Äg…
      {"Nr", {std::int64_t{2}}, 0, 2, "bern"},  // several match: the first
      {"Nr", {std::string("3")}, 0, 3, "\xC4gypten"},
      {"Nr;Wert", {std::int64_t{2}, 2.5}, 0, 2, "Bonn"},
      {"nr; wert", {std::int64_t{2}, 3.0}, 0, 0, ""},
      {"Wert", {Null}, 0, 3, "\xC4gypten"},
      {"Nr", {2.5}, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fields) + " options " + std::to_string(c.options));
    // Starting on "Bonn" makes both a hit elsewhere and an unchanged position after a miss
    // visible.
    t.Last();
    bool found = t.Locate(c.fields, c.values, c.options);
    EXPECT_EQ(found, c.nr != 0);
    if (found) {
      EXPECT_EQ(t.FieldByName("Nr")->AsInteger(), c.nr);
      EXPECT_EQ(t.FieldByName("Name")->AsString(), c.name);
    } else {
      EXPECT_EQ(t.FieldByName("Name")->AsString(), "Bonn");  // position unchanged
    }
  }
  // A single value for two fields is refused, and so is a field name the table lacks.
  EXPECT_THROW(t.Locate("Nr;Name", std::int64_t{1}, 0), EDatabaseError);  // value count
  EXPECT_THROW(t.Locate("Fehlt", std::int64_t{1}, 0), EDatabaseError);
}

// Locate sees only records the filter accepts, so "bern" is skipped: Nr 2 lands on "Bonn" and Name
// "bern" is not found. A pending edit is posted before the search, so the state returns to browse
// and the new name "Bremen" can then be located.
TEST_F(LocateTest, SeesOnlyAcceptedRecordsAndPostsFirst) {
  t.SetOnFilterRecord(
      [](TDataSet& ds, bool& accept) { accept = ds.FieldByName("Name")->AsString() != "bern"; });
  t.SetFiltered(true);
  ASSERT_TRUE(t.Locate("Nr", std::int64_t{2}, 0));
  EXPECT_EQ(t.FieldByName("Name")->AsString(), "Bonn");
  EXPECT_FALSE(t.Locate("Name", std::string("bern"), 0));
  t.Edit();
  t.FieldByName("Name")->SetAsString("Bremen");
  ASSERT_TRUE(t.Locate("Nr", std::int64_t{1}, 0));
  EXPECT_EQ(t.State(), dsBrowse);
  EXPECT_TRUE(t.Locate("Name", std::string("Bremen"), 0));
}

}  // namespace
}  // namespace tdb::test
