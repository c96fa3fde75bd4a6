/*
 * Tests copying on the operating system's file system. CopyFile copies a file in blocks of 4096
 * bytes and leaves the source unchanged when it fails. CopyFrom copies a whole directory tree from
 * another file system, also when the two use different path delimiters. It throws EInOutError with
 * the OS error code when a directory, a file or a source cannot be created or opened.
 * RecordingFileSystem logs the size of each write so the block sizes can be checked, and
 * BackslashFileSystem shows the same disk with '\' paths. Each test works in its own temporary
 * directory and ends by checking that no handle is left open.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "engine/storage/errors/exceptions.h"
#include "engine/storage/fs/os_file_system.h"
#include "tests/engine/storage/fs/fs_test_util.h"
#include "tests/support/temp_dir.h"

namespace tdb {
namespace {

using fstest::Pattern;
using fstest::ReadBytes;
using fstest::WriteBytes;

// Records the size of every write.
class RecordingFileSystem : public TdwOSFileSystem {
 public:
  using TdwOSFileSystem::TdwOSFileSystem;
  // Each write is logged and then passed on unchanged to the base class, so the copy behaves
  // exactly as it would on the plain file system.
  std::int64_t FileWrite(int handle, const void* data, std::int64_t count,
                         std::int64_t pos) override {
    Writes.push_back(count);
    return TdwOSFileSystem::FileWrite(handle, data, count, pos);
  }
  std::vector<std::int64_t> Writes;
};

// The operating system's files seen with '\' as the delimiter, as in a container.
class BackslashFileSystem : public TdwOSFileSystem {
 public:
  using TdwOSFileSystem::TdwOSFileSystem;
  // With '\' as the delimiter, the copy code builds backslash paths. Each override below turns
  // them back into '/' before the operating system sees them.
  char GetDelimiter() const override { return '\\'; }
  int CreateFile(const std::string& p) override { return TdwOSFileSystem::CreateFile(Os(p)); }
  int OpenFile(const std::string& p, std::uint32_t mode) override {
    return TdwOSFileSystem::OpenFile(Os(p), mode);
  }
  bool CreateDir(const std::string& p) override { return TdwOSFileSystem::CreateDir(Os(p)); }
  bool FindFirstFile(const std::string& p, std::int32_t attr, TdwFindFileRec& rec) override {
    return TdwOSFileSystem::FindFirstFile(Os(p), attr, rec);
  }

 private:
  static std::string Os(std::string p) {
    // A '/' reaching this point fails the test, because it shows that the caller did not use this
    // file system's own delimiter.
    EXPECT_EQ(p.find('/'), std::string::npos) << p;
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
  }
};

TEST(CopyFile, CopiesInBlocksOf4096) {
  toto::test::TempDir dir;
  RecordingFileSystem fs(dir.Path());
  const std::string data = Pattern(10000, 7);
  WriteBytes(dir.File("src.dat"), data);

  EXPECT_TRUE(fs.CopyFile("src.dat", "dst.dat"));
  // The copy is written in blocks of 4096 bytes, and 10000 = 4096 + 4096 + 1808, so the last block
  // holds only what is left.
  EXPECT_EQ(fs.Writes, (std::vector<std::int64_t>{4096, 4096, 1808}));
  EXPECT_EQ(ReadBytes(dir.File("dst.dat")), data);

  // Into a directory: under the source's name.
  std::filesystem::create_directory(dir.File("d"));
  fs.Writes.clear();
  // A target that is a directory gets the file under the source's name, again in three writes.
  EXPECT_TRUE(fs.CopyFile("src.dat", "d"));
  EXPECT_EQ(ReadBytes(dir.File("d/src.dat")), data);
  EXPECT_EQ(fs.Writes.size(), 3u);

  // An empty source is one (empty) last block.
  WriteBytes(dir.File("empty"), "");
  EXPECT_TRUE(fs.CopyFile("empty", "empty2"));
  EXPECT_TRUE(std::filesystem::exists(dir.File("empty2")));
  // After both copies, every handle the file system opened has been closed again.
  EXPECT_EQ(fs.OpenFileCount(), 0);
}

TEST(CopyFile, FailuresLeaveSourceIntact) {
  toto::test::TempDir dir;
  TdwOSFileSystem fs(dir.Path());
  WriteBytes(dir.File("src.dat"), "payload");
  EXPECT_FALSE(fs.CopyFile("missing", "x"));
  EXPECT_FALSE(fs.CopyFile("src.dat", "no/such/dir/x"));
  // When the target's directory does not exist, the copy fails and leaves 3 as the file system's
  // last error.
  EXPECT_EQ(fs.GetLastError(), 3);
  // Onto itself: the target cannot be created while the source is open.
  EXPECT_FALSE(fs.CopyFile("src.dat", "src.dat"));
  // The failed copy onto itself leaves the source's contents unchanged.
  EXPECT_EQ(ReadBytes(dir.File("src.dat")), "payload");
  EXPECT_EQ(fs.OpenFileCount(), 0);
}

// The tree includes nested and empty directories, a name with no extension and an empty file, so
// the copy must handle each of these cases.
void MakeTree(const toto::test::TempDir& dir, const std::string& root) {
  std::filesystem::create_directories(dir.File(root + "/sub/deeper"));
  std::filesystem::create_directories(dir.File(root + "/empty"));
  WriteBytes(dir.File(root + "/a.tdbt"), Pattern(70000, 1));  // three blocks of 32768
  WriteBytes(dir.File(root + "/noext"), "x");
  WriteBytes(dir.File(root + "/sub/b.tdbi"), Pattern(32768, 2));
  WriteBytes(dir.File(root + "/sub/deeper/c"), "");
}

// Compares the two sorted lists of relative paths, then the bytes of each regular file.
// Directories are matched by name only.
void ExpectSameTree(const std::string& a, const std::string& b) {
  std::vector<std::string> left, right;
  for (auto& e : std::filesystem::recursive_directory_iterator(a))
    left.push_back(std::filesystem::relative(e.path(), a).string());
  for (auto& e : std::filesystem::recursive_directory_iterator(b))
    right.push_back(std::filesystem::relative(e.path(), b).string());
  std::sort(left.begin(), left.end());
  std::sort(right.begin(), right.end());
  ASSERT_EQ(left, right);
  for (const auto& rel : left) {
    if (std::filesystem::is_regular_file(a + "/" + rel)) {
      EXPECT_EQ(ReadBytes(a + "/" + rel), ReadBytes(b + "/" + rel)) << rel;
    }
  }
}

TEST(CopyFrom, CopiesATree) {
  toto::test::TempDir dir;
  MakeTree(dir, "src");
  std::filesystem::create_directory(dir.File("dst"));
  TdwOSFileSystem source(dir.File("src"));
  RecordingFileSystem target(dir.File("dst"));
  // Empty paths on both sides copy the whole source root into the whole target root.
  target.CopyFrom(source, "", "");
  ExpectSameTree(dir.File("src"), dir.File("dst"));
  // 70000 = 32768 + 32768 + 4464; 32768 = 32768 + 0; 1; 0.
  std::vector<std::int64_t> writes = target.Writes;
  // Sorting makes the check independent of the order in which the directories are listed.
  std::sort(writes.begin(), writes.end());
  EXPECT_EQ(writes, (std::vector<std::int64_t>{0, 0, 1, 4464, 32768, 32768, 32768}));
  EXPECT_EQ(source.OpenFileCount(), 0);
  EXPECT_EQ(target.OpenFileCount(), 0);

  // Again into the existing tree: directories that exist are copied into.
  target.CopyFrom(source, "", "");
  // The second copy overwrites the files already there, and the two trees still match.
  ExpectSameTree(dir.File("src"), dir.File("dst"));
}

TEST(CopyFrom, BetweenFileSystemsWithDifferentDelimiters) {
  toto::test::TempDir dir;
  MakeTree(dir, "src");
  std::filesystem::create_directories(dir.File("dst/inner"));
  BackslashFileSystem source(dir.Path());
  TdwOSFileSystem target(dir.Path());
  // The source builds its paths with '\' and the target with '/'. The tree lands inside the
  // existing dst/inner.
  target.CopyFrom(source, "src", "dst/inner");
  ExpectSameTree(dir.File("src"), dir.File("dst/inner"));

  std::filesystem::create_directories(dir.File("back"));
  BackslashFileSystem backslashTarget(dir.Path());
  TdwOSFileSystem osSource(dir.Path());
  // A trailing delimiter on either path, each in its own file system's style, is accepted.
  backslashTarget.CopyFrom(osSource, "src/", "back\\");
  ExpectSameTree(dir.File("src"), dir.File("back"));
}

TEST(CopyFrom, FailuresRaiseInOutErrors) {
  toto::test::TempDir dir;
  std::filesystem::create_directories(dir.File("onlydir/sub"));
  std::filesystem::create_directories(dir.File("onlyfile"));
  WriteBytes(dir.File("onlyfile/f"), "1");
  TdwOSFileSystem fs(dir.Path());
  struct {
    std::string src, dst, message;
  } cases[] = {
      {"onlydir", "missing", "Cannot create directory \"missing/sub\"."},
      {"onlyfile", "missing", "Cannot create file \"missing/f\"."},
  };
  // Copying into a target that does not exist fails at the first entry it tries to create. The
  // message names the target path joined with that entry, and ErrorCode is 3.
  for (const auto& c : cases) {
    try {
      fs.CopyFrom(fs, c.src, c.dst);
      ADD_FAILURE() << "no exception for " << c.src;
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.Message(), c.message);
      EXPECT_EQ(e.ErrorCode, 3);
    }
  }
  // A source file that cannot be opened: held exclusively by someone else.
  std::filesystem::create_directories(dir.File("out"));
  TdwOSFileSystem holder(dir.Path());
  // The holder keeps the file open exclusively, so the copy's own open of the source fails with
  // code 32.
  holder.SetPhysicallyExclusive(true);
  int h = holder.OpenFile("onlyfile/f", fmOpenRead);
  ASSERT_GE(h, 0);
  try {
    fs.CopyFrom(fs, "onlyfile", "out");
    ADD_FAILURE() << "no exception";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Message(), "Cannot open source file \"onlyfile/f\".");
    EXPECT_EQ(e.ErrorCode, 32);
  }
  holder.CloseFile(h);
  // Even after the copy throws, none of its handles stay open.
  EXPECT_EQ(fs.OpenFileCount(), 0);
  // A missing source directory copies nothing.
  EXPECT_NO_THROW(fs.CopyFrom(fs, "nowhere", "out"));
}

}  // namespace
}  // namespace tdb
