// Inserts that reuse the place of the previous insert or key search: the B-tree keeps
// the leaf gap where its last insert or FindForInsert ended and inserts there without
// a search from the root while no other change came between. Runs of neighbouring items (at the end of the tree, inside it,
// several runs at once, equal keys with rising record numbers, key searches followed
// by the insert) mixed with deletes and undone changes, on small pages so that nodes
// split often, against an ordered model.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "engine/storage/index/btree.h"
#include "index_fixture.h"

namespace tdb::test {
namespace {

using ModelItem = std::pair<std::int32_t, std::int32_t>;  // key, record number

enum class Pattern { AscendingAtEnd, AscendingRunsInside, InterleavedRuns, EqualKeys, SearchThenInsert, Descending };

struct Case {
  const char* Name;
  Pattern Kind;
  std::uint32_t Seed;
};

class HintedTree {
 public:
  explicit HintedTree(FsKind fs) : FFix(fs) {
    FTable.Add(GetDataType(ctInteger, true, 6));
    FDef = TTdbSortDef::FromColumns("idx", 6, FTable.Columns, {{1, false}});
    FStorage = FFix.Client("h.tdbi");
    FStorage->NewStorage();
    FTree = std::make_unique<TTdbBTree>(*FStorage, FDef, "idx", 6);
    FTree->New(256);  // 20 items a node
    FTree->Flush();
  }

  TTdbItemBytes Encode(const ModelItem& m) const {
    auto rec = FTable.NewRecord();
    FTable.Columns[0]->DataType->SetInteger(FTable.Field(rec, 0), m.first);
    TTdbItemBytes item(static_cast<std::size_t>(FDef.FSize));
    FDef.BuildItem(m.second, rec.data(), item.data());
    return item;
  }
  ModelItem Decode(const TTdbItemBytes& item) const {
    return {static_cast<std::int32_t>(FTable.Columns[0]->DataType->GetInteger(item.data() + 4)),
            ItemRecordNo(item.data())};
  }

  void Insert(const ModelItem& m) {
    const TTdbItemBytes item = Encode(m);
    const bool isNew = FModel.insert(m).second;
    ASSERT_EQ(FTree->Insert(item.data(), static_cast<int>(item.size())), isNew ? 0 : 1)
        << m.first << "#" << m.second;
  }

  // The key check before an insert: the first item with the key (record number 0),
  // or the next greater one; then the item goes in when the key is new.
  void SearchThenInsert(const ModelItem& m) {
    TTdbItemBytes probe = Encode({m.first, 0});
    const auto expected = FModel.lower_bound({m.first, 0});
    const int r = FTree->FindForInsert(probe);
    ASSERT_EQ(r == 0, expected != FModel.end()) << m.first;
    if (r == 0) {
      ASSERT_EQ(Decode(probe), *expected) << m.first;
    }
    if (expected == FModel.end() || expected->first != m.first) Insert(m);
  }

  void Delete(const ModelItem& m) {
    const TTdbItemBytes item = Encode(m);
    const bool present = FModel.erase(m) == 1;
    ASSERT_EQ(FTree->Delete(item.data(), static_cast<int>(item.size())), present ? 0 : 1);
  }

  // Written changes are kept; Undo goes back to them.
  void Flush() {
    FTree->Flush();
    FFlushed = FModel;
  }
  void Undo() {
    FTree->Undo();
    FModel = FFlushed;
  }

  void CheckWhole() {
    std::int64_t count = -1, wrong = -1;
    FTree->Check(count, wrong);
    ASSERT_EQ(wrong, 0);
    ASSERT_EQ(count, static_cast<std::int64_t>(FModel.size()));
    ASSERT_EQ(FTree->GetItemCount(), count);
    auto it = FModel.begin();
    TTdbItemBytes item;
    for (int r = FTree->FindFirst(item); r == 0; r = FTree->FindNext(item), ++it) {
      ASSERT_NE(it, FModel.end());
      ASSERT_EQ(Decode(item), *it);
    }
    ASSERT_EQ(it, FModel.end());
  }

  std::set<ModelItem>& Model() { return FModel; }
  TTdbBTree& Tree() { return *FTree; }

 private:
  IndexFixture FFix;
  TestTable FTable;
  TTdbSortDef FDef;
  std::unique_ptr<TTdbClientStorage> FStorage;
  std::unique_ptr<TTdbBTree> FTree;
  std::set<ModelItem> FModel, FFlushed;
};

class InsertHint : public ::testing::TestWithParam<std::tuple<Case, FsKind>> {};

TEST_P(InsertHint, RunsMixedWithDeletesAndUndoAgreeWithModel) {
  const Case& c = std::get<0>(GetParam());
  SCOPED_TRACE(std::string(c.Name) + ", seed " + std::to_string(c.Seed));
  HintedTree t(std::get<1>(GetParam()));
  std::mt19937 rng(c.Seed);
  auto range = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::int32_t next = 0, recNo = 0;
  for (int step = 0; step < 4000; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const int op = range(0, 99);
    if (op < 4 && !t.Model().empty()) {
      // A delete: the item just before the hinted gap, or any.
      auto it = op < 2 ? t.Model().lower_bound({next, 0}) : t.Model().begin();
      if (it != t.Model().begin()) --it;
      if (op >= 2) std::advance(it, range(0, static_cast<int>(t.Model().size()) - 1));
      t.Delete(*it);
    } else if (op < 6) {
      t.Flush();
    } else if (op < 7) {
      t.Undo();
    } else {
      ++recNo;
      switch (c.Kind) {
        case Pattern::AscendingAtEnd:
          t.Insert({++next, recNo});
          break;
        case Pattern::AscendingRunsInside:
          if (range(0, 29) == 0) next = range(-5000, 5000);
          t.Insert({next += range(1, 3), range(1, 50)});
          break;
        case Pattern::InterleavedRuns:
          // Several ascending runs at once, as an index whose first level repeats
          // fills in the order of its last level.
          next = range(0, 5) * 100000 + recNo;
          t.Insert({next, recNo});
          break;
        case Pattern::EqualKeys:
          // Duplicates of a non-unique index keep the order of their record numbers.
          if (range(0, 19) == 0) next = range(0, 40) * 10;
          t.Insert({next + range(0, 1), recNo});
          if (range(0, 9) == 0) t.Insert({next, recNo});  // the same item again
          break;
        case Pattern::SearchThenInsert:
          if (range(0, 19) == 0) next = range(-3000, 3000);
          // Now and then a key that is there already.
          t.SearchThenInsert({range(0, 4) == 0 ? next : ++next, recNo});
          break;
        case Pattern::Descending:
          if (range(0, 29) == 0) next = range(0, 5000);
          t.Insert({next -= range(0, 2), recNo});
          break;
      }
    }
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_EQ(t.Tree().GetItemCount(), static_cast<std::int64_t>(t.Model().size()));
    if (step % 500 == 499) t.CheckWhole();
    if (::testing::Test::HasFatalFailure()) return;
  }
  t.CheckWhole();
  EXPECT_GE(t.Tree().GetHeight(), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, InsertHint,
    ::testing::Combine(::testing::Values(Case{"AscendingAtEnd", Pattern::AscendingAtEnd, 71},
                                         Case{"AscendingRunsInside", Pattern::AscendingRunsInside, 72},
                                         Case{"InterleavedRuns", Pattern::InterleavedRuns, 76},
                                         Case{"EqualKeys", Pattern::EqualKeys, 73},
                                         Case{"SearchThenInsert", Pattern::SearchThenInsert, 74},
                                         Case{"Descending", Pattern::Descending, 75}),
                       AllFileSystems()),
    [](const ::testing::TestParamInfo<std::tuple<Case, FsKind>>& i) {
      return std::string(std::get<0>(i.param).Name) + FsName(std::get<1>(i.param));
    });

}  // namespace
}  // namespace tdb::test
