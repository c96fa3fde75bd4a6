// Index files: page 0 and the tree kind, the item order through the item operations,
// splits and emptying, errors, encryption at level 6, calculated definitions.
#include <gtest/gtest.h>


#include "engine/storage/crypto/fast_encryption.h"
#include "engine/storage/index/bplus_tree.h"
#include "engine/storage/index/btree.h"
#include "engine/storage/index/index_file.h"
#include "engine/storage/pages/page_site.h"
#include "engine/storage/types/win1252.h"
#include "index_fixture.h"

namespace tdb::test {
namespace {

// A table with a nullable Integer (column 1) and a nullable String(10) (column 2).
struct Table : TestTable {
  // Both columns are nullable and share the level given here; tests that read files back pass
  // these columns to Open, so the layout must match the one the files were written with.
  explicit Table(int level = 6) {
    Add(GetDataType(ctInteger, true, level));
    Add(GetStringType(ctString, true, level, "", 10));
  }
  // Each value that is absent is stored as NULL through SetNull rather than left zero, so items
  // built from it sort as NULL.
  std::vector<std::uint8_t> Record(std::optional<int> n, std::optional<std::string> s) {
    auto r = NewRecord();
    if (n) Columns[0]->DataType->SetInteger(Field(r, 0), *n); else Columns[0]->DataType->SetNull(Field(r, 0));
    if (s) Columns[1]->DataType->SetAnsiString(Field(r, 1), *s); else Columns[1]->DataType->SetNull(Field(r, 1));
    return r;
  }
};

// Each test runs once per file system; Reported collects the message of every engine error that
// the index files pass to their hook, in order.
struct IndexFileTest : ::testing::TestWithParam<FsKind> {
  IndexFixture Fix{GetParam()};
  Table T;
  std::vector<std::string> Reported;

  // Creates a new index file at level 6 with the given definition, so the file holds page 0 and an
  // empty tree before any item goes in; enc, when given, goes to the client storage.
  std::unique_ptr<TTdbIndexFile> MakeFile(const std::string& name, const TTdbSortDef& def,
                                          int pageSize = 4096,
                                          std::shared_ptr<TTdbEncryption> enc = nullptr) {
    auto f = std::make_unique<TTdbIndexFile>(
        [this](const ETdbEngine& e) { Reported.push_back(e.what()); }, Fix.Client(name, enc), 6);
    f->SetIndexDefinition(def);
    f->NewStorage(6, pageSize);
    return f;
  }
  // Reads the definition back from page 0 of an existing file; the table's columns are handed to
  // Open along with it.
  std::unique_ptr<TTdbIndexFile> OpenFile(const std::string& name,
                                          std::shared_ptr<TTdbEncryption> enc = nullptr) {
    auto f = std::make_unique<TTdbIndexFile>(
        [this](const ETdbEngine& e) { Reported.push_back(e.what()); }, Fix.Client(name, enc), 6);
    f->Open(false, false, &T.Columns);
    return f;
  }
  // The item's key fields come from the definition's BuildItem over a record of T, and recNo is
  // written into the item beside them.
  TTdbItemBytes Item(const TTdbIndexFile& f, int recNo, std::optional<int> n,
                     std::optional<std::string> s) {
    TTdbItemBytes item = f.CreateLongIndexInfo();
    auto rec = T.Record(n, s);
    f.GetIndexDefinition().BuildItem(recNo, rec.data(), item.data());
    return item;
  }
  // Record numbers of all items in order.
  std::vector<int> Walk(TTdbIndexFile& f) {
    std::vector<int> out;
    TTdbItemBytes item = f.CreateLongIndexInfo();
    // The walk stops at the first nonzero result: 1 after the last item, or a negative code on
    // error, so a damaged tree gives a short list rather than an endless one.
    for (int r = f.Erster_Index(item); r == 0; r = f.Naechster_Index(item))
      out.push_back(ItemRecordNo(item.data()));
    return out;
  }
};

TEST_P(IndexFileTest, TreeKindAndMagicFollowTheKeyColumns) {
  // intDef sorts on column 1 ascending; strDef sorts on column 2 descending, then column 1.
  auto intDef = TTdbSortDef::FromColumns("t!n", 6, T.Columns, {{1, false}});
  auto strDef = TTdbSortDef::FromColumns("t!s", 6, T.Columns, {{2, true}, {1, false}});
  strDef.IsUnique = true;
  {
    auto a = MakeFile("t!n.tdbi", intDef);
    auto b = MakeFile("t!s.tdbi", strDef);
    // The integer key gets a B-tree, while the string key, which is of variable size, gets a B+
    // tree.
    EXPECT_NE(dynamic_cast<TTdbBTree*>(a->Tree()), nullptr);
    EXPECT_NE(dynamic_cast<TTdbBPlusTree*>(b->Tree()), nullptr);
    for (int i = 1; i <= 3; ++i) {
      auto it = Item(*b, i, i, std::string("x") + std::to_string(i));
      ASSERT_EQ(b->Add_Index(it, b->GetIndSize()), 0);
    }
    a->Close(true);
    b->Close(true);
  }
  const auto bt = Fix.FileBytes("t!n.tdbi");
  const auto bp = Fix.FileBytes("t!s.tdbi");
  ASSERT_GE(bt.size(), 8u);
  ASSERT_GE(bp.size(), 8u);
  // The first four bytes of page 0 differ between the two tree kinds; the next two are the same in
  // both files.
  EXPECT_EQ(std::vector<std::uint8_t>(bt.begin(), bt.begin() + 6),
            (std::vector<std::uint8_t>{0xAF, 0x37, 0xE5, 0x00, 6, 0}));
  EXPECT_EQ(std::vector<std::uint8_t>(bp.begin(), bp.begin() + 6),
            (std::vector<std::uint8_t>{0xC9, 0x78, 0x66, 0xA6, 6, 0}));
  // The definition comes back from page 0.
  auto b = OpenFile("t!s.tdbi");
  const TTdbSortDef& d = b->GetIndexDefinition();
  EXPECT_TRUE(d.IsUnique);
  EXPECT_TRUE(d.IsVarSize);
  // The text form gives one level per column, in key order: a leading minus marks a descending
  // level and $n names column n.
  EXPECT_EQ(d.GetText(), u"-$2, $1");
  // 4 bytes of record number, 12 for the String(10) column and 5 for the nullable Integer.
  EXPECT_EQ(d.FSize, 4 + 12 + 5);
  EXPECT_EQ(b->GetItemCount(), 3);
  // Descending strings put x3 before x2 and x1, so the record numbers come out reversed.
  EXPECT_EQ(Walk(*b), (std::vector<int>{3, 2, 1}));
}

TEST_P(IndexFileTest, EqualKeysByRecordNumberAndNullLastWhenDescending) {
  auto asc = MakeFile("a.tdbi", TTdbSortDef::FromColumns("a", 6, T.Columns, {{1, false}}));
  auto desc = MakeFile("d.tdbi", TTdbSortDef::FromColumns("d", 6, T.Columns, {{2, true}}));
  struct Row {
    int RecNo;
    std::optional<int> N;
    std::optional<std::string> S;
  };
  const Row rows[] = {{5, 7, "b"}, {2, 7, "b"}, {9, std::nullopt, std::nullopt}, {4, 3, "a"},
                      {7, 7, "B"}, {1, 10, "c"}};
  for (const Row& r : rows) {
    auto i1 = Item(*asc, r.RecNo, r.N, r.S);
    auto i2 = Item(*desc, r.RecNo, r.N, r.S);
    ASSERT_EQ(asc->Add_Index(i1, asc->GetIndSize()), 0);
    ASSERT_EQ(desc->Add_Index(i2, desc->GetIndSize()), 0);
  }
  // NULL first ascending; the three 7s by record number.
  EXPECT_EQ(Walk(*asc), (std::vector<int>{9, 4, 2, 5, 7, 1}));
  // Descending strings, "b" and "B" equal under the engine collation; NULL last.
  EXPECT_EQ(Walk(*desc), (std::vector<int>{1, 2, 5, 7, 4, 9}));
  // Adding an item that is there already changes nothing.
  auto again = Item(*asc, 5, 7, "b");
  // A duplicate of key and record number gives 1, not an error, and the count stays at 6.
  EXPECT_EQ(asc->Add_Index(again, asc->GetIndSize()), 1);
  EXPECT_EQ(asc->GetItemCount(), 6);
  // Search: the first item of key 7 (record number 0 sorts before all), next, previous.
  auto key = Item(*asc, 0, 7, std::nullopt);
  ASSERT_EQ(asc->Suche_Index(key), 0);
  EXPECT_EQ(ItemRecordNo(key.data()), 2);
  // One step back from record 2 lands on key 3, which is record 4.
  ASSERT_EQ(asc->Vorheriger_Index(key), 0);
  EXPECT_EQ(ItemRecordNo(key.data()), 4);
  auto last = asc->CreateLongIndexInfo();
  ASSERT_EQ(asc->Letzter_Index(last), 0);
  EXPECT_EQ(ItemRecordNo(last.data()), 1);
  // Stepping past the last item gives 1, the same end mark that Walk stops on.
  EXPECT_EQ(asc->Naechster_Index(last), 1);
  // The position is counted from 1: the order is 9, 4, 2, 5, so record 5 is fourth.
  EXPECT_EQ(asc->CalcItemSequenceNo(Item(*asc, 5, 7, "b")), 4);
}

TEST_P(IndexFileTest, FullRootSplitsAndStaysPageOneThenEmptiesToHeightZero) {
  // Two Integer columns without null byte: key size 12, node item size 16.
  TestTable two;
  two.Add(GetDataType(ctInteger, false, 6));
  two.Add(GetDataType(ctInteger, false, 6));
  auto def = TTdbSortDef::FromColumns("k", 6, two.Columns, {{1, false}, {2, false}});
  ASSERT_EQ(def.FSize, 12);
  auto f = MakeFile("k.tdbi", def);
  auto* tree = dynamic_cast<TTdbBTree*>(f->Tree());
  ASSERT_NE(tree, nullptr);
  // With 4096-byte pages, a leaf holds 2 × 127 = 254 items, which the loop below fills exactly.
  EXPECT_EQ(tree->GetTreeOrder(), 127);
  auto add = [&](int i) {
    TTdbItemBytes item(12, 0);
    SetItemRecordNo(item.data(), i);
    std::memcpy(item.data() + 4, &i, 4);
    return f->Add_Index(item, 12);
  };
  for (int i = 1; i <= 254; ++i) ASSERT_EQ(add(i), 0);
  EXPECT_EQ(tree->GetHeight(), 1);
  EXPECT_EQ(tree->GetTreePageCount(), 1);
  // The 255th item overflows the root leaf: two leaves plus a new root make 3 pages, and the root
  // keeps page 1.
  ASSERT_EQ(add(255), 0);
  EXPECT_EQ(tree->GetHeight(), 2);
  EXPECT_EQ(tree->GetTreePageCount(), 3);
  // Page 1 is the root with the one item that moved up: the 128th.
  TTdbStoragePageSite& root = f->Storage().ReadPage(1);
  // A node stores its leftmost child at offset 0, its item count at offset 4, and then items of
  // child (4 bytes) plus item (12), so offset 10 holds the first item's record number; 127 items
  // stay on each side of 128.
  EXPECT_EQ(root.ReadInt16(4), 1);
  EXPECT_EQ(root.ReadInt32(10), 128);
  std::int64_t count = 0, wrong = 0;
  f->Check(count, wrong);
  EXPECT_EQ(count, 255);
  EXPECT_EQ(wrong, 0);
  // Deleting from the top down takes out every item and merges the leaves back until no node is
  // left.
  for (int i = 255; i >= 1; --i) {
    TTdbItemBytes item(12, 0);
    SetItemRecordNo(item.data(), i);
    std::memcpy(item.data() + 4, &i, 4);
    ASSERT_EQ(f->Loesche_Index(item), 0) << i;
  }
  EXPECT_EQ(tree->GetHeight(), 0);
  EXPECT_EQ(f->GetItemCount(), 0);
  // Every page the tree used is on the free list once it is empty.
  EXPECT_EQ(tree->CountFreePages(), tree->GetTreePageCount());
  // The emptied tree takes items again.
  ASSERT_EQ(add(1), 0);
  // One item needs one leaf again, so the count of tree pages comes back to one.
  EXPECT_EQ(tree->GetTreePageCount(), 1);
}

TEST_P(IndexFileTest, DefinitionErrors) {
  TestTable many;
  // 257 one-column levels are refused with 61.
  for (int i = 0; i < 257; ++i) many.Add(GetDataType(ctSmallInt, false, 6));
  std::vector<TTdbSortSpec> specs;
  for (int i = 1; i <= 257; ++i) specs.push_back({i, false});
  EXPECT_EQ(EngineCode([&] { TTdbSortDef::FromColumns("m", 6, many.Columns, specs); }), 61);
  TestTable wide;
  // Three String(20000) columns together give a key that is refused with 11.
  for (int i = 0; i < 3; ++i) wide.Add(GetStringType(ctString, false, 6, "", 20000));
  EXPECT_EQ(EngineCode([&] {
              TTdbSortDef::FromColumns("w", 6, wide.Columns, {{1, false}, {2, false}, {3, false}});
            }),
            11);
  auto var = TTdbSortDef::FromColumns("v", 6, T.Columns, {{2, false}});
  // A definition over a string column, marked as version 5, fails Validate with 117.
  var.Version = 5;
  EXPECT_EQ(EngineCode([&] { var.Validate(); }), 117);
  // A missing file is 37, a file with a damaged header 28; both mark the index lost.
  TTdbIndexFile missing(nullptr, Fix.Client("none.tdbi"), 6);
  EXPECT_EQ(EngineCode([&] { missing.Open(false, false); }), 37);
  EXPECT_TRUE(missing.IsLost());
  {
    auto f = MakeFile("x.tdbi", TTdbSortDef::FromColumns("x", 6, T.Columns, {{1, false}}));
    f->Storage().ReadPage(0).WriteInt32(6, 12345);  // page size
    f->Close(true);
  }
  TTdbIndexFile damaged(nullptr, Fix.Client("x.tdbi"), 6);
  // The changed page-size field at offset 6 makes the header unreadable: code 28, and the index is
  // lost.
  EXPECT_EQ(EngineCode([&] { damaged.Open(false, false); }), 28);
  EXPECT_TRUE(damaged.IsLost());
}

TEST_P(IndexFileTest, DamagedTreeGivesReadErrorThroughTheHook) {
  // With 256-byte pages, 100 items need more than one level, so page 1 is an inner node with a
  // leftmost child at offset 0.
  auto f = MakeFile("d.tdbi", TTdbSortDef::FromColumns("d", 6, T.Columns, {{1, false}}), 256);
  for (int i = 1; i <= 100; ++i) {
    auto it = Item(*f, i, i, std::nullopt);
    ASSERT_EQ(f->Add_Index(it, f->GetIndSize()), 0);
  }
  // Point the root's leftmost child past the tree.
  f->Storage().ReadPage(1).WriteInt32(0, 999);
  auto item = f->CreateLongIndexInfo();
  // The read error returns -91 and also goes through the hook exactly once.
  EXPECT_EQ(f->Erster_Index(item), -91);
  ASSERT_EQ(Reported.size(), 1u);
  EXPECT_NE(Reported[0].find("Error while reading from index"), std::string::npos);
  std::int64_t count = 0, wrong = 0;
  // Check does not return a count for damage; it throws with code 5.
  EXPECT_EQ(EngineCode([&] { f->Check(count, wrong); }), 5);
  // A node that names itself as its child is met twice by the check.
  f->Storage().ReadPage(1).WriteInt32(0, 1);
  EXPECT_EQ(EngineCode([&] { f->Check(count, wrong); }), 5);
}

TEST_P(IndexFileTest, EncryptedAtLevelSixAndReadBack) {
  auto enc = std::make_shared<TTdbFastEncryption>(0x12345678u);
  auto def = TTdbSortDef::FromColumns("e", 6, T.Columns, {{2, false}});
  {
    auto f = MakeFile("e.tdbi", def, 4096, enc);
    for (int i = 1; i <= 500; ++i) {
      // Only the string column is keyed; the 500 items share 37 distinct names, and duplicates are
      // ordered by record number.
      auto it = Item(*f, i, std::nullopt, "name" + std::to_string(i % 37));
      ASSERT_EQ(f->Add_Index(it, f->GetIndSize()), 0);
    }
    f->Close(true);
  }
  const auto bytes = Fix.FileBytes("e.tdbi");
  // 500 items need more than page 0 and one 4096-byte page.
  ASSERT_GE(bytes.size(), 8192u);
  // Page 0 does not begin with the bytes of the plain string-keyed file above, and no name text
  // appears, so every page is stored in encrypted form.
  EXPECT_NE(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 4),
            (std::vector<std::uint8_t>{0xC9, 0x78, 0x66, 0xA6}));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find("name1"), std::string::npos);
  auto f = OpenFile("e.tdbi", enc);
  EXPECT_EQ(f->GetItemCount(), 500);
  std::int64_t count = 0, wrong = 0;
  f->Check(count, wrong);
  EXPECT_EQ(count, 500);
  EXPECT_EQ(wrong, 0);
  // Without the key the file does not read.
  f->Close(false);
  TTdbIndexFile plain(nullptr, Fix.Client("e.tdbi"), 6);
  // Read without the encryption, page 0 looks like a damaged header: 28, as in DefinitionErrors.
  EXPECT_EQ(EngineCode([&] { plain.Open(false, false, &T.Columns); }), 28);
}

TEST_P(IndexFileTest, TextFormAndCalculatedDefinition) {
  auto d = TTdbSortDef::FromColumns("t", 6, T.Columns, {{2, true}, {1, false}});
  // Column 1 is named Zahl and column 2 Name; the text form uses ${name} when it is given names.
  const std::vector<std::u16string> names{u"Zahl", u"Name"};
  EXPECT_EQ(d.GetText(&names), u"-${Name}, ${Zahl}");
  // Maps a name to its column number from 1, and gives 0 for an unknown name.
  auto lookup = [&](const std::u16string& n) {
    for (std::size_t i = 0; i < names.size(); ++i)
      if (names[i] == n) return static_cast<int>(i + 1);
    return 0;
  };
  auto specs = TTdbSortDef::ParseText(u"-${Name}, $1", lookup);
  ASSERT_EQ(specs.size(), 2u);
  EXPECT_EQ(specs[0].ColumnNo, 2);
  EXPECT_TRUE(specs[0].Descending);
  EXPECT_EQ(specs[1].ColumnNo, 1);
  EXPECT_FALSE(specs[1].Descending);
  // Column numbers of any number of digits.
  struct Spec {
    const char16_t* Text;
    std::vector<std::pair<int, bool>> Levels;
  } specs2[] = {{u"$12", {{12, false}}},
                {u"-$12, $3", {{12, true}, {3, false}}},
                {u"$3,$123", {{3, false}, {123, false}}},
                {u"-$10", {{10, true}}}};
  for (const Spec& sp : specs2) {
    SCOPED_TRACE(WideToUtf8(sp.Text));
    const auto parsed = TTdbSortDef::ParseText(sp.Text, lookup);
    ASSERT_EQ(parsed.size(), sp.Levels.size());
    for (std::size_t i = 0; i < parsed.size(); ++i) {
      EXPECT_EQ(parsed[i].ColumnNo, sp.Levels[i].first);
      EXPECT_EQ(parsed[i].Descending, sp.Levels[i].second);
    }
  }
  // An empty level and a name the lookup does not know are both refused with 28.
  EXPECT_EQ(EngineCode([&] { TTdbSortDef::ParseText(u"$1,, $2", lookup); }), 28);
  EXPECT_EQ(EngineCode([&] { TTdbSortDef::ParseText(u"${Nope}", lookup); }), 28);

  auto calc = TTdbSortDef::Calculated("c", 6, u"@Zahl * 2", ctInteger, 5);
  // The stored text puts parentheses around the expression.
  EXPECT_EQ(calc.GetText(), u"(@Zahl * 2)");
  // 4 bytes of record number plus the 5 given as the result size.
  EXPECT_EQ(calc.FSize, 9);
  {
    auto f = MakeFile("c.tdbi", calc);
    f->Close(true);
  }
  auto f = OpenFile("c.tdbi");
  // The reopened file knows from page 0 alone that the index is calculated, along with its source
  // and item size.
  EXPECT_TRUE(f->GetCalculated());
  EXPECT_EQ(f->GetIndexDefinition().Expression.Source, u"@Zahl * 2");
  EXPECT_EQ(f->GetIndSize(), 9);
}

TEST_P(IndexFileTest, PageSizeForCapacity) {
  TTdbIndexFile f(nullptr, Fix.Client("p.tdbi"), 6);
  f.SetIndexDefinition(TTdbSortDef::FromColumns("p", 6, T.Columns, {{1, false}}));
  // For a small integer item, 4096 is returned both for a modest count and for the largest int.
  EXPECT_EQ(f.CalcPageSizeForCapacity(1000), 4096);
  EXPECT_EQ(f.CalcPageSizeForCapacity(2147483647), 4096);
  TestTable big;
  big.Add(GetStringType(ctString, false, 5, "", 5000));
  TTdbIndexFile g(nullptr, Fix.Client("q.tdbi"), 5);
  g.SetIndexDefinition(TTdbSortDef::FromColumns("q", 5, big.Columns, {{1, false}}));
  // 8192 holds the item plus 8 bytes, but a B-tree node needs two items (order 1).
  EXPECT_EQ(g.CalcPageSizeForCapacity(1000), 16384);
}

// Runs every IndexFileTest test on both the operating-system file system and the container, named
// Os and Container.
INSTANTIATE_TEST_SUITE_P(FileSystems, IndexFileTest, AllFileSystems(),
                         [](const ::testing::TestParamInfo<FsKind>& i) { return FsName(i.param); });

}  // namespace
}  // namespace tdb::test
