// Lock files that are damaged or used wrongly: a foreign header, inconsistent slots,
// a truncated file, bad move entries and calls out of order.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/storage/errors/exceptions.h"
#include "engine/storage/fs/os_file_system.h"
#include "engine/storage/locks/lock_file.h"
#include "tests/engine/storage/locks/lock_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace tdb;
using locktest::LockPath;
using locktest::LogInSession;
using locktest::ReadLockFile;

// Logs in a fresh session with identifier 9 on the test table at level 6 and returns the
// ETdbEngine error code it throws, or 0 if LogIn succeeds. On failure it copies the message when
// `message` is non-null and checks that the failed LogIn left the session logged out.
std::int16_t EngineCodeOfLogIn(TdwFileSystem& fs, const std::string& dir, std::string* message) {
  TTdbLockFile session(fs);
  session.SetSessionId(9);
  try {
    session.LogIn(locktest::BaseName(dir), 6, false);
  } catch (const ETdbEngine& e) {
    if (message) *message = e.Message();
    EXPECT_FALSE(session.IsLoggedIn());
    return e.ErrorCode();
  }
  return 0;
}

// A file of `size` bytes: a valid header with these counts, zeros after it.
std::vector<std::uint8_t> LockFileBytes(std::int16_t itemCount, std::int16_t sessionCount,
                                        std::size_t size) {
  // Starts from a new valid header and overrides only the two counts. When `size` is below the
  // encoded header's size, only the first `size` bytes are copied, so a 10-byte file holds a
  // cut-off header.
  TTdbTableLockData h = TTdbTableLockData::NewHeader();
  h.ItemCount = itemCount;
  h.SessionCount = sessionCount;
  const auto header = h.Encode();
  std::vector<std::uint8_t> bytes(size, 0);
  std::copy_n(header.begin(), std::min(size, header.size()), bytes.begin());
  return bytes;
}

// Each case changes one thing in an otherwise valid file. LogIn must then fail with code 185 and a
// message naming the lock file, leave the file byte for byte as it was and create no move file.
TEST(LockFileDamage, ForeignHeaderGives185AndWritesNothing) {
  struct Case {
    const char* name;
    std::size_t offset;  // byte to change in a valid two-slot file; npos: cut to 10 bytes
    std::uint8_t value;
  };
  const Case cases[] = {{"wrong tag", 0, 0x56}, {"wrong version", 4, 6}, {"short header", std::string::npos, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    toto::test::TempDir dir;
    TdwOSFileSystem fs;
    // A 30-byte header plus two 56-byte slots gives 142 bytes; the short-header case gets 10 bytes
    // instead.
    std::vector<std::uint8_t> bytes =
        LockFileBytes(2, 0, c.offset == std::string::npos ? 10 : 30 + 2 * 56);
    if (c.offset != std::string::npos) bytes[c.offset] = c.value;
    locktest::WriteBytes(LockPath(dir.Path()), bytes);
    std::string message;
    EXPECT_EQ(EngineCodeOfLogIn(fs, dir.Path(), &message), 185);
    EXPECT_NE(message.find(LockPath(dir.Path())), std::string::npos) << message;
    EXPECT_EQ(locktest::ReadBytes(LockPath(dir.Path())), bytes);
    EXPECT_FALSE(locktest::FileExists(locktest::MovePath(dir.Path())));
  }
}

// Two real sessions log in, and then the lock-type bytes of their slots are overwritten with a
// pair that cannot coexist. A third LogIn must fail with 109 and a message naming the clash,
// without rewriting the file.
TEST(LockFileDamage, InconsistentSlotsGive109AndHeaderStays) {
  struct Case {
    TTdbTableLockType first, second;
    const char* detail;
  };
  const Case cases[] = {{tltWrite, tltRead, "read and write"},
                        {tltRead, tltWrite, "read and write"},
                        {tltUpgrade, tltUpgrade, "upgrade and write"},
                        {tltWrite, tltUpgrade, "upgrade and write"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.detail);
    toto::test::TempDir dir;
    TdwOSFileSystem fs;
    // Two live sessions whose slots are then made to contradict each other.
    auto a = LogInSession(fs, dir.Path(), 1);
    auto b = LogInSession(fs, dir.Path(), 2);
    auto bytes = locktest::ReadBytes(LockPath(dir.Path()));
    // The lock type sits at offset 49 inside a slot: byte 79 for slot 0 and 30 + 56 + 49 = 135 for
    // slot 1.
    bytes[30 + 49] = c.first;
    bytes[30 + 56 + 49] = c.second;
    locktest::WriteBytes(LockPath(dir.Path()), bytes);

    std::string message;
    EXPECT_EQ(EngineCodeOfLogIn(fs, dir.Path(), &message), 109);
    EXPECT_NE(message.find(c.detail), std::string::npos) << message;
    EXPECT_EQ(locktest::ReadBytes(LockPath(dir.Path())), bytes) << "nothing rewritten";
    // The already logged-in session meets the same damaged slots and throws as well.
    EXPECT_THROW(a->LockExclusive(), ETdbEngine);
    EXPECT_TRUE(b->LockRecord(3)) << "the mutex was left after the failure";
  }
}

TEST(LockFileDamage, TruncatedFileIsRepairedBySweep) {
  toto::test::TempDir dir;
  TdwOSFileSystem fs;
  // The header claims four slots; the file holds two whole ones and part of a third,
  // and the first slot belongs to a session that is gone.
  std::vector<std::uint8_t> bytes = LockFileBytes(4, 1, 30 + 2 * 56 + 20);
  // Offset 30 is the start of slot 0, which holds its session identifier.
  bytes[30] = 77;  // Id of the dead session
  bytes[30 + 49] = tltWrite;
  locktest::WriteBytes(LockPath(dir.Path()), bytes);

  int hijacks = 0;
  TTdbLockFile session(fs);
  session.SetSessionId(5);
  // The callback counts sweeps that take over a dead session; exactly one is expected here.
  session.SetOnHijack([&] { ++hijacks; });
  session.LogIn(locktest::BaseName(dir.Path()), 6, false);
  EXPECT_EQ(hijacks, 1);
  // The dead session's slot 0 is freed by the sweep and handed to the new session.
  EXPECT_EQ(session.SessionSlot(), 0);
  const auto image = ReadLockFile(LockPath(dir.Path()));
  // The trailing 20 bytes are dropped and the counts are rewritten to match the two whole slots.
  EXPECT_EQ(image.Bytes.size(), 30u + 2 * 56);
  EXPECT_EQ(image.Header.ItemCount, 2);
  EXPECT_EQ(image.Header.SessionCount, 1);
  EXPECT_EQ(image.Header.WriteLocks, 0);
  EXPECT_EQ(image.Slots[0].Id, 5);
}

// Session a writes a move whose source is record 0 without any error. Session b's ReadRecordMove
// then rejects that entry with code 52.
TEST(LockFileDamage, BadMoveEntryGives52) {
  toto::test::TempDir dir;
  TdwOSFileSystem fs;
  auto a = LogInSession(fs, dir.Path(), 1);
  auto b = LogInSession(fs, dir.Path(), 2);
  a->AddRecordMove(0, 4);
  std::int32_t from = 0, to = 0;
  try {
    b->ReadRecordMove(from, to);
    ADD_FAILURE() << "no error";
  } catch (const ETdbEngine& e) {
    EXPECT_EQ(e.ErrorCode(), 52);
  }
}

// Calls made before LogIn, a second LogIn and meaningless lock changes are refused with
// EdwPreconditionFailed. Requests that are valid but have no effect return false instead.
TEST(LockFileDamage, CallsOutOfOrderAreRefusedClearly) {
  toto::test::TempDir dir;
  TdwOSFileSystem fs;
  TTdbLockFile idle(fs);
  EXPECT_THROW(idle.LogIn(locktest::BaseName(dir.Path()), 6, false), EdwPreconditionFailed)
      << "identifier 0 marks a free slot";
  // The refused LogIn must not have created the lock file.
  EXPECT_FALSE(locktest::FileExists(LockPath(dir.Path())));
  EXPECT_THROW(idle.LockTable(tltNone, tltRead, true), EdwPreconditionFailed);
  EXPECT_THROW(idle.LockRecord(1), EdwPreconditionFailed);
  idle.LogOut();  // nothing to do

  auto a = LogInSession(fs, dir.Path(), 1);
  EXPECT_THROW(a->LogIn(locktest::BaseName(dir.Path()), 6, false), EdwPreconditionFailed);
  EXPECT_THROW(a->LockTable(tltRead, tltWrite, true), EdwPreconditionFailed) << "holds none";
  EXPECT_THROW(a->UnlockTable(tltNone, tltRead), EdwPreconditionFailed) << "not a release";
  EXPECT_THROW(a->LockRecord(0), EdwPreconditionFailed);
  // Asking to go from no lock to no lock is allowed but grants nothing.
  EXPECT_FALSE(a->LockTable(tltNone, tltNone, false));
  ASSERT_TRUE(a->LockTable(tltNone, tltWrite, true));
  EXPECT_FALSE(a->LockTable(tltWrite, tltRead, true)) << "lowering is UnlockTable's job";
  EXPECT_FALSE(a->LockTable(tltWrite, tltWrite, true));
  // None of the refused or false calls changed the write-lock count set by the one granted write
  // lock.
  EXPECT_EQ(ReadLockFile(LockPath(dir.Path())).Header.WriteLocks, 1);
}

TEST(LockFileDamage, LockFileThatCannotBeCreatedGives115) {
  toto::test::TempDir dir;
  TdwOSFileSystem fs;
  TTdbLockFile session(fs);
  session.SetSessionId(1);
  // The lock file's directory is a file, so nothing can be created below it.
  locktest::WriteBytes(dir.File("plain"), {1});
  try {
    // The lock file would have to be created below a plain file, so creating it fails with code
    // 115.
    session.LogIn(dir.File("plain") + "/Tabelle", 6, false);
    ADD_FAILURE() << "no error";
  } catch (const ETdbEngine& e) {
    EXPECT_EQ(e.ErrorCode(), 115);
  }
}

}  // namespace
