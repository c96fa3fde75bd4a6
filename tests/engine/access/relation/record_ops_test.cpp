// Record operations of base tables against an in-memory model; keys, listeners and
// passwords.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "engine/access/relation/virtual_relation.h"
#include "tests/engine/access/relation/relation_fixture.h"

namespace tdb::test {
namespace {

// Listener that logs each delete as the pair (deleted record number, moved record number) and
// counts RelationEmptied calls. The tests below expect the moved number to be the former last
// record, or 0 when the last record itself was deleted.
struct MoveLog : TTdbRelationListener {
  std::vector<std::pair<std::int32_t, std::int32_t>> Deletes;
  int Emptied = 0;
  void RecordDeleted(std::int32_t deleted, std::int32_t moved) override { Deletes.push_back({deleted, moved}); }
  void RelationEmptied() override { ++Emptied; }
};

// Opening again after the creating table is gone shows the definitions were stored. The two key
// definitions and the one explicit index give three indexes. Lookups by name ignore case, and
// IndexText returns the index's source spec.
TEST(BaseTable, CreateMakesKeyIndexesAndReopens) {
  RelationFixture fx;
  { auto t = fx.MakeProbe(); }
  auto t = TTdbBaseTable::Open(fx.Env, "Probe.tdbt", u"", kAllTableRights);
  ASSERT_EQ(t->GetIndexCount(), 3);
  EXPECT_EQ(t->GetIndex(t->GetPrimaryIndexNo()).Name(), u"sys_Primary");
  EXPECT_EQ(t->FindIndexByName(u"sys_primary"), t->GetPrimaryIndexNo());
  EXPECT_EQ(t->IndexText(t->FindIndexByName(u"SYS_UNIQUE1")), u"Name");
  EXPECT_EQ(t->IndexText(t->FindIndexByName(u"index_wert")), u"-Wert, Name:3");
  EXPECT_TRUE(t->GetIndex(t->FindIndexByName(u"sys_Unique1")).Unique());
  EXPECT_FALSE(t->GetIndex(t->FindIndexByName(u"Index_Wert")).Unique());
  // The primary-key column became not nullable.
  EXPECT_FALSE(t->GetDefs().ColumnDefs[1]->Nullable());
  // An unknown index name gives -1, not an exception.
  EXPECT_EQ(t->FindIndexByName(u"nope"), -1);
}

// One append repeats Code 1 and the other repeats Name "zwei". Each must throw code 30 with a
// message naming its key column, and neither may leave a trace in the data or the indexes.
TEST(BaseTable, UniqueViolationOnAppendChangesNothing) {
  RelationFixture fx;
  auto t = fx.MakeProbe();
  ASSERT_EQ(Append(*t, {1, "eins", 10}), 1);
  ASSERT_EQ(Append(*t, {2, "zwei", 20}), 2);
  const auto before = fx.Snapshot(*t);
  struct Case {
    ProbeRow row;
    const char* message;
  };
  for (const Case& c : {Case{{1, "neu", 5}, "Records must be unique with respect to \"Code\""},
                        Case{{3, "zwei", 5}, "Records must be unique with respect to \"Name\""}}) {
    try {
      Append(*t, c.row);
      ADD_FAILURE() << "appended";
    } catch (const ETdbEngine& e) {
      EXPECT_EQ(e.ErrorCode(), 30);
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  EXPECT_EQ(t->GetRecordCount(), 2);
  EXPECT_EQ(t->VerifyIndexes(), "");
  // Only the record-id counter moved on (the two ids drawn by InitRecord).
  auto after = fx.Snapshot(*t);
  // Every file after the first must be byte-identical, so neither refused append left a partial
  // entry in any index.
  for (std::size_t i = 1; i < before.size(); ++i) EXPECT_EQ(after[i], before[i]) << t->FileNames()[i];
  ASSERT_EQ(after[0].size(), before[0].size());
  // The first file keeps its size, so no record space was taken, and at most one of its bytes may
  // differ.
  std::size_t differing = 0;
  for (std::size_t i = 0; i < before[0].size(); ++i) differing += before[0][i] != after[0][i];
  EXPECT_LE(differing, 1u);
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(t->GetRecordSize()));
  // Record 2, the neighbour of the refused inserts, still holds exactly what was appended.
  t->ReadRecord(2, rec.data());
  EXPECT_EQ(Get(*t, rec), (ProbeRow{2, "zwei", 20}));
}

// Runs 3000 random steps against a vector model. Out of ten, ops 0 to 4 append, 5 to 7 replace and
// 8 to 9 delete. An empty model always appends. Refusals are predicted by linear scans of the
// model, and deletes mirror the engine's move of the last record into the freed slot.
TEST(BaseTable, RandomOperationsAgreeWithModel) {
  const unsigned seed = 20261212;
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 rng(seed);
  RelationFixture fx;
  auto t = fx.MakeProbe();
  MoveLog log;
  t->AddListener(&log);
  std::vector<ProbeRow> model;  // model[n - 1] is record n
  // The except index skips the row being replaced, so a replace that keeps its own Code or Name is
  // not counted as a duplicate. SIZE_MAX skips no row.
  auto codeUsed = [&](std::int32_t code, std::size_t except) {
    for (std::size_t i = 0; i < model.size(); ++i)
      if (i != except && model[i].Code == code) return true;
    return false;
  };
  auto nameUsed = [&](const std::string& name, std::size_t except) {
    for (std::size_t i = 0; i < model.size(); ++i)
      if (i != except && model[i].Name == name) return true;
    return false;
  };
  // The small ranges make collisions frequent: Code is 0 to 399, Name "N0" to "N499", and Wert -25
  // to 24. This keeps the refused count above its bound of 50.
  auto randomRow = [&] {
    return ProbeRow{static_cast<std::int32_t>(rng() % 400), "N" + std::to_string(rng() % 500),
                    static_cast<std::int32_t>(rng() % 50) - 25};
  };
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(t->GetRecordSize()));
  int appends = 0, replaces = 0, deletes = 0, refused = 0;
  for (int step = 0; step < 3000; ++step) {
    SCOPED_TRACE(testing::Message() << "step " << step);
    const unsigned op = model.empty() ? 0 : rng() % 10;
    if (op < 5) {
      ProbeRow row = randomRow();
      const bool dup = codeUsed(row.Code, SIZE_MAX) || nameUsed(row.Name, SIZE_MAX);
      // The ASSERT inside the lambda only checks the record number when Append did not throw. On a
      // refusal the thrown code is what ErrorCodeOf returns.
      std::int16_t code = ErrorCodeOf([&] { ASSERT_EQ(Append(*t, row), static_cast<std::int32_t>(model.size()) + 1); });
      ASSERT_EQ(code, dup ? 30 : 0);
      if (dup) ++refused;
      else { model.push_back(row); ++appends; }
    } else if (op < 8) {
      const std::size_t at = rng() % model.size();
      ProbeRow row = randomRow();
      // About half of the replaces keep the row's own Code. This tests a replace whose primary key
      // does not change.
      if (rng() % 2) row.Code = model[at].Code;  // keep the key now and then
      const bool dup = codeUsed(row.Code, at) || nameUsed(row.Name, at);
      // The stored record is read first so its Nr column, which Put never writes, keeps its value
      // through the replace.
      t->ReadRecord(static_cast<std::int32_t>(at + 1), rec.data());
      Put(*t, rec, row);
      std::int16_t code = ErrorCodeOf([&] { t->ReplaceRecord(static_cast<std::int32_t>(at + 1), rec.data()); });
      ASSERT_EQ(code, dup ? 30 : 0);
      if (dup) ++refused;
      else { model[at] = row; ++replaces; }
    } else {
      const std::size_t at = rng() % model.size();
      const auto last = static_cast<std::int32_t>(model.size());
      // The log is cleared so it holds only this delete's notification. Exactly one is required.
      log.Deletes.clear();
      t->DeleteRecord(static_cast<std::int32_t>(at + 1));
      ASSERT_EQ(log.Deletes.size(), 1u);
      EXPECT_EQ(log.Deletes[0].first, static_cast<std::int32_t>(at + 1));
      // With 5 records, deleting 2 must report (2, 5), and deleting 5 must report (5, 0).
      EXPECT_EQ(log.Deletes[0].second, static_cast<std::int32_t>(at + 1) == last ? 0 : last);
      // This mirrors the move: the last row is copied into slot at, then popped. When at is the
      // last slot, the copy is onto itself and the pop removes it.
      model[at] = model.back();
      model.pop_back();
      ++deletes;
    }
    ASSERT_EQ(t->GetRecordCount(), static_cast<std::int32_t>(model.size()));
  }
  // The lower bounds show each path was really taken, not just that the final state matches.
  EXPECT_GT(appends, 500);
  EXPECT_GT(replaces, 300);
  EXPECT_GT(deletes, 300);
  EXPECT_GT(refused, 50);
  // The final state is compared record by record, in record-number order.
  for (std::size_t i = 0; i < model.size(); ++i) {
    t->ReadRecord(static_cast<std::int32_t>(i + 1), rec.data());
    ASSERT_EQ(Get(*t, rec), model[i]) << "record " << i + 1;
  }
  EXPECT_EQ(t->VerifyIndexes(), "");
  // The listener is detached while the table that holds a pointer to it still exists.
  t->RemoveListener(&log);
  // The same after closing and opening again.
  t.reset();
  t = TTdbBaseTable::Open(fx.Env, "Probe.tdbt", u"", kAllTableRights);
  EXPECT_EQ(t->GetRecordCount(), static_cast<std::int32_t>(model.size()));
  EXPECT_EQ(t->VerifyIndexes(), "");
}

// Four records; deleting 2 through a virtual relation named Alias must move record 4 into slot 2.
// The same pair must reach both the listener on the base table and the listener on the alias.
TEST(BaseTable, DeleteTellsEveryListenerTheMovedRecord) {
  RelationFixture fx;
  auto t = fx.MakeProbe();
  for (int i = 1; i <= 4; ++i) Append(*t, {i, "R" + std::to_string(i), i});
  MoveLog direct, throughAlias;
  t->AddListener(&direct);
  TTdbVirtualRelation alias(*t, u"Alias");
  alias.AddListener(&throughAlias);
  alias.DeleteRecord(2, nullptr);
  const std::vector<std::pair<std::int32_t, std::int32_t>> expected{{2, 4}};
  EXPECT_EQ(direct.Deletes, expected);
  EXPECT_EQ(throughAlias.Deletes, expected);
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(t->GetRecordSize()));
  t->ReadRecord(2, rec.data());
  // Slot 2 now holds what was record 4.
  EXPECT_EQ(Get(*t, rec).Code, 4);
  t->DeleteRecord(3);  // the last one: nothing moves
  EXPECT_EQ(direct.Deletes.back(), (std::pair<std::int32_t, std::int32_t>{3, 0}));
  EXPECT_EQ(t->VerifyIndexes(), "");
  t->RemoveListener(&direct);
}

// Clearing 30 records must notify RelationEmptied once and leave empty, consistent indexes. The
// next append must get record number 1, and its Nr column, a RecordId, must be 1 again.
TEST(BaseTable, ClearDatEmptiesAndRestartsTheCounter) {
  RelationFixture fx;
  auto t = fx.MakeProbe();
  for (int i = 1; i <= 30; ++i) Append(*t, {i, "R" + std::to_string(i), i});
  MoveLog log;
  t->AddListener(&log);
  t->ClearDat();
  EXPECT_EQ(log.Emptied, 1);
  EXPECT_EQ(t->GetRecordCount(), 0);
  EXPECT_EQ(t->VerifyIndexes(), "");
  ASSERT_EQ(Append(*t, {1, "R1", 1}), 1);
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(t->GetRecordSize()));
  t->ReadRecord(1, rec.data());
  const auto& id = *t->GetDefs().ColumnDefs[0];
  EXPECT_EQ(id.DataType->GetInteger(id.Field(rec.data())), 1);
  t->RemoveListener(&log);
}

// A block of records read at once equals the records read one by one, also where the
// block crosses pages and where each record is encrypted on its own; a block reaching
// past the last record is refused.
TEST(BaseTable, ReadRecordsGivesTheRecordsSideBySide) {
  // The test runs once on a plain table and once on a table encrypted with a password.
  for (const std::u16string password : {u"", u"Geheim"}) {
    SCOPED_TRACE(password.empty() ? "plain" : "encrypted");
    RelationFixture fx;
    auto t = fx.MakeProbe(password);
    constexpr int kCount = 400;  // some pages of records
    for (int i = 1; i <= kCount; ++i) Append(*t, {i, "R" + std::to_string(i), i * 7});
    const auto size = static_cast<std::size_t>(t->GetRecordSize());
    std::vector<std::uint8_t> block(size * kCount), one(size);
    // Only a nonzero return is checked here; the block's contents are compared below.
    EXPECT_NE(t->ReadRecords(1, kCount, block.data()), 0u);
    for (int n = 1; n <= kCount; ++n) {
      t->ReadRecord(n, one.data());
      // Record n lies at offset (n - 1) * size in the block; for example, record 3 starts at 2 *
      // size.
      ASSERT_TRUE(std::equal(one.begin(), one.end(), block.begin() + static_cast<std::ptrdiff_t>((n - 1) * size)))
          << "record " << n;
    }
    // Starting at 399, three records would need records 399 to 401, but only 400 exist.
    EXPECT_NE(ErrorCodeOf([&] { t->ReadRecords(kCount - 1, 3, block.data()); }), 0);
  }
}

// Edit locks are owned by the pointer passed in, so &a and &b act as two editors. The 50 ms
// timeout makes each conflicting request fail quickly with 105.
TEST(BaseTable, EditLocksAndRights) {
  RelationFixture fx;
  auto t = fx.MakeProbe();
  Append(*t, {1, "eins", 1});
  Append(*t, {2, "zwei", 2});
  int a = 0, b = 0;
  fx.Settings.LockTimeoutMs = 50;
  t->LockRecordForEdit(1, &a);
  EXPECT_EQ(ErrorCodeOf([&] { t->LockRecordForEdit(1, &b); }), 105);
  // A lock held by a also stops b's delete, and the record count proves nothing was removed.
  EXPECT_EQ(ErrorCodeOf([&] { t->DeleteRecord(1, &b); }), 105);
  EXPECT_EQ(t->GetRecordCount(), 2);
  // Deleting record 1 is refused, record 2 moves nowhere; the edit lock follows a move.
  t->EndEdit(1, &a);
  t->LockRecordForEdit(2, &a);
  // Record 1 is free now, so b's delete succeeds and record 2, the last one, moves into slot 1
  // carrying a's lock. That is why b is refused on number 1 next, and why a ends its edit under
  // number 1.
  t->DeleteRecord(1, &b);
  EXPECT_EQ(ErrorCodeOf([&] { t->LockRecordForEdit(1, &b); }), 105);
  t->EndEdit(1, &a);
  // Once a has released it, b can take the moved record's lock.
  t->LockRecordForEdit(1, &b);
  t->EndEdit(1, &b);

  // The table is closed before reopening it with only tarAppend rights.
  t.reset();
  auto readOnly = TTdbBaseTable::Open(fx.Env, "Probe.tdbt", u"", tarAppend);
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(readOnly->GetRecordSize()));
  readOnly->ReadRecord(1, rec.data());
  // One record is left after the delete above. Replace is refused with 160 and delete with 34, and
  // reading record 7, past the end, gives 19.
  EXPECT_EQ(ErrorCodeOf([&] { readOnly->ReplaceRecord(1, rec.data()); }), 160);
  EXPECT_EQ(ErrorCodeOf([&] { readOnly->DeleteRecord(1); }), 34);
  EXPECT_EQ(ErrorCodeOf([&] { readOnly->ReadRecord(7, rec.data()); }), 19);
}

// Probe is encrypted with "Geheim". An empty password, the same word in lower case and another
// word are each refused with 38. Both the table file and its primary index file must stay
// byte-identical, and the right password must still read the record.
TEST(BaseTable, WrongPasswordChangesNothing) {
  RelationFixture fx;
  {
    auto t = fx.MakeProbe(u"Geheim");
    Append(*t, {1, "vertraulich", 1});
  }
  const auto before = fx.FileBytes("Probe.tdbt");
  const auto indexBefore = fx.FileBytes("Probe!sys_Primary.tdbi");
  for (const char16_t* wrong : {u"", u"geheim", u"Falsch"}) {
    EXPECT_EQ(ErrorCodeOf([&] { TTdbBaseTable::Open(fx.Env, "Probe.tdbt", wrong, kAllTableRights); }), 38);
  }
  EXPECT_EQ(fx.FileBytes("Probe.tdbt"), before);
  EXPECT_EQ(fx.FileBytes("Probe!sys_Primary.tdbi"), indexBefore);
  auto t = TTdbBaseTable::Open(fx.Env, "Probe.tdbt", u"Geheim", kAllTableRights);
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(t->GetRecordSize()));
  t->ReadRecord(1, rec.data());
  EXPECT_EQ(Get(*t, rec).Name, "vertraulich");
  EXPECT_EQ(t->VerifyIndexes(), "");
}

}  // namespace
}  // namespace tdb::test
