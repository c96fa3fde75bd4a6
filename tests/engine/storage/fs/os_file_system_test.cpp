/*
 * Tests TdwOSFileSystem directly against a temporary directory. It covers joining relative names
 * to the base directory, positional reads and writes, shrink-only resizing, bad handles and
 * last-error codes, and range locks between handles. It also covers exclusive opens seen from this
 * process and from a spawned helper, directory operations, FindFirstFile filtering, and concurrent
 * use from threads. Most calls report failure through their return value plus GetLastError, while
 * SetFileSize throws EInOutError.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>
#include <vector>

#include "engine/storage/errors/exceptions.h"
#include "engine/storage/fs/os_file_system.h"
#include "engine/storage/platform/clock.h"
#include "tests/engine/storage/fs/fs_test_util.h"
#include "tests/support/helper_process.h"
#include "tests/support/temp_dir.h"

namespace tdb {
namespace {

using fstest::ReadBytes;
using fstest::WriteBytes;

TEST(OSFileSystem, RelativePathsJoinTheBaseDirectory) {
  toto::test::TempDir dir;
  TdwOSFileSystem fs(dir.Path());
  // The base directory is kept with a trailing slash, so FullPath appends relative names to it and
  // returns absolute ones unchanged.
  EXPECT_EQ(fs.GetBaseDirectory(), dir.Path() + "/");
  EXPECT_EQ(fs.FullPath("t.tdbt"), dir.Path() + "/t.tdbt");
  EXPECT_EQ(fs.FullPath("/abs/t.tdbt"), "/abs/t.tdbt");

  int h = fs.CreateFile("t.tdbt");
  ASSERT_GE(h, 0);
  EXPECT_EQ(fs.FileWrite(h, "abc", 3, 0), 3);
  fs.CloseFile(h);
  EXPECT_EQ(ReadBytes(dir.File("t.tdbt")), "abc");
  EXPECT_TRUE(fs.FileExists("t.tdbt"));
  // ExpandFileName joins the base and collapses "..", so "sub/../t.tdbt" resolves to the file in
  // the base directory even though sub was never created.
  EXPECT_EQ(fs.ExpandFileName("sub/../t.tdbt"), dir.Path() + "/t.tdbt");

  // Without a base directory the path goes to the system unchanged, i.e. relative to
  // the current directory.
  TdwOSFileSystem plain;
  EXPECT_EQ(plain.GetBaseDirectory(), "");
  EXPECT_EQ(plain.FullPath("sub/t.tdbt"), "sub/t.tdbt");
  const auto saved = std::filesystem::current_path();
  // A file system without a base resolves relative names against the current directory when the
  // file is opened. The switch is undone right after the open, and the handle stays usable.
  std::filesystem::current_path(dir.Path());
  h = plain.OpenFile("t.tdbt", fmOpenRead | fmShareDenyNone);
  std::filesystem::current_path(saved);
  ASSERT_GE(h, 0);
  char buf[3];
  EXPECT_EQ(plain.FileRead(h, buf, 3, 0), 3);
  plain.CloseFile(h);
  EXPECT_EQ(plain.ExpandFileName(dir.File("./x/../t.tdbt")), dir.File("t.tdbt"));
}

TEST(OSFileSystem, ReadWriteAndSizes) {
  toto::test::TempDir dir;
  TdwOSFileSystem fs(dir.Path());
  // The page size stays 8192: SetPageSize is accepted but changes nothing.
  EXPECT_EQ(fs.GetPageSize(), 8192);
  fs.SetPageSize(4096);
  EXPECT_EQ(fs.GetPageSize(), 8192);
  EXPECT_TRUE(fs.SupportsExclusiveFiles());

  int h = fs.CreateFile("f");
  ASSERT_GE(h, 0);
  const std::string data = fstest::Pattern(10000, 1);
  EXPECT_EQ(fs.FileWrite(h, data.data(), 10000, 0), 10000);
  EXPECT_EQ(fs.GetFileSize(h), 10000);
  EXPECT_FALSE(fs.EndOfFile(h, 9999));
  EXPECT_TRUE(fs.EndOfFile(h, 10000));
  std::string back(100, '\0');
  // Reading 100 bytes at 9950 in a 10000-byte file returns 50, the count actually read.
  EXPECT_EQ(fs.FileRead(h, back.data(), 100, 9950), 50);
  EXPECT_EQ(back.substr(0, 50), data.substr(9950));
  EXPECT_EQ(fs.FileRead(h, back.data(), 100, -5), 0);  // the position cannot be reached
  EXPECT_EQ(fs.FileWrite(h, back.data(), 1, -5), 0);

  // Shrink only: a larger size is ignored, a smaller one cuts the file.
  fs.SetFileSize(h, 20000);
  EXPECT_EQ(fs.GetFileSize(h), 10000);
  fs.SetFileSize(h, 4096);
  EXPECT_EQ(fs.GetFileSize(h), 4096);
  fs.CloseFile(h);

  // Bad handles.
  EXPECT_EQ(fs.FileRead(h, back.data(), 1, 0), -1);
  // A closed handle fails with last error 6 and a size of -1, while EndOfFile reports true for it.
  EXPECT_EQ(fs.GetLastError(), 6);
  EXPECT_EQ(fs.GetFileSize(h), -1);
  // Handle 99 was never opened, so LockFile returns -1; 0 is kept for a lock conflict.
  EXPECT_EQ(fs.LockFile(99, 0, 1, true), -1);
  EXPECT_TRUE(fs.EndOfFile(h, 0));

  // Cutting a file opened for reading fails.
  h = fs.OpenFile("f", fmOpenRead | fmShareDenyNone);
  ASSERT_GE(h, 0);
  // The handle is read-only, so the system refuses to cut the file and SetFileSize throws with
  // code 5. An unknown handle throws too, and the file keeps its 4096 bytes.
  try {
    fs.SetFileSize(h, 10);
    FAIL() << "no exception";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Message(), "Cannot set end of of file");
    EXPECT_EQ(e.ErrorCode, 5);
  }
  EXPECT_THROW(fs.SetFileSize(1234, 0), EInOutError);
  EXPECT_EQ(fs.GetFileSize(h), 4096);
  fs.CloseFile(h);

  fs.SetLastError(1234);
  EXPECT_EQ(fs.GetLastError(), 1234);
  // A failed open replaces the 1234 set above with 2, the code whose message is "cannot find the
  // file".
  EXPECT_FALSE(fs.OpenFile("missing", 0) >= 0);
  EXPECT_EQ(fs.GetLastError(), 2);
}

TEST(OSFileSystem, LocksOfTwoHandlesExcludeEachOther) {
  toto::test::TempDir dir;
  TdwOSFileSystem fs(dir.Path());
  WriteBytes(dir.File("c"), "");
  int a = fs.OpenFile("c", fmOpenReadWrite | fmShareDenyNone);
  int b = fs.OpenFile("c", fmOpenReadWrite | fmShareDenyNone);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_NE(a, b);
  // The write-lock flag does not matter: both are exclusive range locks.
  EXPECT_EQ(fs.LockFile(a, 768, 778, false), 1);
  EXPECT_EQ(fs.LockFile(b, 770, 771, false), 0);
  EXPECT_EQ(fs.GetLastError(), 33);
  // Ranges act as a start plus an exclusive end. 767..768 and 778..800 only touch a's 768..778 at
  // its edges, so both succeed, while 770..771 lies inside it and fails with 0 and code 33.
  EXPECT_EQ(fs.LockFile(b, 767, 768, true), 1);
  EXPECT_EQ(fs.LockFile(b, 778, 800, true), 1);
  EXPECT_EQ(fs.UnlockFile(a, 768, 778, false), 1);
  EXPECT_EQ(fs.LockFile(b, 770, 771, true), 1);
  fs.CloseFile(b);
  // Closing b drops all of its locks, so a can now lock a range that spans them.
  EXPECT_EQ(fs.LockFile(a, 0, 1000, true), 1);
  fs.CloseFile(a);
}

// Opens a file through an OS file system; exit code 0 when it opened, else the error.
TOTO_TEST_HELPER(fs_try_open) {
  // args are the base directory, the file name, and "exclusive" or any other word for a shared
  // open. The exit code is the open's last error, so the parent can compare it with 32.
  TdwOSFileSystem fs(args[0]);
  fs.SetPhysicallyExclusive(args[2] == "exclusive");
  int h = fs.OpenFile(args[1], fmOpenReadWrite | fmShareDenyNone);
  if (h < 0) return fs.GetLastError();
  fs.CloseFile(h);
  return 0;
}

TEST(OSFileSystem, PhysicallyExclusiveOpens) {
  toto::test::TempDir dir;
  WriteBytes(dir.File("db"), "x");
  TdwOSFileSystem exclusive(dir.Path());
  exclusive.SetPhysicallyExclusive(true);
  TdwOSFileSystem shared(dir.Path());

  // While the exclusive handle is open, a shared object here and the helper process both fail with
  // 32. A second open through the exclusive object itself also fails.
  int h = exclusive.OpenFile("db", fmOpenReadWrite | fmShareDenyNone);
  ASSERT_GE(h, 0);
  EXPECT_LT(shared.OpenFile("db", fmOpenRead | fmShareDenyNone), 0);
  EXPECT_EQ(shared.GetLastError(), 32);
  EXPECT_LT(exclusive.OpenFile("db", fmOpenRead), 0);
  EXPECT_EQ(toto::test::SpawnHelper("fs_try_open", {dir.Path(), "db", "shared"}).Wait(), 32);
  exclusive.CloseFile(h);

  // Open shared here: an exclusive open elsewhere fails, another shared one does not.
  h = shared.OpenFile("db", fmOpenReadWrite | fmShareDenyNone);
  ASSERT_GE(h, 0);
  EXPECT_LT(exclusive.OpenFile("db", fmOpenRead | fmShareDenyNone), 0);
  EXPECT_EQ(exclusive.GetLastError(), 32);
  // A shared holder makes an exclusive open in the helper fail but lets a shared one succeed; once
  // the holder closes, the exclusive open succeeds too.
  EXPECT_EQ(toto::test::SpawnHelper("fs_try_open", {dir.Path(), "db", "exclusive"}).Wait(), 32);
  EXPECT_EQ(toto::test::SpawnHelper("fs_try_open", {dir.Path(), "db", "shared"}).Wait(), 0);
  shared.CloseFile(h);
  EXPECT_EQ(toto::test::SpawnHelper("fs_try_open", {dir.Path(), "db", "exclusive"}).Wait(), 0);
}

TEST(OSFileSystem, DirectoriesDeleteAndRename) {
  toto::test::TempDir dir;
  TdwOSFileSystem fs(dir.Path());
  // Creating an existing directory fails with 183, the same code the stream tests use for an
  // existing file.
  EXPECT_TRUE(fs.CreateDir("d"));
  EXPECT_FALSE(fs.CreateDir("d"));
  EXPECT_EQ(fs.GetLastError(), 183);
  EXPECT_TRUE(fs.DirectoryExists("d"));
  EXPECT_TRUE(fs.DirectoryExists("d/"));
  EXPECT_FALSE(fs.FileExists("d"));
  WriteBytes(dir.File("d/f"), "1");
  EXPECT_TRUE(fs.FileExists("d/f"));
  EXPECT_FALSE(fs.DirectoryExists("d/f"));
  // A directory that still holds a file cannot be removed; moving the file out with RenameFile
  // lets RemoveDir succeed.
  EXPECT_FALSE(fs.RemoveDir("d"));
  EXPECT_EQ(fs.GetLastError(), 145);
  EXPECT_TRUE(fs.RenameFile("d/f", "g"));
  EXPECT_FALSE(fs.FileExists("d/f"));
  EXPECT_TRUE(fs.FileExists("g"));
  EXPECT_TRUE(fs.RemoveDir("d"));
  EXPECT_TRUE(fs.DeleteFile("g"));
  EXPECT_FALSE(fs.DeleteFile("g"));
  EXPECT_EQ(fs.GetLastError(), 2);
  EXPECT_TRUE(fs.ForcePath("a/b/c"));
  EXPECT_EQ(fs.Clear(), 0);
}

TEST(OSFileSystem, FindFirstFilePatterns) {
  toto::test::TempDir dir;
  for (const char* name : {"a.tdbt", "a.tdbi", "b.tdbt", "abc", "ab.txt"})
    WriteBytes(dir.File(name), name);
  std::filesystem::create_directory(dir.File("sub"));
  TdwOSFileSystem fs(dir.Path());

  // Expected names are sorted, so the search must return entries in name order. Directories appear
  // only when faDirectory or faAnyFile is in the mask.
  const struct {
    std::string path;
    std::int32_t attr;
    std::vector<std::string> names;
  } cases[] = {
      {"*", 0, {"a.tdbi", "a.tdbt", "ab.txt", "abc", "b.tdbt"}},
      {"*", faDirectory, {"a.tdbi", "a.tdbt", "ab.txt", "abc", "b.tdbt", "sub"}},
      {"*.*", faAnyFile, {"a.tdbi", "a.tdbt", "ab.txt", "abc", "b.tdbt", "sub"}},
      {"*.tdbt", 0, {"a.tdbt", "b.tdbt"}},
      {"a.*", 0, {"a.tdbi", "a.tdbt"}},
      {"a*", 0, {"a.tdbi", "a.tdbt", "ab.txt", "abc"}},
      {"ab?", 0, {"abc"}},
      {"?.tdb?", 0, {"a.tdbi", "a.tdbt", "b.tdbt"}},
      {"abc.*", 0, {"abc"}},
      {"abc", 0, {"abc"}},
      {"sub", 0, {}},
      {"sub", faDirectory, {"sub"}},
      {"s*", 0, {}},
      {"x*", faAnyFile, {}},
      {dir.File("*.txt"), 0, {"ab.txt"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> found;
    TdwFindFileRec rec;
    // Each successful search is closed with FindFileClose. A search with no hits must leave code
    // 2, even "sub", which matches only a directory that was not asked for.
    if (fs.FindFirstFile(c.path, c.attr, rec)) {
      do found.push_back(rec.Name);
      while (fs.FindNextFile(rec));
      fs.FindFileClose(rec);
    } else {
      EXPECT_EQ(fs.GetLastError(), 2) << c.path;
    }
    EXPECT_EQ(found, c.names) << c.path << " attr " << c.attr;
  }

  // What a hit reports.
  const auto when = std::filesystem::file_time_type::clock::now() - std::chrono::hours(50);
  std::filesystem::last_write_time(dir.File("abc"), when);
  TdwFindFileRec rec;
  ASSERT_TRUE(fs.FindFirstFile("abc", 0, rec));
  // Size is 3 because each file holds its own name, and Attr is 0 for a plain file.
  EXPECT_EQ(rec.Size, 3);
  EXPECT_EQ(rec.Attr, 0);
  const auto unix = std::chrono::duration_cast<std::chrono::seconds>(
                        std::chrono::file_clock::to_sys(when).time_since_epoch())
                        .count();
  EXPECT_EQ(rec.Time, platform::DosDateTimeFromUnix(unix));
  fs.FindFileClose(rec);
  ASSERT_TRUE(fs.FindFirstFile("sub", faDirectory, rec));
  EXPECT_EQ(rec.Attr & faDirectory, faDirectory);
  fs.FindFileClose(rec);

  // A missing directory fails with 3 rather than 2, and FindNextFile on the record left by a
  // failed search must also return false.
  EXPECT_FALSE(fs.FindFirstFile("none/*", faAnyFile, rec));
  EXPECT_EQ(fs.GetLastError(), 3);
  EXPECT_FALSE(fs.FindNextFile(rec));
}

TEST(OSFileSystem, HandlesAreSafeAcrossThreads) {
  toto::test::TempDir dir;
  TdwOSFileSystem fs(dir.Path());
  WriteBytes(dir.File("t"), "0123456789");
  std::vector<std::thread> threads;
  // Four threads each open, read byte 5 and close 200 times through one shared object. Any failed
  // open, short read or wrong byte counts as a failure, and no handle may stay open afterwards.
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        int h = fs.OpenFile("t", fmOpenRead | fmShareDenyNone);
        char c = 0;
        if (h < 0 || fs.FileRead(h, &c, 1, 5) != 1 || c != '5') ++failures;
        fs.CloseFile(h);
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(fs.OpenFileCount(), 0);
}

TEST(FileSystem, ErrorMessages) {
  TdwOSFileSystem fs;
  // 1000 has its own text, 1001 and 40000 fall back to "Unknown reason", and 2 and 32 give the
  // system texts.
  EXPECT_EQ(fs.GetErrorMessage(1000), "No locking support");
  EXPECT_EQ(fs.GetErrorMessage(1001), "Unknown reason");
  EXPECT_EQ(fs.GetErrorMessage(40000), "Unknown reason");
  EXPECT_EQ(fs.GetErrorMessage(2), "The system cannot find the file specified.");
  EXPECT_EQ(fs.GetErrorMessage(32),
            "The process cannot access the file because it is being used by another process.");
}

}  // namespace
}  // namespace tdb
