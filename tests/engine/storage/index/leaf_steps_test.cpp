// Moving by positions along the B+ tree's leaf chain (Step) and counting the items
// below a key (CountLess), as files that number their items by position use them:
// every position and every step distance across several leaf boundaries, against a
// sorted list.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "engine/storage/index/bplus_tree.h"
#include "engine/storage/index/record_id_order.h"
#include "index_fixture.h"

namespace tdb::test {
namespace {

constexpr int kRecordSize = 16;

TTdbItemBytes Record(std::int32_t id) {
  TTdbItemBytes r(kRecordSize, 0);
  SetItemRecordNo(r.data(), id);
  r[8] = static_cast<std::uint8_t>(id * 7);
  return r;
}

class LeafSteps : public ::testing::TestWithParam<FsKind> {};

TEST_P(LeafSteps, StepAndCountLessAgreeWithPositionsAcrossLeafBoundaries) {
  const std::uint32_t seed = 515;
  SCOPED_TRACE("seed " + std::to_string(seed));
  IndexFixture fix(GetParam());
  TTdbRecordIdOrder order(kRecordSize);
  auto storage = fix.Client("s.tdbi");
  storage->NewStorage();
  TTdbBPlusTree tree(*storage, order, "s", 6);
  tree.New(256);  // 13 records a leaf
  std::vector<std::int32_t> ids;
  for (std::int32_t id = 1; id <= 400; ++id) ids.push_back(id * 2);  // even ids, gaps between
  std::shuffle(ids.begin(), ids.end(), std::mt19937(seed));
  for (std::int32_t id : ids) ASSERT_EQ(tree.Insert(Record(id).data(), kRecordSize), 0);
  // Deletes leave leaves of different fill.
  std::vector<std::int32_t> model;
  for (std::int32_t id : ids) {
    if (id % 14 == 0) ASSERT_EQ(tree.Delete(Record(id).data(), kRecordSize), 0);
    else model.push_back(id);
  }
  std::sort(model.begin(), model.end());
  ASSERT_GE(tree.GetHeight(), 2);
  const int n = static_cast<int>(model.size());
  for (int pos = 0; pos < n; ++pos) {
    for (int steps = -40; steps <= 40; ++steps) {
      TTdbItemBytes item = Record(model[static_cast<std::size_t>(pos)]);
      const int target = pos + steps;
      const int r = tree.Step(item, steps);
      if (target < 0 || target >= n) {
        ASSERT_EQ(r, 1) << "from " << pos << " by " << steps;
      } else {
        ASSERT_EQ(r, 0) << "from " << pos << " by " << steps;
        ASSERT_EQ(ItemRecordNo(item.data()), model[static_cast<std::size_t>(target)])
            << "from " << pos << " by " << steps;
        ASSERT_EQ(item, Record(model[static_cast<std::size_t>(target)]));
      }
    }
  }
  // Every id present, every gap, and both ends.
  for (std::int32_t key = 0; key <= 802; ++key) {
    TTdbItemBytes k(4);
    SetItemRecordNo(k.data(), key);
    const auto less = std::lower_bound(model.begin(), model.end(), key) - model.begin();
    ASSERT_EQ(tree.CountLess(k.data(), 4), less) << "key " << key;
  }
}

INSTANTIATE_TEST_SUITE_P(FileSystems, LeafSteps, AllFileSystems(),
                         [](const ::testing::TestParamInfo<FsKind>& i) { return FsName(i.param); });

}  // namespace
}  // namespace tdb::test
