// Appends in key order, as programs write rows numbered one after the other: the key
// check and the index insert find their place once, so the paths that matter are a
// duplicate key at that very place, a delete in between, another process's appends
// in between, and equal keys of a non-unique index keeping the order of their records.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "tests/engine/access/relation/relation_fixture.h"
#include "tests/support/helper_process.h"

namespace tdb::test {
namespace {

using namespace std::chrono_literals;

// The codes of the table in the order of its primary index.
std::vector<std::int32_t> CodesByKey(TTdbBaseTable& t) {
  TTdbTableIndex& index = t.GetIndex(t.GetPrimaryIndexNo());
  std::vector<std::int32_t> codes;
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(t.GetRecordSize()));
  TTdbItemBytes item;
  for (int r = index.File()->Erster_Index(item); r == 0; r = index.File()->Naechster_Index(item)) {
    t.ReadRecord(ItemRecordNo(item.data()), rec.data());
    codes.push_back(Get(t, rec).Code);
  }
  return codes;
}

std::string ErrorOf(TTdbBaseTable& t, const ProbeRow& row) {
  try {
    Append(t, row);
  } catch (const ETdbEngine& e) {
    return std::to_string(e.ErrorCode()) + " " + e.Message();
  }
  return "appended";
}

TEST(AppendOrder, DuplicatesAtTheInsertPlaceAreRefusedAndDeletesInBetweenHeld) {
  RelationFixture fx;
  auto t = fx.MakeProbe();
  std::vector<std::int32_t> expected;
  for (std::int32_t code = 1; code <= 600; ++code) {
    SCOPED_TRACE("code " + std::to_string(code));
    // Wert repeats, so Index_Wert holds long runs of equal keys (-Wert, Name:3).
    const std::int32_t recNo = Append(*t, {code, "N" + std::to_string(code), code % 3});
    ASSERT_EQ(recNo, t->GetRecordCount());
    expected.push_back(code);
    if (code % 7 == 0) {
      // The key just appended, found at the place the next append would go.
      ASSERT_EQ(ErrorOf(*t, {code, "anders", 1}), "30 Records must be unique with respect to \"Code\"");
    }
    if (code % 11 == 0) {
      ASSERT_EQ(ErrorOf(*t, {code + 1000, "N" + std::to_string(code), 1}),
                "30 Records must be unique with respect to \"Name\"");
    }
    if (code % 13 == 0) {
      // The last record goes and comes back: the place is searched again.
      t->DeleteRecord(recNo);
      ASSERT_EQ(Append(*t, {code, "N" + std::to_string(code), code % 3}), recNo);
    }
    if (code % 17 == 0) {
      // A record from the middle goes; the last one moves into its slot.
      std::vector<std::uint8_t> rec(static_cast<std::size_t>(t->GetRecordSize()));
      t->ReadRecord(code / 2, rec.data());
      expected.erase(std::find(expected.begin(), expected.end(), Get(*t, rec).Code));
      t->DeleteRecord(code / 2);
    }
  }
  EXPECT_EQ(t->VerifyIndexes(), "");
  EXPECT_EQ(CodesByKey(*t), expected);
  // Equal keys of the non-unique index stand in the order of their record numbers.
  TTdbTableIndex& byWert = t->GetIndex(t->FindIndexByName(u"Index_Wert"));
  TTdbItemBytes item, previous;
  int equalPairs = 0;
  for (int r = byWert.File()->Erster_Index(item); r == 0; r = byWert.File()->Naechster_Index(item)) {
    if (!previous.empty() && byWert.KeysEqual(previous.data(), item.data())) {
      ASSERT_LT(ItemRecordNo(previous.data()), ItemRecordNo(item.data()));
      ++equalPairs;
    }
    previous = item;
  }
  EXPECT_GT(equalPairs, 100);
}

// A table over an existing shared directory, as another process opens it.
struct SharedTable : SharedEnvironment {
  std::unique_ptr<TTdbBaseTable> Table;
  explicit SharedTable(const std::string& dir)
      : SharedEnvironment(dir), Table(TTdbBaseTable::Open(Env, "Probe.tdbt", u"", kAllTableRights)) {}
};

// args: directory. Appends codes 101 to 400, enough for the index pages to split.
TOTO_TEST_HELPER(append_order_writer) {
  try {
    SharedTable shared(args[0]);
    for (std::int32_t code = 101; code <= 400; ++code)
      Append(*shared.Table, {code, "W" + std::to_string(code), code});
  } catch (const ETdbEngine& e) {
    std::fprintf(stderr, "writer: %d %s\n", e.ErrorCode(), e.what());
    return 1;
  }
  return 0;
}

TEST(AppendOrder, AnotherProcessesAppendsBetweenTwoOfOurs) {
  RelationFixture fx(true);
  auto t = fx.MakeProbe();
  ASSERT_TRUE(t->Shared());
  for (std::int32_t code = 1; code <= 100; ++code) Append(*t, {code, "A" + std::to_string(code), code});
  // The lock kept after the last write is given back once idle, so the writer can write.
  bool released = false;
  for (int i = 0; i < 2000 && !released; ++i) {
    std::this_thread::sleep_for(2ms);
    released = t->ReleaseIdleLocks();
  }
  ASSERT_TRUE(released);
  auto writer = toto::test::SpawnHelper("append_order_writer", {fx.Dir.Path()});
  ASSERT_EQ(writer.Wait(), 0);
  // Our next appends go before, between and after the other process's records.
  EXPECT_EQ(ErrorOf(*t, {101, "neu", 0}), "30 Records must be unique with respect to \"Code\"");
  EXPECT_EQ(ErrorOf(*t, {400, "neu", 0}), "30 Records must be unique with respect to \"Code\"");
  EXPECT_EQ(ErrorOf(*t, {0, "neu", 0}), "appended");
  EXPECT_EQ(ErrorOf(*t, {401, "A401", 0}), "appended");
  EXPECT_EQ(ErrorOf(*t, {402, "W200", 0}), "30 Records must be unique with respect to \"Name\"");
  EXPECT_EQ(t->GetRecordCount(), 402);
  EXPECT_EQ(t->VerifyIndexes(), "");
  std::vector<std::int32_t> expected;
  for (std::int32_t code = 0; code <= 401; ++code) expected.push_back(code);
  EXPECT_EQ(CodesByKey(*t), expected);
}

}  // namespace
}  // namespace tdb::test
