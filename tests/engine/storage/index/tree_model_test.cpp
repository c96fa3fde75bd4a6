// Both trees against an ordered model: random inserts and deletes with integer keys,
// strings under the engine collation, descending levels and NULLs, at several page
// sizes, on both file systems. Every step checks the operation's result, the item
// count and one search, and now and then moves a cursor that lives across the changes;
// every few thousand steps the whole tree is checked and walked both ways, by the
// search operations and by a cursor.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <set>

#include "engine/storage/index/bplus_tree.h"
#include "engine/storage/index/btree.h"
#include "engine/storage/pages/page_site.h"
#include "engine/storage/types/collation.h"
#include "engine/storage/types/string_type.h"
#include "index_fixture.h"

namespace tdb::test {
namespace {

// Integer means one integer column, String one string column, and DescIntAndString a descending
// integer level followed by an ascending string level.
enum class KeyKind { Integer, String, DescIntAndString };

// A model item: the values the test put in, compared without the code under test
// (except the collation of the types module).
struct ModelItem {
  std::optional<std::int32_t> Num;
  std::optional<std::string> Text;
  std::int32_t RecNo = 0;
};

struct ModelOrder {
  KeyKind Kind;
  // Two NULLs, or two values, compare equal here. Otherwise the NULL side comes first: an NULL
  // against a value gives -1.
  static int CmpNull(bool an, bool bn) { return an == bn ? 0 : (an ? -1 : 1); }
  int Compare(const ModelItem& a, const ModelItem& b) const {
    int r = 0;
    auto num = [&]() {
      if (!a.Num || !b.Num) return CmpNull(!a.Num, !b.Num);
      return *a.Num < *b.Num ? -1 : (*a.Num > *b.Num ? 1 : 0);
    };
    auto text = [&]() {
      if (!a.Text || !b.Text) return CmpNull(!a.Text, !b.Text);
      // The collation result is clamped to -1, 0 or 1, so negating it for a descending level only
      // flips the sign.
      int c = EngineCollation().Compare(a.Text->data(), a.Text->size(), b.Text->data(),
                                        b.Text->size());
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    };
    switch (Kind) {
      case KeyKind::Integer: r = num(); break;
      case KeyKind::String: r = text(); break;
      case KeyKind::DescIntAndString:
        // A descending level negates the integer comparison. For example, 5 against 3 gives num()
        // 1 and r -1, so 5 comes first. NULL against 3 gives num() -1 and r 1, so NULL goes after
        // values in this level.
        r = -num();
        if (r == 0) r = text();
        break;
    }
    if (r != 0) return r;
    // The record number breaks every remaining tie. Two set entries are the same item only when
    // their keys are equal under this order and their record numbers match.
    return a.RecNo < b.RecNo ? -1 : (a.RecNo > b.RecNo ? 1 : 0);
  }
  bool operator()(const ModelItem& a, const ModelItem& b) const { return Compare(a, b) < 0; }
};

struct Config {
  const char* Name;
  bool BPlus;
  KeyKind Kind;
  int PageSize;
  int Steps;
  std::uint32_t Seed;
};

class TreeModel {
 public:
  TreeModel(const Config& c, FsKind fs) : FConfig(c), FFix(fs), FModel(ModelOrder{c.Kind}) {
    // Below level 6 strings have fixed size, which is what the B-tree takes.
    const int version = c.BPlus ? 6 : 5;
    // The integer column, if present, always comes first, so column 1 is the integer and column 2
    // the string in the mixed kind. The string column holds 12 bytes, the same limit RandomItem
    // cuts to.
    if (c.Kind != KeyKind::String) FTable.Add(GetDataType(ctInteger, true, version));
    if (c.Kind != KeyKind::Integer) FTable.Add(GetStringType(ctString, true, version, "", 12));
    std::vector<TTdbSortSpec> specs;
    if (c.Kind == KeyKind::DescIntAndString) specs = {{1, true}, {2, false}};
    else specs = {{1, false}};
    FDef = TTdbSortDef::FromColumns("idx", version, FTable.Columns, specs);
    EXPECT_EQ(FDef.IsVarSize, c.BPlus);
    FStorage = FFix.Client("t.tdbi");
    FStorage->NewStorage();
    if (c.BPlus) FTree = std::make_unique<TTdbBPlusTree>(*FStorage, FDef, "idx", version);
    else FTree = std::make_unique<TTdbBTree>(*FStorage, FDef, "idx", version);
    FTree->New(c.PageSize);
    // One cursor is made here and kept for the whole run, so StepWalker moves it across all the
    // inserts and deletes that follow.
    FWalker = FTree->NewCursor();
  }

  // col follows the table's column order: for String the string column is column 0. The result is
  // the compacted item, cut to the length CompactItem returns.
  TTdbItemBytes Encode(const ModelItem& m) const {
    auto rec = FTable.NewRecord();
    int col = 0;
    if (FConfig.Kind != KeyKind::String) {
      auto* f = FTable.Field(rec, col);
      const TTdbDataType* t = FTable.Columns[0]->DataType;
      if (m.Num) t->SetInteger(f, *m.Num); else t->SetNull(f);
      ++col;
    }
    if (FConfig.Kind != KeyKind::Integer) {
      auto* f = FTable.Field(rec, col);
      const TTdbDataType* t = FTable.Columns[static_cast<std::size_t>(col)]->DataType;
      if (m.Text) t->SetAnsiString(f, *m.Text); else t->SetNull(f);
    }
    TTdbItemBytes full(static_cast<std::size_t>(FDef.FSize));
    FDef.BuildItem(m.RecNo, rec.data(), full.data());
    TTdbItemBytes out(full.size());
    out.resize(static_cast<std::size_t>(FDef.CompactItem(full.data(), out.data())));
    return out;
  }

  // The item is expanded back to full size first. Level fields start at byte 4 and advance by each
  // level's Size; a NULL field leaves its optional empty.
  ModelItem Decode(const TTdbItemBytes& item) const {
    TTdbItemBytes full(static_cast<std::size_t>(FDef.FSize));
    FDef.ExpandItem(item.data(), static_cast<int>(item.size()), full.data());
    ModelItem m;
    m.RecNo = ItemRecordNo(full.data());
    int off = 4;
    for (const TTdbSortLevel& l : FDef.CompareLevels()) {
      const std::uint8_t* f = full.data() + off;
      if (!l.Type->IsNull(f)) {
        if (l.TypeCode == ctInteger) m.Num = static_cast<std::int32_t>(l.Type->GetInteger(f));
        else m.Text = l.Type->GetAnsiString(f);
      }
      off += l.Size;
    }
    return m;
  }

  // Every draw is made whatever the kind, and fields the kind lacks are cleared afterwards. The
  // number of random values used per item is therefore the same for every kind.
  ModelItem RandomItem() {
    ModelItem m;
    // Small ranges, so that equal keys and exact repeats are common.
    if (Chance(10) == 0) m.Num.reset(); else m.Num = Range(-300, 300);
    if (Chance(10) == 0) {
      m.Text.reset();
    } else {
      static const char* kWords[] = {"muller", "MULLER", "M\xFCller", "Muller", "Stra\xDF" "e",
                                     "Strasse", "abc", "ABD", "zeta", "", "x^y", "x y",
                                     "\xC9t\xE9", "ete", "Zz\x7F"};
      // The result is a word from the list plus a number from 0 to 30, cut to 12 bytes. For
      // example, "Strasse" with 30 gives "Strasse30".
      m.Text = std::string(kWords[Range(0, 14)]) + std::to_string(Range(0, 30));
      if (m.Text->size() > 12) m.Text->resize(12);
    }
    // Record numbers 1..400 with small key ranges make exact repeats likely, which exercises the
    // duplicate result 1 of Insert.
    m.RecNo = Range(1, 400);
    if (FConfig.Kind == KeyKind::Integer) m.Text.reset();
    if (FConfig.Kind == KeyKind::String) m.Num.reset();
    return m;
  }

  // Texts are compared only through the collation, so texts the collation treats as equal count as
  // the same. Integers must match exactly, and Text must be present on both sides or on neither.
  bool Same(const ModelItem& a, const ModelItem& b) const {
    return ModelOrder{FConfig.Kind}.Compare(a, b) == 0 && a.Num == b.Num &&
           (a.Text.has_value() == b.Text.has_value());
  }

  std::string Describe(const ModelItem& m) const {
    std::string text = "(";
    text += m.Num ? std::to_string(*m.Num) : "NULL";
    text += ", ";
    text += m.Text ? *m.Text : "NULL";
    text += ", #";
    text += std::to_string(m.RecNo);
    text += ")";
    return text;
  }

  // One search of each kind for a random probe.
  void CheckSearches() {
    const ModelItem probe = RandomItem();
    TTdbItemBytes item = Encode(probe);
    auto lb = FModel.lower_bound(probe);
    int r = FTree->Find(item);
    ASSERT_EQ(r == 0, lb != FModel.end()) << Describe(probe);
    if (r == 0) {
      ASSERT_TRUE(Same(Decode(item), *lb)) << Describe(Decode(item)) << " vs " << Describe(*lb);
    }
    item = Encode(probe);
    auto ub = FModel.upper_bound(probe);
    r = FTree->FindNext(item);
    ASSERT_EQ(r == 0, ub != FModel.end());
    if (r == 0) {
      ASSERT_TRUE(Same(Decode(item), *ub));
    }
    item = Encode(probe);
    r = FTree->FindPrev(item);
    ASSERT_EQ(r == 0, lb != FModel.begin());
    if (r == 0) {
      ASSERT_TRUE(Same(Decode(item), *std::prev(lb)));
    }
  }

  ModelItem CursorItem(const TTdbTreeCursor& c) const {
    return Decode(TTdbItemBytes(c.Item(), c.Item() + c.ItemSize()));
  }

  // A cursor that lives across the changes: each move must agree with the model,
  // also when the item it stood on has gone meanwhile.
  void StepWalker() {
    using It = std::set<ModelItem, ModelOrder>::const_iterator;
    It expected;
    bool ok = false;
    if (!FWalker->Valid()) {
      const ModelItem probe = RandomItem();
      ok = FWalker->Seek(Encode(probe).data(), static_cast<int>(Encode(probe).size()));
      expected = FModel.lower_bound(probe);
    } else if (Chance(2) == 0) {
      const ModelItem at = CursorItem(*FWalker);
      ok = FWalker->Next();
      expected = FModel.upper_bound(at);
    } else {
      const ModelItem at = CursorItem(*FWalker);
      ok = FWalker->Prev();
      // Prev must reach the last item before at. If nothing lies before it, expected is set to
      // end, so the move must fail.
      auto lb = FModel.lower_bound(at);
      expected = lb == FModel.begin() ? FModel.end() : std::prev(lb);
    }
    ASSERT_EQ(ok, expected != FModel.end());
    if (ok) {
      ASSERT_TRUE(Same(CursorItem(*FWalker), *expected))
          << Describe(CursorItem(*FWalker)) << " vs " << Describe(*expected);
    }
  }

  // Walks the tree three ways: a new cursor forward and back, Check's count of items and of wrong
  // ones, and the search calls forward and back. In the search walks, item is both the result and
  // the start of the next step.
  void CheckWhole() {
    {
      // A cursor of its own, both ways.
      auto c = FTree->NewCursor();
      auto it = FModel.begin();
      for (bool ok = c->First(); ok; ok = c->Next(), ++it) {
        ASSERT_NE(it, FModel.end());
        ASSERT_TRUE(Same(CursorItem(*c), *it));
      }
      ASSERT_EQ(it, FModel.end());
      auto rit = FModel.rbegin();
      for (bool ok = c->Last(); ok; ok = c->Prev(), ++rit) {
        ASSERT_NE(rit, FModel.rend());
        ASSERT_TRUE(Same(CursorItem(*c), *rit));
      }
      ASSERT_EQ(rit, FModel.rend());
    }
    std::int64_t count = -1, wrong = -1;
    FTree->Check(count, wrong);
    ASSERT_EQ(count, static_cast<std::int64_t>(FModel.size()));
    ASSERT_EQ(wrong, 0);
    TTdbItemBytes item;
    auto it = FModel.begin();
    for (int r = FTree->FindFirst(item); r == 0; r = FTree->FindNext(item), ++it) {
      ASSERT_NE(it, FModel.end());
      ASSERT_TRUE(Same(Decode(item), *it)) << Describe(Decode(item)) << " vs " << Describe(*it);
    }
    ASSERT_EQ(it, FModel.end());
    auto rit = FModel.rbegin();
    for (int r = FTree->FindLast(item); r == 0; r = FTree->FindPrev(item), ++rit) {
      ASSERT_NE(rit, FModel.rend());
      ASSERT_TRUE(Same(Decode(item), *rit));
    }
    ASSERT_EQ(rit, FModel.rend());
  }

  void Run() {
    FRandom.seed(FConfig.Seed);
    const int wholeEvery = 2500;
    int maxHeight = 0;
    for (int step = 0; step < FConfig.Steps; ++step) {
      SCOPED_TRACE("step " + std::to_string(step));
      // Phases that grow and shrink the tree, so merges reach the root.
      const int phase = (step / 3000) % 3;
      const int insertPct = phase == 0 ? 75 : (phase == 1 ? 50 : 25);
      if (Chance(100) < insertPct) {
        const ModelItem m = RandomItem();
        const TTdbItemBytes item = Encode(m);
        const bool isNew = FModel.insert(m).second;
        ASSERT_EQ(FTree->Insert(item.data(), static_cast<int>(item.size())), isNew ? 0 : 1);
      } else {
        ModelItem m = RandomItem();
        // Three deletes in four, when the model is not empty, take an existing item: the first one
        // at or after a random item, or the first item if none is. The rest delete the random
        // item, which may be absent, and then expect result 1.
        if (!FModel.empty() && Chance(4) != 0) {
          auto it = FModel.lower_bound(m);
          if (it == FModel.end()) it = FModel.begin();
          m = *it;
        }
        const TTdbItemBytes item = Encode(m);
        const bool present = FModel.erase(m) == 1;
        ASSERT_EQ(FTree->Delete(item.data(), static_cast<int>(item.size())), present ? 0 : 1);
      }
      ASSERT_EQ(FTree->GetItemCount(), static_cast<std::int64_t>(FModel.size()));
      maxHeight = std::max(maxHeight, FTree->GetHeight());
      CheckSearches();
      if (Chance(3) == 0) StepWalker();
      if (step % wholeEvery == wholeEvery - 1) CheckWhole();
      if (::testing::Test::HasFatalFailure()) return;
    }
    CheckWhole();
    // The tree grew past a root split (three levels on small pages).
    EXPECT_GE(maxHeight, FConfig.PageSize <= 512 ? 3 : 2);
    std::printf("%s: greatest height %d\n", FConfig.Name, maxHeight);
    // Emptying the tree leaves height 0.
    while (!FModel.empty()) {
      const TTdbItemBytes item = Encode(*FModel.begin());
      FModel.erase(FModel.begin());
      ASSERT_EQ(FTree->Delete(item.data(), static_cast<int>(item.size())), 0);
    }
    EXPECT_EQ(FTree->GetHeight(), 0);
    EXPECT_EQ(FTree->GetItemCount(), 0);
    // Only the B-tree is checked here: once empty, each of its tree pages must be counted as free.
    if (auto* b = dynamic_cast<TTdbBTree*>(FTree.get())) {
      EXPECT_EQ(b->CountFreePages(), b->GetTreePageCount());
    }
  }

 private:
  // Chance(n) returns 0..n-1, so Chance(10) == 0 happens one time in ten.
  int Chance(int n) { return std::uniform_int_distribution<int>(0, n - 1)(FRandom); }
  int Range(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(FRandom); }

  Config FConfig;
  IndexFixture FFix;
  TestTable FTable;
  TTdbSortDef FDef;
  std::unique_ptr<TTdbClientStorage> FStorage;
  // Either tree is held through the base type. FWalker is declared after FTree, so it is destroyed
  // before the tree it came from.
  std::unique_ptr<TTdbTreeBase> FTree;
  std::unique_ptr<TTdbTreeCursor> FWalker;
  std::set<ModelItem, ModelOrder> FModel;
  std::mt19937 FRandom;
};

class TreeModelTest : public ::testing::TestWithParam<std::tuple<Config, FsKind>> {};

TEST_P(TreeModelTest, AgreesWithOrderedModel) {
  const Config& c = std::get<0>(GetParam());
  SCOPED_TRACE(std::string("config ") + c.Name + ", seed " + std::to_string(c.Seed));
  TreeModel model(c, std::get<1>(GetParam()));
  model.Run();
}

// 9 configurations of 12000 steps: 108000 random inserts and deletes.
INSTANTIATE_TEST_SUITE_P(
    Trees, TreeModelTest,
    ::testing::Combine(::testing::Values(Config{"BTreeInt256", false, KeyKind::Integer, 256, 12000, 11},
                      Config{"BTreeInt4096", false, KeyKind::Integer, 4096, 12000, 12},
                      Config{"BTreeString512", false, KeyKind::String, 512, 12000, 13},
                      Config{"BTreeDescMixed1024", false, KeyKind::DescIntAndString, 1024, 12000, 14},
                      Config{"BPlusString256", true, KeyKind::String, 256, 12000, 21},
                      Config{"BPlusString4096", true, KeyKind::String, 4096, 12000, 22},
                      Config{"BPlusDescMixed512", true, KeyKind::DescIntAndString, 512, 12000, 23},
                      Config{"BPlusDescMixed8192", true, KeyKind::DescIntAndString, 8192, 12000, 24},
                      Config{"BTreeString16384", false, KeyKind::String, 16384, 12000, 15}),
                       AllFileSystems()),
    [](const ::testing::TestParamInfo<std::tuple<Config, FsKind>>& i) {
      // The test name is the configuration name followed by the file system name.
      return std::string(std::get<0>(i.param).Name) + FsName(std::get<1>(i.param));
    });

}  // namespace
}  // namespace tdb::test
