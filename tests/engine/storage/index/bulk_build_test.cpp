// The bulk build: the same items in the same order as inserting one by one, over
// several sorter batches, with progress reports; a sorted run fills its pages;
// calculated indexes are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "engine/storage/index/btree.h"
#include "engine/storage/index/index_builder.h"
#include "engine/storage/pages/page_site.h"
#include "index_fixture.h"

namespace tdb::test {
namespace {

// Serves in-memory records to the builder. Record numbers run from 1 to the size, and both
// FirstRecordNo on an empty table and NextRecordNo after the last record return 0, which marks the
// end.
struct MemoryTable : TTdbRecordSource {
  TestTable Table;
  std::vector<std::vector<std::uint8_t>> Records;

  std::int64_t RecordCount() override { return static_cast<std::int64_t>(Records.size()); }
  std::int32_t FirstRecordNo() override { return Records.empty() ? 0 : 1; }
  std::int32_t NextRecordNo(std::int32_t recNo) override {
    return recNo < static_cast<std::int32_t>(Records.size()) ? recNo + 1 : 0;
  }
  // recNo is 1-based, so record 1 is Records[0].
  void ReadRecord(std::int32_t recNo, std::uint8_t* record) override {
    const auto& r = Records[static_cast<std::size_t>(recNo - 1)];
    std::copy(r.begin(), r.end(), record);
  }
  int RecordSize() override { return Table.RecordSize; }
};

// Collects the whole index in index order; Erster_Index and Naechster_Index return 0 for as long
// as they find an item.
std::vector<TTdbItemBytes> AllItems(TTdbIndexFile& f) {
  std::vector<TTdbItemBytes> out;
  TTdbItemBytes item = f.CreateLongIndexInfo();
  for (int r = f.Erster_Index(item); r == 0; r = f.Naechster_Index(item)) out.push_back(item);
  return out;
}

class BulkBuild : public ::testing::TestWithParam<FsKind> {};

TEST_P(BulkBuild, SameItemsAsOneByOneOverSeveralBatches) {
  const std::uint32_t seed = 4711;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rnd(seed);
  IndexFixture fix(GetParam());
  MemoryTable table;
  table.Table.Add(GetDataType(ctInteger, true, 6));
  table.Table.Add(GetStringType(ctString, true, 6, "", 8));
  // 3000 records hold an integer from 0 to 49 (null about one time in ten) and a text from "s0" to
  // "s199", so both key columns repeat heavily.
  for (int i = 0; i < 3000; ++i) {
    auto r = table.Table.NewRecord();
    const auto* c0 = table.Table.Columns[0];
    const auto* c1 = table.Table.Columns[1];
    if (rnd() % 10 == 0) c0->DataType->SetNull(c0->Field(r.data()));
    else c0->DataType->SetInteger(c0->Field(r.data()), static_cast<int>(rnd() % 50));
    std::string text = "s";
    text += std::to_string(rnd() % 200);
    c1->DataType->SetAnsiString(c1->Field(r.data()), text);
    table.Records.push_back(r);
  }
  // Two definitions: the integer column alone, and the text column with its flag set followed by
  // the integer.
  for (const auto& specs : {std::vector<TTdbSortSpec>{{1, false}},
                            std::vector<TTdbSortSpec>{{2, true}, {1, false}}}) {
    const auto def = TTdbSortDef::FromColumns("b", 6, table.Table.Columns, specs);
    // One by one.
    TTdbIndexFile single(nullptr, fix.Client("one.tdbi"), 6);
    single.SetIndexDefinition(def);
    single.NewStorage(6, 1024);
    for (int rec = 1; rec <= 3000; ++rec) {
      auto item = single.CreateLongIndexInfo();
      def.BuildItem(rec, table.Records[static_cast<std::size_t>(rec - 1)].data(), item.data());
      ASSERT_EQ(single.Add_Index(item, single.GetIndSize()), 0);
    }
    // Bulk, with batches of about 1000 bytes of keys.
    std::vector<std::pair<std::int64_t, std::int64_t>> progress;
    std::vector<std::string> errors;
    TTdbIndexFile bulk([&](const ETdbEngine& e) { errors.push_back(e.what()); },
                       fix.Client("bulk.tdbi"), 6);
    bulk.SetIndexDefinition(def);
    // A separate feeder with the same 1000-byte limit is drained only to count batches, which
    // shows the build below spans more than ten sorter batches.
    TTdbIndexItemFeeder probe(def, table, 1000);
    TTdbItemBytes scratch;
    while (probe.NextItem(scratch)) {
    }
    EXPECT_GT(probe.Batches(), 10);
    // BuildIndex gets the record count, no repair, a progress callback that records (done, total)
    // pairs, and the 1000-byte batch limit.
    ASSERT_EQ(BuildIndex(bulk, table, 3000, false,
                         [&](std::int64_t d, std::int64_t t) { progress.emplace_back(d, t); }, 1000),
              0);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(progress.front(), std::make_pair(std::int64_t{0}, std::int64_t{3000}));
    EXPECT_EQ(progress.back(), std::make_pair(std::int64_t{3000}, std::int64_t{3000}));
    EXPECT_EQ(progress.size(), 5u);  // start, 1000, 2000, 3000, end
    // Reopening from the file checks what was written, not the builder's in-memory tree.
    TTdbIndexFile reopened(nullptr, fix.Client("bulk.tdbi"), 6);
    reopened.Open(false, false, &table.Table.Columns);
    EXPECT_EQ(reopened.GetItemCount(), 3000);
    EXPECT_EQ(AllItems(reopened), AllItems(single));
    // A repair clears the index and builds it again.
    ASSERT_EQ(BuildIndex(reopened, table, 3000, true, nullptr, 1000), 0);
    TTdbIndexFile repaired(nullptr, fix.Client("bulk.tdbi"), 6);
    repaired.Open(false, false, &table.Table.Columns);
    EXPECT_EQ(AllItems(repaired), AllItems(single));
  }
}

// A build from a sorted run fills its pages: the B-tree's nodes (but the root) hold
// order .. 2 * order items and nearly all hold 2 * order - 1; the B+ tree takes about
// half the pages of one-by-one inserts in order.
TEST_P(BulkBuild, SortedRunFillsThePages) {
  IndexFixture fix(GetParam());
  MemoryTable table;
  table.Table.Add(GetDataType(ctInteger, true, 6));
  table.Table.Add(GetStringType(ctString, true, 6, "", 12));
  const int count = 20000;
  for (int i = 0; i < count; ++i) {
    auto r = table.Table.NewRecord();
    const auto* c0 = table.Table.Columns[0];
    const auto* c1 = table.Table.Columns[1];
    // 7919 shares no factor with 20000, so every value from 0 to 19999 appears once in a scrambled
    // order. The fixed-width texts "k100000" to "k119999" sort the same way as the integers.
    const int v = (i * 7919) % count;  // every value once, shuffled
    c0->DataType->SetInteger(c0->Field(r.data()), v);
    c1->DataType->SetAnsiString(c1->Field(r.data()), "k" + std::to_string(100000 + v));
    table.Records.push_back(r);
  }
  for (int column : {1, 2}) {
    SCOPED_TRACE("column " + std::to_string(column));
    const auto def = TTdbSortDef::FromColumns("b", 6, table.Table.Columns, {{column, false}});
    TTdbIndexFile bulk(nullptr, fix.Client("bulk.tdbi"), 6);
    bulk.SetIndexDefinition(def);
    // No batch limit is passed here, so the builder's default applies.
    ASSERT_EQ(BuildIndex(bulk, table, count, false, nullptr), 0);
    TTdbIndexFile built(nullptr, fix.Client("bulk.tdbi"), 6);
    built.Open(false, false, &table.Table.Columns);
    std::int64_t items = 0, wrong = 0;
    built.Check(items, wrong);
    EXPECT_EQ(items, count);
    EXPECT_EQ(wrong, 0);
    // The same items in order, one by one.
    TTdbIndexFile single(nullptr, fix.Client("one.tdbi"), 6);
    single.SetIndexDefinition(def);
    single.NewStorage(6, 4096);
    std::vector<std::pair<int, int>> sorted;  // (value, record number)
    // Uses the same record-to-value mapping as above, sorted by value, so the reference inserts
    // arrive in key order.
    for (int rec = 1; rec <= count; ++rec) sorted.emplace_back((std::int64_t{rec - 1} * 7919) % count, rec);
    std::sort(sorted.begin(), sorted.end());
    for (const auto& [v, rec] : sorted) {
      auto item = single.CreateLongIndexInfo();
      def.BuildItem(rec, table.Records[static_cast<std::size_t>(rec - 1)].data(), item.data());
      ASSERT_EQ(single.Add_Index(item, single.GetIndSize()), 0);
    }
    EXPECT_EQ(AllItems(built), AllItems(single));
    // For a B-tree, each page from 2 on is checked through the 16-bit count at offset 4. All but
    // at most 8 pages must hold 2*order-1 items or more, and that many items times the page count
    // may exceed count by at most 8 full pages.
    if (auto* tree = dynamic_cast<TTdbBTree*>(built.Tree())) {
      const int order = tree->GetTreeOrder();
      int full = 0;
      for (std::int32_t page = 2; page <= tree->GetTreePageCount(); ++page) {
        const int n = built.Storage().ReadPage(page).ReadInt16(4);
        EXPECT_GE(n, order) << "page " << page;
        EXPECT_LE(n, 2 * order) << "page " << page;
        full += n >= 2 * order - 1;
      }
      EXPECT_GE(full, tree->GetTreePageCount() - 8);
      EXPECT_LE(tree->GetTreePageCount() * (2 * order - 1), count + 8 * 2 * order);
    } else {
      // Otherwise the B+ tree must use fewer than 60% of the pages of the in-order reference.
      EXPECT_LT(built.Tree()->GetTreePageCount() * 10, single.Tree()->GetTreePageCount() * 6);
    }
  }
}

TEST_P(BulkBuild, CalculatedIndexIsRefused) {
  IndexFixture fix(GetParam());
  MemoryTable table;
  table.Table.Add(GetDataType(ctInteger, true, 6));
  TTdbIndexFile f(nullptr, fix.Client("c.tdbi"), 6);
  // For an index defined by an expression, BuildIndex returns -117 instead of building.
  f.SetIndexDefinition(TTdbSortDef::Calculated("c", 6, u"@C0 + 1", ctInteger, 5));
  EXPECT_EQ(BuildIndex(f, table, 10, false, nullptr), -117);
}

INSTANTIATE_TEST_SUITE_P(FileSystems, BulkBuild, AllFileSystems(),
                         [](const ::testing::TestParamInfo<FsKind>& i) { return FsName(i.param); });

}  // namespace
}  // namespace tdb::test
