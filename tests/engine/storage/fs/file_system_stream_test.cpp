/*
 * Exercises TdwFileSystemStream over a TdwOSFileSystem rooted in a temporary directory. One stream
 * is used for writing, seeking, reading, resizing and range locking, and the test then checks the
 * exception class and message that each open or create failure raises. ExistingFilesSystem makes
 * every CreateFile fail with code 183, so the already-exists case needs no real file.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/storage/errors/exceptions.h"
#include "engine/storage/fs/file_system_stream.h"
#include "engine/storage/fs/os_file_system.h"
#include "tests/engine/storage/fs/fs_test_util.h"
#include "tests/support/temp_dir.h"

namespace tdb {
namespace {

// A file system whose creates fail with "already exists".
class ExistingFilesSystem : public TdwOSFileSystem {
 public:
  using TdwOSFileSystem::TdwOSFileSystem;
  // Returning -1 after setting last error 183 makes the stream see a failed create, and the last
  // test maps that to EdwFileAlreadyExistsError.
  int CreateFile(const std::string&) override {
    SetLastError(183);
    return -1;
  }
};

TEST(FileSystemStream, ReadsWritesAndSeeks) {
  toto::test::TempDir dir;
  TdwOSFileSystem fs(dir.Path());
  {
    TdwFileSystemStream s(fs, "s.tdbl", TdwFileSystemStream::fmCreate);
    EXPECT_EQ(s.Write("0123456789", 10), 10);
    EXPECT_EQ(s.Position(), 10);
    // Seeking -4 from the end of the 10-byte stream lands on 6, so the 8-byte read below gets only
    // the 4 bytes left.
    EXPECT_EQ(s.Seek(-4, TdwFileSystemStream::soEnd), 6);
    char buf[8] = {};
    EXPECT_EQ(s.Read(buf, 8), 4);
    EXPECT_EQ(std::string(buf, 4), "6789");
    // The read left the position at 10, and cutting the size to 5 pulls it back to the new end.
    s.SetSize(5);
    EXPECT_EQ(s.Size(), 5);
    EXPECT_EQ(s.Position(), 5);
    EXPECT_TRUE(s.LockRange(0, 4, true));
    // A second stream on the same file asks for a range that overlaps the held lock, so it gets
    // false until the first stream unlocks.
    TdwFileSystemStream other(fs, "s.tdbl", fmOpenReadWrite | fmShareDenyNone);
    EXPECT_FALSE(other.LockRange(3, 4, true));
    s.UnlockRange(0, 4, true);
    EXPECT_TRUE(other.LockRange(3, 4, true));
    try {
      // Unlike the conflict above, which returns false, this call throws EStreamError, and its
      // message carries the file name and the system code.
      other.LockRange(10, 5, true);
      ADD_FAILURE() << "no exception";
    } catch (const EStreamError& e) {
      EXPECT_EQ(e.Message(), "Cannot lock storage \"s.tdbl\"; error code = 87");
    }
  }
  // Leaving the block destroyed both streams, so the file system must report no open handles.
  EXPECT_EQ(fs.OpenFileCount(), 0);
}

TEST(FileSystemStream, OpenAndCreateFailures) {
  toto::test::TempDir dir;
  TdwOSFileSystem fs(dir.Path());
  try {
    TdwFileSystemStream s(fs, "missing", fmOpenRead);
    ADD_FAILURE();
  } catch (const EdwFileNotFoundError& e) {
    EXPECT_EQ(e.Message(),
              "Cannot open file \"missing\". The system cannot find the file specified.");
  }
  try {
    // A missing directory must raise EFOpenError but not EdwFileNotFoundError; that class is
    // caught first so that it fails the test.
    TdwFileSystemStream s(fs, "no/missing", fmOpenRead);
    ADD_FAILURE();
  } catch (const EdwFileNotFoundError&) {
    ADD_FAILURE() << "path not found is not file not found";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(),
              "Cannot open file \"no/missing\". The system cannot find the path specified.");
  }
  try {
    TdwFileSystemStream s(fs, "no/new", TdwFileSystemStream::fmCreate);
    ADD_FAILURE();
  } catch (const EdwFileAlreadyExistsError&) {
    ADD_FAILURE() << "wrong class";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(),
              "Cannot create file \"no/new\". The system cannot find the path specified.");
  }
  ExistingFilesSystem existing(dir.Path());
  try {
    TdwFileSystemStream s(existing, "x", TdwFileSystemStream::fmCreate);
    ADD_FAILURE();
  } catch (const EdwFileAlreadyExistsError& e) {
    EXPECT_EQ(e.Message(),
              "Cannot create file \"x\". Cannot create a file when that file already exists.");
  }
}

}  // namespace
}  // namespace tdb
