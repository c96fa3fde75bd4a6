// States and transitions of a dataset, Cancel and failures, and the temporary states
// around calculation and filtering.
#include <gtest/gtest.h>

#include "engine/access/dataset/abort.h"
#include "engine/access/dataset/field_types.h"
#include "engine/access/dataset/framework_messages.h"
#include "engine/access/errors/access_exceptions.h"
#include "tests/engine/access/dataset/dataset_fixture.h"

namespace tdb::test {
namespace {

class DatasetState : public ::testing::Test {
 protected:
  void SetUp() override {
    t.Name = "T";
    AddTestColumns(t);
    t.Open();
    for (int i = 1; i <= 3; ++i)
      t.AppendRecord({Unassigned, std::int64_t{i}, "n" + std::to_string(i)});
    t.First();
  }
  int Nr() { return t.FieldByName("Nr")->AsInteger(); }
  TMemDataSet t;
};

TEST_F(DatasetState, TransitionsAndEmptyDataset) {
  EXPECT_EQ(t.State(), dsBrowse);
  t.Edit();
  EXPECT_EQ(t.State(), dsEdit);
  t.Post();
  EXPECT_EQ(t.State(), dsBrowse);
  t.Post();  // outside an edit: nothing
  EXPECT_EQ(t.State(), dsBrowse);
  t.Append();
  EXPECT_EQ(t.State(), dsInsert);
  t.Cancel();
  EXPECT_EQ(t.State(), dsBrowse);
  t.Close();
  EXPECT_EQ(t.State(), dsInactive);
  EXPECT_THROW(t.First(), EDatabaseError);

  TMemDataSet empty;
  AddTestColumns(empty);
  empty.Open();
  EXPECT_TRUE(empty.Eof());
  EXPECT_TRUE(empty.Bof());
  EXPECT_EQ(empty.RecordCount(), 0);
  empty.First();
  empty.Next();
  EXPECT_TRUE(empty.Eof());
  EXPECT_TRUE(empty.FieldByName("Nr")->IsNull());
  EXPECT_EQ(empty.FieldByName("Name")->AsString(), "");
  // Edit on an empty dataset starts an insert.
  empty.Edit();
  EXPECT_EQ(empty.State(), dsInsert);
}

TEST_F(DatasetState, WritesNeedEditOrInsert) {
  try {
    t.FieldByName("Nr")->SetAsInteger(5);
    FAIL() << "write in dsBrowse accepted";
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), framework_message::kNotEditing);
  }
  t.Edit();
  EXPECT_THROW(t.FieldByName("ID")->SetAsInteger(5), EDatabaseError);  // AutoInc is read-only
  t.ReadOnly = true;  // takes effect for the next edit
  t.Cancel();
  try {
    t.Edit();
    FAIL() << "edit of a read-only dataset accepted";
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), framework_message::kDataSetReadOnly);
  }
  EXPECT_EQ(t.State(), dsBrowse);
}

TEST_F(DatasetState, CancelInInsertReturnsToThePreviousRecord) {
  t.Next();
  ASSERT_EQ(Nr(), 2);
  t.Insert();
  EXPECT_TRUE(t.FieldByName("Nr")->IsNull());
  t.FieldByName("Nr")->SetAsInteger(99);
  t.Cancel();
  EXPECT_EQ(Nr(), 2);
  EXPECT_EQ(t.RecordCount(), 3);
  // After Append the dataset stands on the last record.
  t.First();
  t.Append();
  t.FieldByName("Nr")->SetAsInteger(99);
  t.Cancel();
  EXPECT_EQ(Nr(), 3);
  EXPECT_EQ(t.RecordCount(), 3);
  // Cancel in dsEdit restores the stored values.
  t.First();
  t.Edit();
  t.FieldByName("Name")->SetAsString("changed");
  t.Cancel();
  EXPECT_EQ(t.FieldByName("Name")->AsString(), "n1");
}

TEST_F(DatasetState, CloseDiscardsAnUnpostedRecord) {
  t.Edit();
  t.FieldByName("Name")->SetAsString("lost");
  t.Close();
  t.Open();
  EXPECT_EQ(t.FieldByName("Name")->AsString(), "n1");
  t.Append();
  t.Close();
  t.Open();
  EXPECT_EQ(t.RecordCount(), 3);
}

// A dataset whose writes fail, as an engine table does on a broken constraint.
class FailingDataSet : public TMemDataSet {
 public:
  bool Fail = false;

 protected:
  void InternalPost(TRecordBuffer& buffer, bool inserting) override {
    if (Fail) throw EDatabaseError("write refused");
    TMemDataSet::InternalPost(buffer, inserting);
  }
};

TEST(DatasetFailure, FailedPostKeepsTheStateAndTheValues) {
  FailingDataSet t;
  AddTestColumns(t);
  t.Open();
  t.AppendRecord({Unassigned, std::int64_t{1}, "a"});
  t.Fail = true;
  t.Edit();
  t.FieldByName("Name")->SetAsString("b");
  EXPECT_THROW(t.Post(), EDatabaseError);
  EXPECT_EQ(t.State(), dsEdit);
  EXPECT_EQ(t.FieldByName("Name")->AsString(), "b");
  // Moving posts first, so a failing post stops the move.
  EXPECT_THROW(t.First(), EDatabaseError);
  EXPECT_EQ(t.State(), dsEdit);
  t.Cancel();
  EXPECT_EQ(t.FieldByName("Name")->AsString(), "a");
  // A failed AppendRecord leaves the previous record active and nothing added.
  EXPECT_THROW(t.AppendRecord({Unassigned, std::int64_t{2}, "c"}), EDatabaseError);
  EXPECT_EQ(t.State(), dsBrowse);
  EXPECT_EQ(t.FieldByName("Name")->AsString(), "a");
  EXPECT_EQ(t.StoredCount(), 1u);
}

TEST_F(DatasetState, BeforeHandlersMayChangeFieldsOrAbort) {
  t.BeforePost = [](TDataSet& ds) {
    if (ds.FieldByName("Nr")->AsInteger() < 0) Abort();
    ds.FieldByName("Name")->SetAsString("gesetzt");
  };
  t.Edit();
  t.FieldByName("Nr")->SetAsInteger(-1);
  EXPECT_THROW(t.Post(), EAbort);
  EXPECT_EQ(t.State(), dsEdit);
  t.FieldByName("Nr")->SetAsInteger(5);
  t.Post();
  EXPECT_EQ(t.FieldByName("Name")->AsString(), "gesetzt");
  t.BeforeEdit = [](TDataSet&) { Abort(); };
  EXPECT_THROW(t.Edit(), EAbort);
  EXPECT_EQ(t.State(), dsBrowse);
}

TEST_F(DatasetState, TemporaryStatesAddressTheirOwnRecord) {
  t.Close();
  auto* sum = t.AddField<TStringField>("Summe", fkCalculated);
  // Persistent fields replace the default ones: declare the columns used.
  t.AddField<TAutoIncField>("ID");
  t.AddField<TSmallintField>("Nr");
  std::vector<TDataSetState> calcStates, filterStates;
  std::vector<int> filtered;
  t.OnCalcFields = [&](TDataSet& ds) {
    calcStates.push_back(ds.State());
    EXPECT_TRUE(ds.FieldByName("Summe")->IsNull());  // zero-filled before each run
    ds.FieldByName("Summe")->SetAsString("#" + ds.FieldByName("Nr")->AsString());
  };
  t.SetOnFilterRecord([&](TDataSet& ds, bool& accept) {
    filterStates.push_back(ds.State());
    filtered.push_back(ds.FieldByName("Nr")->AsInteger());
    accept = ds.FieldByName("Nr")->AsInteger() != 2;
  });
  t.SetFiltered(true);
  t.Open();
  EXPECT_EQ(sum->AsString(), "#1");
  t.Next();
  EXPECT_EQ(sum->AsString(), "#3");  // 2 rejected
  for (TDataSetState s : calcStates) EXPECT_EQ(s, dsCalcFields);
  for (TDataSetState s : filterStates) EXPECT_EQ(s, dsFilter);
  EXPECT_EQ(t.State(), dsBrowse);
  // A handler that writes a stored field is refused.
  t.OnCalcFields = [](TDataSet& ds) { ds.FieldByName("Nr")->SetAsInteger(1); };
  EXPECT_THROW(t.First(), EDatabaseError);
}

TEST_F(DatasetState, RecordCountUnderAFilterDoesNotMove) {
  int calls = 0;
  t.SetOnFilterRecord([&](TDataSet& ds, bool& accept) {
    ++calls;
    accept = ds.FieldByName("Nr")->AsInteger() >= 2;
  });
  t.SetFiltered(true);
  ASSERT_EQ(Nr(), 2);  // switching the filter on moved to the first accepted record
  t.Next();
  ASSERT_EQ(Nr(), 3);
  EXPECT_EQ(t.RecordCount(), 2);
  EXPECT_EQ(Nr(), 3);
  EXPECT_FALSE(t.Eof());
  t.Prior();
  EXPECT_EQ(Nr(), 2);
  // The count is cached until a record may have changed.
  int before = calls;
  EXPECT_EQ(t.RecordCount(), 2);
  EXPECT_EQ(calls, before);
  t.Edit();
  t.FieldByName("Nr")->SetAsInteger(1);
  t.Post();
  EXPECT_EQ(t.RecordCount(), 1);
  t.SetFiltered(false);
  EXPECT_EQ(t.RecordCount(), 3);
}

TEST_F(DatasetState, DeleteMovesToTheFollowingRecord) {
  t.Next();
  t.Delete();
  EXPECT_EQ(Nr(), 3);
  t.Delete();
  EXPECT_EQ(Nr(), 1);  // the last one gone: the one before it
  t.Delete();
  EXPECT_TRUE(t.IsEmpty());
  EXPECT_TRUE(t.Eof());
  EXPECT_THROW(t.Delete(), EDatabaseError);
}

}  // namespace
}  // namespace tdb::test
