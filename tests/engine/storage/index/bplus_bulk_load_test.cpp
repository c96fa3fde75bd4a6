// Bulk loading an empty B+ tree from a sorted run: the tree holds exactly the items,
// in order, passes the whole-tree check, reads back after reopening and takes
// ordinary inserts and deletes afterwards; its leaves are full but the last and no
// inner page is without entries. An item out of order (or a repeat) on the way is
// inserted as usual. A build that fails on the way leaves an empty, sound tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>

#include "engine/storage/index/bplus_tree.h"
#include "engine/storage/index/index_file.h"
#include "engine/storage/index/slotted_page.h"
#include "engine/storage/pages/page_site.h"
#include "index_fixture.h"

namespace tdb::test {
namespace {

constexpr int kMaxText = 40;

// Distinct items of a string index (texts of 0 to 40 characters, some NULL), in
// ascending order.
std::vector<TTdbItemBytes> SortedItems(const TTdbSortDef& def, const TestTable& table, int count,
                                       std::mt19937& rnd) {
  std::vector<TTdbItemBytes> items;
  const TTdbColumnDef* c = table.Columns[0];
  for (int rec = 1; rec <= count; ++rec) {
    auto r = table.NewRecord();
    if (rnd() % 20 == 0) {
      c->DataType->SetNull(c->Field(r.data()));
    } else {
      std::string text(rnd() % (kMaxText + 1), ' ');
      for (char& ch : text) ch = static_cast<char>('a' + rnd() % 26);
      c->DataType->SetAnsiString(c->Field(r.data()), text);
    }
    TTdbItemBytes full(static_cast<std::size_t>(def.FSize)), item(full.size());
    def.BuildItem(rec, r.data(), full.data());
    item.resize(static_cast<std::size_t>(def.CompactItem(full.data(), item.data())));
    items.push_back(std::move(item));
  }
  std::sort(items.begin(), items.end(), [&def](const TTdbItemBytes& a, const TTdbItemBytes& b) {
    return def.CompareItems(a.data(), static_cast<int>(a.size()), b.data(),
                            static_cast<int>(b.size())) < 0;
  });
  return items;
}

std::vector<TTdbItemBytes> TreeItems(TTdbTreeBase& tree) {
  std::vector<TTdbItemBytes> out;
  TTdbItemBytes item;
  for (int r = tree.FindFirst(item); r == 0; r = tree.FindNext(item)) out.push_back(item);
  return out;
}

void ExpectSound(TTdbTreeBase& tree, const std::vector<TTdbItemBytes>& expected) {
  std::int64_t count = 0, wrong = 0;
  tree.Check(count, wrong);
  EXPECT_EQ(count, static_cast<std::int64_t>(expected.size()));
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(tree.GetItemCount(), static_cast<std::int64_t>(expected.size()));
  EXPECT_TRUE(TreeItems(tree) == expected);
}

TTdbSlottedPage PageView(TTdbClientStorage& storage, std::int32_t page, std::vector<std::uint8_t>& buf,
                         int pageSize, bool leaf) {
  buf.resize(static_cast<std::size_t>(pageSize));
  storage.ReadPage(page).CopyTo(0, buf.data(), pageSize);
  return {buf.data(), pageSize, leaf ? 8 : 4};
}

// Every level but the root, left to right: no inner page without entries, and every
// leaf but the last so full that the next leaf's first item would not fit.
void ExpectFilledPages(TTdbBPlusTree& tree, TTdbClientStorage& storage) {
  const int ps = tree.GetPageSize();
  std::vector<std::uint8_t> buf;
  std::vector<std::int32_t> level{tree.GetRoot()};
  for (int depth = 0; depth + 1 < tree.GetHeight(); ++depth) {
    std::vector<std::int32_t> below;
    for (std::int32_t page : level) {
      TTdbSlottedPage v = PageView(storage, page, buf, ps, false);
      EXPECT_GT(v.Count(), 0) << "inner page " << page;
      below.push_back(static_cast<std::int32_t>(le::LoadSigned(buf.data(), 4)));
      for (int i = 0; i < v.Count(); ++i)
        below.push_back(static_cast<std::int32_t>(le::LoadSigned(v.At(i) + v.Length(i) - 4, 4)));
    }
    level = below;
  }
  for (std::size_t i = 0; i + 1 < level.size(); ++i) {
    std::vector<std::uint8_t> next;
    const int firstLen = PageView(storage, level[i + 1], next, ps, true).Length(0);
    EXPECT_LT(PageView(storage, level[i], buf, ps, true).Free(), firstLen + 2) << "leaf " << level[i];
  }
}

struct LoadCase {
  const char* Name;
  int PageSize;
  int Count;
  int OutOfOrderAt;  // from here on the first item comes late, then a repeat; -1 none
  int MinHeight;
};

const LoadCase kLoadCases[] = {
    {"ThreeLevels", 512, 20000, -1, 3},
    {"OneItem", 4096, 1, -1, 1},
    {"Nothing", 512, 0, -1, 0},
    {"OutOfOrderMidway", 512, 6000, 3000, 3},
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.Name; }

class BPlusBulkLoad : public ::testing::TestWithParam<std::tuple<LoadCase, FsKind>> {};

TEST_P(BPlusBulkLoad, SortedRunGivesASoundFullTree) {
  const auto& [c, fs] = GetParam();
  const std::uint32_t seed = 777 + static_cast<std::uint32_t>(c.Count);
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rnd(seed);
  IndexFixture fix(fs);
  TestTable table;
  table.Add(GetStringType(ctString, true, 6, "", kMaxText));
  const auto def = TTdbSortDef::FromColumns("b", 6, table.Columns, {{1, false}});
  const std::vector<TTdbItemBytes> items = SortedItems(def, table, c.Count, rnd);

  auto storage = fix.Client("b.tdbi");
  storage->NewStorage();
  auto tree = std::make_unique<TTdbBPlusTree>(*storage, def, "b", 6);
  tree->New(c.PageSize);
  tree->BeginBulk();
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (static_cast<int>(i) == c.OutOfOrderAt) {
      ASSERT_EQ(tree->Insert(items[0].data(), static_cast<int>(items[0].size())), 0);
      ASSERT_EQ(tree->Insert(items[5].data(), static_cast<int>(items[5].size())), 1);
    }
    if (i == 0 && c.OutOfOrderAt >= 0) continue;
    ASSERT_EQ(tree->Insert(items[i].data(), static_cast<int>(items[i].size())), 0) << "item " << i;
  }
  tree->EndBulk();
  EXPECT_GE(tree->GetHeight(), c.MinHeight);
  ExpectSound(*tree, items);
  if (c.OutOfOrderAt < 0) ExpectFilledPages(*tree, *storage);

  // Reopened from the file.
  tree->Flush();
  tree = std::make_unique<TTdbBPlusTree>(*storage, def, "b", 6);
  tree->Open();
  ExpectSound(*tree, items);

  // Ordinary changes afterwards: every other item out, then back in.
  std::vector<TTdbItemBytes> kept;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i % 2 == 0) ASSERT_EQ(tree->Delete(items[i].data(), static_cast<int>(items[i].size())), 0);
    else kept.push_back(items[i]);
  }
  ExpectSound(*tree, kept);
  for (std::size_t i = 0; i < items.size(); i += 2)
    ASSERT_EQ(tree->Insert(items[i].data(), static_cast<int>(items[i].size())), 0);
  ExpectSound(*tree, items);
}

INSTANTIATE_TEST_SUITE_P(Cases, BPlusBulkLoad,
                         ::testing::Combine(::testing::ValuesIn(kLoadCases), AllFileSystems()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).Name) +
                                  FsName(std::get<1>(info.param));
                         });

class BPlusBulkFailure : public ::testing::TestWithParam<FsKind> {};

// The feed fails after some thousand items: the build reports it, the index is empty
// and sound (also after reopening), and a second build succeeds.
TEST_P(BPlusBulkFailure, FailedBuildLeavesAnEmptyIndex) {
  const std::uint32_t seed = 4242;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rnd(seed);
  IndexFixture fix(GetParam());
  TestTable table;
  table.Add(GetStringType(ctString, true, 6, "", kMaxText));
  const auto def = TTdbSortDef::FromColumns("b", 6, table.Columns, {{1, false}});
  const std::vector<TTdbItemBytes> items = SortedItems(def, table, 8000, rnd);
  auto feed = [&items](std::size_t failAt) {
    return [&items, failAt, next = std::size_t{0}](const std::uint8_t*& p, int& size) mutable {
      if (next == failAt) throw std::runtime_error("source read failed");
      if (next == items.size()) return false;
      p = items[next].data();
      size = static_cast<int>(items[next].size());
      ++next;
      return true;
    };
  };
  std::vector<std::string> errors;
  {
    TTdbIndexFile f([&](const ETdbEngine& e) { errors.push_back(e.what()); }, fix.Client("b.tdbi"),
                    6);
    f.SetIndexDefinition(def);
    f.NewStorage(6, 1024);
    EXPECT_EQ(f.BulkInsertStored(8000, nullptr, feed(5000)), -52);
    EXPECT_EQ(errors.size(), 1u);
    ExpectSound(*f.Tree(), {});
    f.Close(true);
  }
  TTdbIndexFile f(nullptr, fix.Client("b.tdbi"), 6);
  f.Open(false, false, &table.Columns);
  ExpectSound(*f.Tree(), {});
  ASSERT_EQ(f.BulkInsertStored(8000, nullptr, feed(SIZE_MAX)), 0);
  ExpectSound(*f.Tree(), items);
}

INSTANTIATE_TEST_SUITE_P(FileSystems, BPlusBulkFailure, AllFileSystems(),
                         [](const ::testing::TestParamInfo<FsKind>& i) { return FsName(i.param); });

}  // namespace
}  // namespace tdb::test
