// The engine stream on the operating system's files.
#include <gtest/gtest.h>

#include <chrono>

#include "engine/storage/fs/os_file_system.h"
#include "engine/storage/locks/tdb_stream.h"
#include "tests/engine/storage/locks/lock_test_support.h"
#include "tests/support/helper_process.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace tdb;

// Holds the first byte of a file locked until told to let go.
TOTO_TEST_HELPER(hold_first_byte) {
  // Opens the file named by the first argument and locks its first byte; LockFile reports success
  // as 1. The signal files in the second argument's directory form a handshake: "held", then wait
  // for "let-go", unlock, "released", then wait for "exit". Each failing step has its own exit
  // code (2, 3, 4), so the test can tell where the helper stopped.
  TdwOSFileSystem fs;
  const int handle = fs.OpenFile(args.at(0), fmOpenReadWrite | fmShareDenyNone);
  if (handle < 0 || fs.LockFile(handle, 0, 1, true) != 1) return 2;
  locktest::Signal(args.at(1), "held");
  if (!locktest::Await(args.at(1), "let-go")) return 3;
  fs.UnlockFile(handle, 0, 1, true);
  locktest::Signal(args.at(1), "released");
  return locktest::Await(args.at(1), "exit") ? 0 : 4;
}

// A cipher that flips every bit, enough to see where encryption applies.
class FlipEncryption : public TTdbStreamEncryption {
 public:
  // Flipping is its own inverse, so one function serves both directions. For example, byte 0x01 is
  // stored as 0xFE and read back as 0x01.
  void EncryptBlock(void* data, std::int32_t size) override { Flip(data, size); }
  void DecryptBlock(void* data, std::int32_t size) override { Flip(data, size); }

 private:
  static void Flip(void* data, std::int32_t size) {
    auto* p = static_cast<std::uint8_t*>(data);
    for (std::int32_t i = 0; i < size; ++i) p[i] = static_cast<std::uint8_t>(~p[i]);
  }
};

TEST(TdbStream, ResultCodesAndReopening) {
  toto::test::TempDir dir;
  TdwOSFileSystem fs;
  TdwFileSystemTdbStream stream(fs);
  // Reset opens an existing file and fails on a missing one: -1 as the result, 1 as the stream
  // error. Size gives -1 while no file is open.
  EXPECT_EQ(stream.Reset(dir.File("missing"), fmOpenReadWrite), -1);
  EXPECT_EQ(stream.Error(), 1);
  EXPECT_EQ(stream.Size(), -1);

  ASSERT_EQ(stream.Rewrite(dir.File("f"), fmOpenReadWrite | fmShareDenyNone, 0), 0);
  FlipEncryption flip;
  stream.SetEncryption(&flip);
  const std::uint8_t data[4] = {1, 2, 3, 4};
  // The last argument selects encryption. The file then holds the complements FE FD FC FB, while
  // TestNBytes leaves bytes 4 and 5 as plain 1 and 2.
  ASSERT_EQ(stream.WriteNBytes(0, 4, data, true), 0);
  ASSERT_EQ(stream.TestNBytes(4, 2, data), 0);
  EXPECT_EQ(locktest::ReadBytes(dir.File("f")),
            (std::vector<std::uint8_t>{0xFE, 0xFD, 0xFC, 0xFB, 1, 2}));
  std::uint8_t back[4] = {};
  ASSERT_EQ(stream.ReadNBytes(0, 4, back, true), 0);
  EXPECT_EQ(std::vector<std::uint8_t>(back, back + 4), std::vector<std::uint8_t>(data, data + 4));

  // A short read fails and closes the handle; the next call opens the file again.
  EXPECT_EQ(stream.ReadNBytes(4, 4, back, false), -2);
  EXPECT_FALSE(stream.IsOpen());
  // Size opens the file again after the failed read, which is why IsOpen is true right after it.
  EXPECT_EQ(stream.Size(), 6);
  EXPECT_TRUE(stream.IsOpen());
  EXPECT_EQ(stream.Cut(3), 0);
  EXPECT_EQ(stream.Size(), 3);
  EXPECT_EQ(stream.Erase(), 0);
  EXPECT_FALSE(locktest::FileExists(dir.File("f")));
  // A second Erase finds no file and gives -3, the same code a write through a read-only handle
  // gets.
  EXPECT_EQ(stream.Erase(), -3);

  TdwFileSystemTdbStream readOnly(fs);
  locktest::WriteBytes(dir.File("r"), {9});
  ASSERT_EQ(readOnly.Reset(dir.File("r"), fmOpenRead | fmShareDenyNone), 0);
  EXPECT_EQ(readOnly.WriteNBytes(0, 1, data, false), -3);
}

TEST(TdbStream, LockWaitsForAnotherProcessAndNests) {
  toto::test::TempDir dir;
  TdwOSFileSystem fs;
  locktest::WriteBytes(dir.File("f"), {1, 2, 3});
  auto holder = toto::test::SpawnHelper("hold_first_byte", {dir.File("f"), dir.Path()});
  ASSERT_TRUE(locktest::Await(dir.Path(), "held"));

  TdwFileSystemTdbStream stream(fs);
  ASSERT_EQ(stream.Reset(dir.File("f"), fmOpenReadWrite | fmShareDenyNone), 0);
  // Byte 0 shows as locked because the helper process holds it. LockRange with the immediate flag
  // gives up at once instead of waiting.
  EXPECT_TRUE(stream.IsRangeLocked(0, 1));
  EXPECT_FALSE(stream.IsRangeLocked(1, 2));
  EXPECT_FALSE(stream.LockRange(0, 1, true));
  locktest::Signal(dir.Path(), "let-go");
  EXPECT_EQ(stream.Lock(), 0) << "waits in pauses of 100 to 199 ms until the holder lets go";
  // "released" already exists when Lock returns, so Lock got the byte only after the helper gave
  // it up.
  EXPECT_TRUE(locktest::FileExists(dir.File("released")));
  // Locks nest: this second Lock is counted. Only the matching second Unlock frees the byte for
  // other processes.
  EXPECT_EQ(stream.Lock(), 0);
  EXPECT_EQ(stream.Unlock(), 0);
  EXPECT_TRUE(locktest::ByteLockedByOthers(dir.File("f"), 0)) << "inner unlock keeps the lock";
  EXPECT_EQ(stream.Unlock(), 0);
  EXPECT_FALSE(locktest::ByteLockedByOthers(dir.File("f"), 0));
  locktest::Signal(dir.Path(), "exit");
  EXPECT_EQ(holder.Wait(), 0);
}

}  // namespace
