// What index files make of failures: a file system that fails (locked against
// input/output errors, reported through the error hook), a damaged B-tree free list
// (never hands out a page in use), and damage met by the B-tree's searches and
// inserts (the operation's own text in the message).
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/storage/index/btree.h"
#include "engine/storage/index/index_errors.h"
#include "engine/storage/index/index_file.h"
#include "engine/storage/pages/page_site.h"
#include "index_fixture.h"

namespace tdb::test {
namespace {

// Passes everything to another file system; reads, writes or opens can be made to
// fail with a Windows error code of choice.
class FaultyFileSystem : public TdwFileSystem {
 public:
  explicit FaultyFileSystem(TdwFileSystem& inner) : FInner(inner) {}
  int FailReadsWith = 0, FailWritesWith = 0, FailOpensWith = 0;

  char GetDelimiter() const override { return FInner.GetDelimiter(); }
  int GetPageSize() const override { return FInner.GetPageSize(); }
  void SetPageSize(int size) override { FInner.SetPageSize(size); }
  void SetLastError(int code) override { FLastError = code; }
  bool SupportsExclusiveFiles() const override { return FInner.SupportsExclusiveFiles(); }
  int GetLastError() override { return FLastError != 0 ? FLastError : FInner.GetLastError(); }
  int CreateFile(const std::string& p) override { return FInner.CreateFile(p); }
  int OpenFile(const std::string& p, std::uint32_t mode) override {
    if (FailOpensWith != 0) return Fail(FailOpensWith);
    FLastError = 0;
    return FInner.OpenFile(p, mode);
  }
  std::int64_t FileRead(int h, void* d, std::int64_t n, std::int64_t pos) override {
    if (FailReadsWith != 0) return Fail(FailReadsWith);
    return FInner.FileRead(h, d, n, pos);
  }
  std::int64_t FileWrite(int h, const void* d, std::int64_t n, std::int64_t pos) override {
    if (FailWritesWith != 0) return Fail(FailWritesWith);
    return FInner.FileWrite(h, d, n, pos);
  }
  std::int64_t GetFileSize(int h) override { return FInner.GetFileSize(h); }
  void SetFileSize(int h, std::int64_t size) override { FInner.SetFileSize(h, size); }
  bool EndOfFile(int h, std::int64_t pos) override { return FInner.EndOfFile(h, pos); }
  void CloseFile(int h) override { FInner.CloseFile(h); }
  int LockFile(int h, std::int64_t a, std::int64_t b, bool w) override {
    return FInner.LockFile(h, a, b, w);
  }
  int UnlockFile(int h, std::int64_t a, std::int64_t b, bool w) override {
    return FInner.UnlockFile(h, a, b, w);
  }
  bool CreateDir(const std::string& p) override { return FInner.CreateDir(p); }
  bool RemoveDir(const std::string& p) override { return FInner.RemoveDir(p); }
  bool FindFirstFile(const std::string& p, std::int32_t a, TdwFindFileRec& r) override {
    return FInner.FindFirstFile(p, a, r);
  }
  bool FindNextFile(TdwFindFileRec& r) override { return FInner.FindNextFile(r); }
  void FindFileClose(TdwFindFileRec& r) override { FInner.FindFileClose(r); }
  bool DeleteFile(const std::string& p) override { return FInner.DeleteFile(p); }
  bool RenameFile(const std::string& a, const std::string& b) override {
    return FInner.RenameFile(a, b);
  }
  std::string ExpandFileName(const std::string& p) override { return FInner.ExpandFileName(p); }

 private:
  int Fail(int code) {
    FLastError = code;
    return -1;
  }
  TdwFileSystem& FInner;
  int FLastError = 0;
};

struct IndexFailures : ::testing::TestWithParam<FsKind> {
  IndexFixture Fix{GetParam()};
  FaultyFileSystem Faulty{Fix.Fs};
  TestTable T;
  std::vector<std::string> Reported;

  IndexFailures() { T.Add(GetDataType(ctInteger, true, 6)); }

  std::unique_ptr<TTdbIndexFile> NewFile(const std::string& name, TdwFileSystem* fs = nullptr) {
    auto storage = std::make_unique<TTdbClientStorage>(Fix.Pm, nullptr, kSession,
                                                       fs != nullptr ? *fs : Fix.Fs);
    storage->SetName(name);
    auto f = std::make_unique<TTdbIndexFile>(
        [this](const ETdbEngine& e) { Reported.push_back(e.what()); }, std::move(storage), 6);
    f->SetIndexDefinition(TTdbSortDef::FromColumns("i", 6, T.Columns, {{1, false}}));
    return f;
  }
  TTdbItemBytes Item(const TTdbIndexFile& f, int recNo, int value) {
    TTdbItemBytes item = f.CreateLongIndexInfo();
    auto rec = T.NewRecord();
    T.Columns[0]->DataType->SetInteger(rec.data(), value);
    f.GetIndexDefinition().BuildItem(recNo, rec.data(), item.data());
    return item;
  }
  int Add(TTdbIndexFile& f, int value) {
    auto item = Item(f, value, value);
    return f.Add_Index(item, f.GetIndSize());
  }
  std::int64_t CheckedCount(TTdbIndexFile& f) {
    std::int64_t count = 0, wrong = 0;
    f.Check(count, wrong);
    EXPECT_EQ(wrong, 0);
    return count;
  }
  bool LastReportHas(const std::string& text) const {
    return !Reported.empty() && Reported.back().find(text) != std::string::npos;
  }
};

TEST_P(IndexFailures, LockedIsToldApartFromInputOutputFailures) {
  {
    auto f = NewFile("x.tdbi", &Faulty);
    f->NewStorage(6, 4096);
    for (int i = 1; i <= 5000; ++i) ASSERT_EQ(Add(*f, i), 0);
    f->Close(true);
  }
  struct Case {
    int OsError;
    bool Writing;
    int Result;
    const char* Text;
  } cases[] = {
      {33, false, -110, "Locking error"},  // lock violation while reading
      {32, true, -110, "Locking error"},   // sharing violation while inserting
      {30, false, -91, "Error while reading from index"},
      {23, true, -90, "Error while writing to index"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("OS error " + std::to_string(c.OsError));
    auto f = NewFile("x.tdbi", &Faulty);
    f->Open(false, false, &T.Columns);
    f->Update();  // nothing cached: the next operations read
    Faulty.FailReadsWith = c.OsError;
    // Pages of several tiles: one of them is not read yet.
    TTdbItemBytes item;
    int r = 0;
    for (int v = 4990; v > 0 && (r == 0 || r == 1); v -= 500) {
      item = Item(*f, c.Writing ? v + 10000 : v, v);
      r = c.Writing ? f->Add_Index(item, f->GetIndSize()) : f->Suche_Index(item);
    }
    Faulty.FailReadsWith = 0;
    EXPECT_EQ(r, c.Result);
    ASSERT_TRUE(LastReportHas(c.Text)) << (Reported.empty() ? "" : Reported.back());
    EXPECT_TRUE(LastReportHas("x.tdbi"));
    // The file is unharmed: the same operation works once the file system does.
    EXPECT_EQ(c.Writing ? f->Add_Index(item, f->GetIndSize()) : f->Suche_Index(item), 0);
    f->Close(false);
  }
  // Opening a file that another holds is "locked" and leaves the index usable later;
  // another open failure marks it lost.
  Faulty.FailOpensWith = 32;
  auto locked = NewFile("x.tdbi", &Faulty);
  EXPECT_EQ(EngineCode([&] { locked->Open(false, true, &T.Columns); }), 110);
  EXPECT_FALSE(locked->IsLost());
  Faulty.FailOpensWith = 5;
  auto denied = NewFile("x.tdbi", &Faulty);
  EXPECT_EQ(EngineCode([&] { denied->Open(false, true, &T.Columns); }), 28);
  EXPECT_TRUE(denied->IsLost());
  Faulty.FailOpensWith = 0;
}

// A B-tree on small pages with free pages: 600 items in, 400 out.
struct FreeListTree {
  std::unique_ptr<TTdbIndexFile> File;
  TTdbBTree* Tree = nullptr;
  std::vector<int> Present;
};

FreeListTree MakeTreeWithFreePages(IndexFailures& t) {
  FreeListTree r;
  r.File = t.NewFile("f.tdbi");
  r.File->NewStorage(6, 256);
  r.Tree = dynamic_cast<TTdbBTree*>(r.File->Tree());
  for (int i = 1; i <= 600; ++i) EXPECT_EQ(t.Add(*r.File, i), 0);
  for (int i = 1; i <= 600; ++i) {
    if (i % 3 == 0) {
      r.Present.push_back(i);
      continue;
    }
    auto item = t.Item(*r.File, i, i);
    EXPECT_EQ(r.File->Loesche_Index(item), 0);
  }
  EXPECT_GE(r.Tree->CountFreePages(), 3);
  return r;
}

// Writes the free-list head into the header and lets the tree read it again.
void SetFreeHead(TTdbIndexFile& f, std::int32_t page) {
  f.Storage().ReadPage(0).WriteInt32(kTreeHeaderOffset + 18, page);
  f.Flush();
  f.Update();
}

// Inserts new items until one fails; its result (0 when none failed) and the items
// that went in.
struct AddResult {
  int Result = 0;
  std::int64_t Added = 0;
};
AddResult AddUntilFailure(IndexFailures& t, TTdbIndexFile& f) {
  AddResult a;
  for (int i = 1001; i <= 3000; ++i) {
    a.Result = t.Add(f, i);
    if (a.Result != 0) break;
    ++a.Added;
  }
  return a;
}

TEST_P(IndexFailures, DamagedFreeListNeverHandsOutAPageInUse) {
  {
    // A cycle: the second free page links back to the first.
    FreeListTree r = MakeTreeWithFreePages(*this);
    const std::int32_t head = r.Tree->GetFreeHead();
    const std::int32_t second = -r.File->Storage().ReadPage(head).ReadInt32(0);
    ASSERT_GT(second, 0);
    r.File->Storage().ReadPage(second).WriteInt32(0, -head);
    r.File->Flush();
    const AddResult a = AddUntilFailure(*this, *r.File);
    EXPECT_EQ(a.Result, -90);
    EXPECT_TRUE(LastReportHas("free list has a cycle")) << Reported.back();
    EXPECT_EQ(CheckedCount(*r.File), static_cast<std::int64_t>(r.Present.size()) + a.Added);
  }
  {
    // The head is a leaf in use (its first field 0 like the last free page's).
    FreeListTree r = MakeTreeWithFreePages(*this);
    std::int32_t leaf = 1;
    for (int d = 1; d < r.Tree->GetHeight(); ++d) leaf = r.File->Storage().ReadPage(leaf).ReadInt32(0);
    SetFreeHead(*r.File, leaf);
    const AddResult a = AddUntilFailure(*this, *r.File);
    EXPECT_EQ(a.Result, -90);
    EXPECT_TRUE(LastReportHas("a leaf in use")) << Reported.back();
    EXPECT_EQ(CheckedCount(*r.File), static_cast<std::int64_t>(r.Present.size()) + a.Added);
    for (int v : r.Present) {
      auto item = Item(*r.File, v, v);
      ASSERT_EQ(r.File->Suche_Index(item), 0);
      ASSERT_EQ(ItemRecordNo(item.data()), v);
    }
  }
  {
    // An inner node on the list (a positive first field) is refused as well.
    FreeListTree r = MakeTreeWithFreePages(*this);
    ASSERT_GE(r.Tree->GetHeight(), 2);
    SetFreeHead(*r.File, 1);
    const AddResult a = AddUntilFailure(*this, *r.File);
    EXPECT_EQ(a.Result, -90);
    EXPECT_EQ(CheckedCount(*r.File), static_cast<std::int64_t>(r.Present.size()) + a.Added);
  }
  {
    // A free page that kept an old item count (as other writers leave it) is free
    // all the same: the tree takes it and stays whole.
    FreeListTree r = MakeTreeWithFreePages(*this);
    std::int32_t last = r.Tree->GetFreeHead();
    for (std::int32_t next; (next = -r.File->Storage().ReadPage(last).ReadInt32(0)) != 0;) last = next;
    r.File->Storage().ReadPage(last).WriteInt16(4, 5);
    r.File->Flush();
    EXPECT_EQ(AddUntilFailure(*this, *r.File).Result, 0);
    EXPECT_EQ(CheckedCount(*r.File), static_cast<std::int64_t>(r.Present.size()) + 2000);
  }
}

TEST_P(IndexFailures, BTreeDamageNamesTheOperation) {
  auto f = NewFile("d.tdbi");
  f->NewStorage(6, 256);
  auto* tree = dynamic_cast<TTdbBTree*>(f->Tree());
  const int capacity = 2 * tree->GetTreeOrder();
  // A full root leaf whose free list names the root itself: the root split fails.
  for (int i = 1; i <= capacity; ++i) ASSERT_EQ(Add(*f, i), 0);
  ASSERT_EQ(tree->GetHeight(), 1);
  SetFreeHead(*f, 1);
  EXPECT_EQ(Add(*f, capacity + 1), -90);
  EXPECT_TRUE(LastReportHas("BTree error while inserting item in root page")) << Reported.back();
  SetFreeHead(*f, 0);
  for (int i = capacity + 1; i <= 100; ++i) ASSERT_EQ(Add(*f, i), 0);
  ASSERT_EQ(tree->GetHeight(), 2);
  f->Flush();
  TTdbStoragePageSite& root = f->Storage().ReadPage(1);
  const std::int32_t leftmost = root.ReadInt32(0);
  const std::int32_t second = root.ReadInt32(6);  // right child of the root's first item
  // Steps that leave a leaf meet the damaged links.
  auto item = f->CreateLongIndexInfo();
  ASSERT_EQ(f->Erster_Index(item), 0);
  root.WriteInt32(6, 999);
  int r = 0;
  for (int steps = 0; r == 0 && steps < 300; ++steps) r = f->Naechster_Index(item);
  EXPECT_EQ(r, -91);
  EXPECT_TRUE(LastReportHas("FindNext")) << Reported.back();
  root.WriteInt32(6, second);
  ASSERT_EQ(f->Letzter_Index(item), 0);
  root.WriteInt32(0, 999);
  r = 0;
  for (int steps = 0; r == 0 && steps < 300; ++steps) r = f->Vorheriger_Index(item);
  EXPECT_EQ(r, -91);
  EXPECT_TRUE(LastReportHas("FindPrev")) << Reported.back();
  // Searches from the root meet it at once.
  EXPECT_EQ(f->Erster_Index(item), -91);
  EXPECT_TRUE(LastReportHas("FindFirst")) << Reported.back();
  EXPECT_EQ(Add(*f, -5), -90);
  EXPECT_TRUE(LastReportHas("BTree error while searching start node for insertion"))
      << Reported.back();
  root.WriteInt32(0, leftmost);
  EXPECT_EQ(CheckedCount(*f), 100);
}

INSTANTIATE_TEST_SUITE_P(FileSystems, IndexFailures, AllFileSystems(),
                         [](const ::testing::TestParamInfo<FsKind>& i) { return FsName(i.param); });

}  // namespace
}  // namespace tdb::test
