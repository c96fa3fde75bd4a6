// Files and directories through the file-system interface: error codes, searches,
// renames, handles, sizes, clients sharing one container, compress and export.
#include <gtest/gtest.h>

#include <random>

#include "engine/storage/container/compound_file_intf.h"
#include "engine/storage/errors/exceptions.h"
#include "tests/engine/storage/container/container_test_util.h"
#include "tests/support/temp_dir.h"

namespace tdb {
namespace {

// Fixture for every test here: a fresh temporary directory and a new container db.tdbd in it,
// created and opened before each test. dir is declared before cf because members are built in
// declaration order, so dir.File runs on a constructed TempDir and cf is destroyed before the
// directory.
class ContainerFiles : public ::testing::Test {
 protected:
  // NewFile writes the empty container to disk. Open must follow before any file operation,
  // because operations on a closed container throw, as ClosedAndReadOnlyContainersRefuse shows.
  void SetUp() override {
    cf.NewFile();
    cf.Open();
  }
  // Some tests close the container themselves before PerformCheck, so the fixture closes it only
  // while it is still open.
  void TearDown() override {
    if (cf.IsOpen()) cf.Close();
  }
  toto::test::TempDir dir;
  TdwCompoundFileIntf cf{dir.File("db.tdbd")};
};

TEST_F(ContainerFiles, ErrorCodesOfFailingOperations) {
  test::PutFile(cf, "a.tdbt", "a");
  ASSERT_TRUE(cf.CreateDir("sub"));
  // a.tdbt stays open for the whole case table, so creating, deleting and renaming it fail.
  // Handles are 32 or more, and open + 1 is a handle that was never handed out.
  const int open = cf.OpenFile("a.tdbt", 0x42);
  ASSERT_GE(open, 32);
  // Each case runs one operation that must fail and gives the error code that GetLastError must
  // then report.
  struct Case {
    const char* what;
    std::function<bool()> op;
    int code;
  } cases[] = {
      {"open missing", [&] { return cf.OpenFile("nope", 0) >= 0; }, 2},
      {"open a directory", [&] { return cf.OpenFile("sub", 0) >= 0; }, 2},
      {"create in missing dir", [&] { return cf.CreateFile("x\\y") >= 0; }, 3},
      {"create an open file", [&] { return cf.CreateFile("A.TDBT") >= 0; }, 32},
      {"delete missing", [&] { return cf.DeleteFile("nope"); }, 2},
      {"delete open", [&] { return cf.DeleteFile("a.tdbt"); }, 32},
      {"create dir twice", [&] { return cf.CreateDir("SUB"); }, 183},
      {"create dir in missing", [&] { return cf.CreateDir("x\\y"); }, 3},
      {"remove root", [&] { return cf.RemoveDir("\\"); }, 2},
      {"remove missing dir", [&] { return cf.RemoveDir("nope"); }, 2},
      {"rename open", [&] { return cf.RenameFile("a.tdbt", "b.tdbt"); }, 32},
      {"rename missing", [&] { return cf.RenameFile("nope", "b"); }, 2},
      {"read bad handle", [&] { char c; return cf.FileRead(31, &c, 1, 0) >= 0; }, 6},
      {"size of bad handle", [&] { return cf.GetFileSize(open + 1) >= 0; }, 6},
      {"find in missing dir", [&] { TdwFindFileRec r; return cf.FindFirstFile("x\\*", 0, r); }, 3},
  };
  // GetLastError is read twice in a row and the second read must give 0, so reading the code
  // clears it; any check placed between the two reads would see 0.
  for (const Case& c : cases) {
    EXPECT_FALSE(c.op()) << c.what;
    EXPECT_EQ(cf.GetLastError(), c.code) << c.what;
    EXPECT_EQ(cf.GetLastError(), 0) << c.what << ": the code is returned once";
  }
  // Once the handle is closed, the same rename succeeds. Reading the file back as "B.TDBT" shows
  // that names match without regard to case, which the "A.TDBT" and "SUB" cases above also rely
  // on.
  cf.CloseFile(open);
  EXPECT_TRUE(cf.RenameFile("a.tdbt", "b.tdbt"));
  EXPECT_EQ(test::GetFile(cf, "B.TDBT"), "a");
}

TEST_F(ContainerFiles, DirectoriesSearchesAndRemoval) {
  ASSERT_TRUE(cf.CreateDir("d1"));
  ASSERT_TRUE(cf.CreateDir("d1\\d2\\"));
  test::PutFile(cf, "d1\\d2\\f1", "one");
  test::PutFile(cf, "\\d1\\f2", "two!");
  TdwFindFileRec rec;
  std::vector<std::string> names;
  // The search lists only the entries directly in d1, so f1 inside d2 is missing. Each entry
  // becomes "name/" for a directory or "name:size" for a file, and FindFileClose is called once
  // the loop ends.
  for (bool ok = cf.FindFirstFile("d1\\*.*", faAnyFile, rec); ok; ok = cf.FindNextFile(rec))
    names.push_back(rec.Name + (rec.Attr & faDirectory ? "/" : ":" + std::to_string(rec.Size)));
  cf.FindFileClose(rec);
  // d2 comes before f2, and the 4 is the length of "two!".
  EXPECT_EQ(names, (std::vector<std::string>{"d2/", "f2:4"}));
  EXPECT_TRUE(cf.FileExists("D1\\D2\\F1"));
  EXPECT_FALSE(cf.FileExists("d1\\d2"));
  EXPECT_TRUE(cf.DirectoryExists("d1\\d2"));
  EXPECT_TRUE(cf.DirectoryExists("\\"));
  // A doubled backslash raises an exception instead of returning an error code.
  EXPECT_THROW(cf.OpenFile("d1\\\\f2", 0), EInOutError) << "not a canonical directory";
  EXPECT_FALSE(cf.RemoveDir("d1\\d2")) << "not empty";
  EXPECT_TRUE(cf.DeleteFile("d1\\d2\\f1"));
  EXPECT_TRUE(cf.RemoveDir("d1\\d2"));
  EXPECT_FALSE(cf.DirectoryExists("d1\\d2"));
  EXPECT_EQ(cf.ExpandFileName("x"), "\\x");
  // A rename into another directory returns false; RenameFile only renames within one directory.
  EXPECT_FALSE(cf.RenameFile("d1\\f2", "f2")) << "another directory";
  cf.Close();
  // The check runs on the closed container. A null callback is accepted, and 0 is expected as the
  // result.
  EXPECT_EQ(cf.PerformCheck(nullptr), 0);
}

TEST_F(ContainerFiles, RandomWritesAndSizesMatchAModel) {
  // Random writes, truncations and extensions of three files against strings.
  const unsigned seed = 20240601;
  // The seed goes into every failure message, so the same mt19937 sequence can be replayed.
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  std::vector<std::string> model(3);
  std::vector<int> handles;
  // All three handles stay open for the 300 steps. Index i picks both the file and its model
  // string.
  for (int i = 0; i < 3; ++i) handles.push_back(cf.CreateFile("f" + std::to_string(i)));
  for (int step = 0; step < 300; ++step) {
    const int i = int(rng() % 3);
    std::string& m = model[i];
    const int op = int(rng() % 10);
    // op runs from 0 to 9, so seven in ten steps write and the rest change the size.
    if (op < 7) {
      // pos runs from 0 to the current size inclusive. A write can start at the end and append,
      // but never starts past it; InvalidFilePosition shows that such a write throws.
      const std::size_t pos = m.empty() ? 0 : rng() % (m.size() + 1);
      // A write has up to 20000 bytes of a single letter, so one write can span three 8192-byte
      // tiles.
      std::string data(1 + rng() % 20000, char('a' + rng() % 26));
      ASSERT_EQ(cf.FileWrite(handles[i], data.data(), std::int64_t(data.size()), std::int64_t(pos)),
                std::int64_t(data.size()));
      // Example: with m at 10 bytes, a 5-byte write at 8 grows m to 13, then bytes 8 to 12 are
      // overwritten.
      if (pos + data.size() > m.size()) m.resize(pos + data.size());
      m.replace(pos, data.size(), data);
    } else {
      // The new size is between 0 and 39999, so a step can shrink, extend or keep the file.
      const std::size_t size = rng() % 40000;
      cf.SetFileSize(handles[i], std::int64_t(size));
      // Bytes beyond the old end are not defined by the format; the model takes
      // what the file holds there.
      const std::size_t old = m.size();
      m.resize(size);
      // Only an extension needs the file's own bytes. Example: growing from 100 to 300 reads 200
      // bytes at offset 100 into the model.
      if (size > old) {
        std::string tail(size - old, '\0');
        cf.FileRead(handles[i], tail.data(), std::int64_t(tail.size()), std::int64_t(old));
        m.replace(old, tail.size(), tail);
      }
    }
    // The size is compared after every step, so the first step that goes wrong is the one
    // reported.
    ASSERT_EQ(cf.GetFileSize(handles[i]), std::int64_t(m.size())) << "step " << step;
  }
  // The handles are closed first; GetFile then opens a handle of its own to read each file.
  for (int h : handles) cf.CloseFile(h);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(test::GetFile(cf, "f" + std::to_string(i)), model[i]);
  cf.Close();
  // The callback gets a file and a message for each problem found, and each one becomes a test
  // failure.
  EXPECT_EQ(cf.PerformCheck([](const std::string& f, const std::string& m) {
    ADD_FAILURE() << f << ": " << m;
  }), 0);
  // Reading again after reopening shows the contents were written to disk and were not held only
  // in memory.
  cf.Open();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(test::GetFile(cf, "f" + std::to_string(i)), model[i]);
}

TEST_F(ContainerFiles, TwoClientsShareOneContainer) {
  TdwCompoundFileIntf other(dir.File("db.tdbd"));
  other.Open();
  test::PutFile(cf, "shared", "data");
  EXPECT_EQ(test::GetFile(other, "shared"), "data");
  // Because other holds the file open, cf's delete fails with 32, the same code a sharing
  // violation gives in the process tests.
  const int h = other.OpenFile("shared", 0x42);
  EXPECT_FALSE(cf.DeleteFile("shared")) << "open through the other client";
  EXPECT_EQ(cf.GetLastError(), 32);
  // A logical read lock of one client keeps the other from writing.
  ASSERT_TRUE(other.BeginRead());
  // BeginWrite returns false at once while the other client holds a read lock, and CreateFile then
  // gives -1 with code 32.
  EXPECT_FALSE(cf.BeginWrite());
  EXPECT_EQ(cf.CreateFile("blocked"), -1);
  EXPECT_EQ(cf.GetLastError(), 32);
  other.EndRead();
  // EndRead without a BeginRead still in force throws, and so does EndWrite without BeginWrite.
  EXPECT_THROW(other.EndRead(), EdwCompoundFileError);
  EXPECT_THROW(other.EndWrite(), EdwCompoundFileError);
  other.Close();  // closes its handle as well
  // Once other has closed along with its handle, nothing blocks the delete any more.
  EXPECT_TRUE(cf.DeleteFile("shared"));
  (void)h;
  // Without shared access a second client has its own implementation and file
  // locks: it waits for the write lock of the first.
  TdwCompoundFileIntf own(dir.File("db.tdbd"));
  own.SetSharedAccess(false);
  own.Open();
  EXPECT_THROW(own.SetSharedAccess(true), EInOutError);
  ASSERT_TRUE(cf.BeginWrite());
  // The separate client cannot read while cf holds the write lock.
  EXPECT_FALSE(own.BeginRead());
  cf.EndWrite();
  own.Close();
}

// A closed container throws EInOutError, and the message names the container's path.
TEST_F(ContainerFiles, ClosedAndReadOnlyContainersRefuse) {
  test::PutFile(cf, "f", "x");
  cf.Close();
  try {
    cf.CreateFile("g");
    ADD_FAILURE();
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Message(), "Compound file \"" + dir.File("db.tdbd") + "\" not open.");
  }
  // With SetReadOnly set before Open, reads work and any change throws with a message of its own.
  cf.SetReadOnly(true);
  cf.Open();
  EXPECT_EQ(test::GetFile(cf, "f"), "x");
  try {
    cf.DeleteFile("f");
    ADD_FAILURE();
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Message(), "Compound file \"" + dir.File("db.tdbd") + "\" not open for writing.");
  }
}

TEST_F(ContainerFiles, CompressDropsFreeTiles) {
  // "a" takes five full tiles, and deleting it puts all five on the free list.
  test::PutFile(cf, "a", std::string(5 * 8192, 'a'));
  ASSERT_TRUE(cf.CreateDir("d"));
  test::PutFile(cf, "d\\b", "bee");
  test::PutFile(cf, "c", "c");
  ASSERT_TRUE(cf.DeleteFile("a"));
  EXPECT_EQ(cf.FreePagesCount(), 5);
  const int h = cf.OpenFile("c", 0);
  // Compress throws while any file in the container is open.
  EXPECT_THROW(cf.Compress(), EdwCompoundFileError);
  cf.CloseFile(h);
  // Afterwards the container is still open with no free tiles and unchanged contents. Its length
  // is exactly PageCount tiles of 8192 bytes, and a file db.bak.tdbd that IsCompoundFile accepts
  // is expected next to it.
  cf.Compress();
  EXPECT_TRUE(cf.IsOpen());
  EXPECT_EQ(cf.FreePagesCount(), 0);
  EXPECT_EQ(test::GetFile(cf, "d\\b"), "bee");
  EXPECT_EQ(test::GetFile(cf, "c"), "c");
  EXPECT_EQ(test::ReadBytes(dir.File("db.tdbd")).size(), std::size_t(cf.PageCount()) * 8192);
  EXPECT_TRUE(TdwCompoundFileIntf::IsCompoundFile(dir.File("db.bak.tdbd")));
}

TEST_F(ContainerFiles, ExportFilesAndErrors) {
  test::PutFile(cf, "one.txt", std::string(10000, '1'));
  test::PutFile(cf, "two.txt", "2");
  ASSERT_TRUE(cf.CreateDir("sub"));
  test::PutFile(cf, "sub\\three.txt", "3");
  // One container file is copied to a host file. Its 10000 bytes span two tiles.
  cf.ExportFile("one.txt", dir.File("one.out"));
  EXPECT_EQ(test::ReadBytes(dir.File("one.out")).size(), 10000u);
  // "\\*" with true also writes the subdirectory sub as a host directory, so sub/three.txt
  // appears.
  cf.ExportFiles("\\*", dir.Path(), true);
  EXPECT_EQ(test::ReadBytes(dir.File("two.txt")), std::vector<std::uint8_t>{'2'});
  EXPECT_EQ(test::ReadBytes(dir.File("sub/three.txt")), std::vector<std::uint8_t>{'3'});
  // Each case must throw EInOutError with exactly this message. Reaching ADD_FAILURE means it did
  // not throw.
  struct Case {
    std::function<void()> op;
    std::string message;
  } cases[] = {
      {[&] { cf.ExportFile("nope", dir.File("x")); }, "File nope not found."},
      {[&] { cf.ExportFile("two.txt", dir.File("no/dir/x")); },
       "Cannot create file " + dir.File("no/dir/x") + "."},
      {[&] { cf.ExportFiles("missing\\*", dir.Path(), false); }, "Directory \"missing\" not found."},
  };
  for (const Case& c : cases) {
    try {
      c.op();
      ADD_FAILURE() << c.message;
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
}

}  // namespace
}  // namespace tdb

namespace tdb {
namespace {

TEST(ContainerInspection, RawTilesAndChains) {
  toto::test::TempDir dir;
  TdwCompoundFileIntf cf(dir.File("i.tdbd"));
  cf.NewFile();
  // On a closed container GetFirstPageNo returns -1 instead of throwing.
  EXPECT_EQ(cf.GetFirstPageNo("x"), -1) << "closed";
  cf.Open();
  EXPECT_EQ(cf.GetPageSize(), 8192);
  // The tile size is fixed by the format, so SetPageSize changes nothing.
  cf.SetPageSize(4096);
  EXPECT_EQ(cf.GetPageSize(), 8192) << "the format's tile size stays";
  EXPECT_FALSE(cf.SupportsExclusiveFiles());
  EXPECT_EQ(cf.FileMode(), fmOpenReadWrite | fmShareDenyNone);
  // 8193 bytes fill tile 2 completely and put one byte in tile 3, so tile 3 holds 'f' and then
  // zeros.
  test::PutFile(cf, "f", std::string(8193, 'f'));
  std::vector<std::uint8_t> tile;
  ASSERT_TRUE(cf.GetPageData(3, tile));
  EXPECT_EQ(tile[0], 'f');
  EXPECT_EQ(tile[1], 0);
  ASSERT_TRUE(cf.GetPageData(0, tile));
  EXPECT_EQ(test::Le32(tile, 12), 4);
  EXPECT_FALSE(cf.GetPageData(4, tile));
  EXPECT_EQ(cf.GetFirstPageNo("f"), 2);
  EXPECT_EQ(cf.GetSuccessorPage(2), 3);
  // 0x80000000 is the free-list head of a container with no free tiles, the same value a new
  // container holds at offset 20.
  EXPECT_EQ(cf.GetFreeListPage(), std::int32_t(0x80000000));
  EXPECT_FALSE(cf.HasOpenFiles());
  const int h = cf.OpenFile("f", 0);
  EXPECT_TRUE(cf.HasOpenFiles());
  cf.CloseFile(h);
  // A second close does not throw; it leaves code 6, and locking through the closed handle then
  // returns -1.
  cf.CloseFile(h);
  EXPECT_EQ(cf.GetLastError(), 6) << "a handle closed twice";
  EXPECT_EQ(cf.LockFile(h, 0, 1, true), -1);
  cf.Close();
}

}  // namespace
}  // namespace tdb
