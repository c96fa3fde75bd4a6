// Sessions of several processes on one lock file: layout, slots, dead sessions, table
// and record locks, change counts and record moves. The test process and helper
// processes (session_script_helper.cpp) take turns through signal files.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>

#include "engine/storage/errors/exceptions.h"
#include "engine/storage/fs/os_file_system.h"
#include "engine/storage/locks/lock_file.h"
#include "tests/engine/storage/locks/lock_test_support.h"
#include "tests/support/helper_process.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace tdb;
using locktest::Await;
using locktest::LockPath;
using locktest::LogInSession;
using locktest::MovePath;
using locktest::ReadLockFile;
using locktest::Signal;
using toto::test::SpawnHelper;

// Spawns the "lock_session" helper with the directory and identifier as its first two arguments,
// followed by the script steps it carries out in order.
toto::test::HelperProcess Session(const toto::test::TempDir& dir, const std::string& id,
                                  std::vector<std::string> steps) {
  steps.insert(steps.begin(), {dir.Path(), id});
  return SpawnHelper("lock_session", steps);
}

// The helper creates the file, then takes and releases lock 3, the code that shows up as a write
// lock in the other tests. It stays logged in until it is signalled "go".
TEST(LockFileSessions, FirstSessionMakesFileAndLastLogOutDeletesIt) {
  toto::test::TempDir dir;
  TdwOSFileSystem fs;
  auto first = Session(dir, "11", {"in", "lock", "0", "3", "unlock", "3", "0", "signal", "in",
                                   "await", "go", "out"});
  ASSERT_TRUE(Await(dir.Path(), "in"));

  auto image = ReadLockFile(LockPath(dir.Path()));
  // 86 bytes is the 30-byte header plus one 56-byte slot.
  ASSERT_EQ(image.Bytes.size(), 86u);
  EXPECT_EQ(std::vector<std::uint8_t>(image.Bytes.begin(), image.Bytes.begin() + 6),
            (std::vector<std::uint8_t>{0x55, 0xCF, 0x4B, 0x83, 7, 0}));
  EXPECT_EQ(image.Header.ItemCount, 1);
  EXPECT_EQ(image.Header.SessionCount, 1);
  // The helper's write release raised the change count from 0 to 1.
  EXPECT_EQ(image.Header.ChangeCount, 1);
  EXPECT_EQ(image.Slots[0].Id, 11);
  EXPECT_EQ(image.Slots[0].Name, "Helper11");
  EXPECT_EQ(image.Slots[0].VitalSign, 255);
  // Byte 85 = 30 + 56 - 1, the last byte of slot 0, is held locked by the live helper; byte 84 is
  // not.
  EXPECT_TRUE(locktest::ByteLockedByOthers(LockPath(dir.Path()), 85));
  EXPECT_FALSE(locktest::ByteLockedByOthers(LockPath(dir.Path()), 84));
  ASSERT_TRUE(locktest::FileExists(MovePath(dir.Path())));

  auto second = LogInSession(fs, dir.Path(), 21);
  EXPECT_EQ(second->SessionSlot(), 1);
  // The second session appends slot 1: 30 + 2 * 56 = 142 bytes.
  EXPECT_EQ(ReadLockFile(LockPath(dir.Path())).Bytes.size(), 142u);
  EXPECT_TRUE(second->CheckUpdate()) << "a new session has seen no change yet";

  Signal(dir.Path(), "go");
  ASSERT_EQ(first.Wait(), 0);
  // After the helper logs out, one session is still counted and the file remains.
  EXPECT_EQ(ReadLockFile(LockPath(dir.Path())).Header.SessionCount, 1);

  second->LogOut();
  // The last LogOut removes both the lock file and the move file.
  EXPECT_FALSE(locktest::FileExists(LockPath(dir.Path())));
  EXPECT_FALSE(locktest::FileExists(MovePath(dir.Path())));

  auto third = LogInSession(fs, dir.Path(), 31);
  image = ReadLockFile(LockPath(dir.Path()));
  EXPECT_EQ(image.Bytes.size(), 86u);
  // A change count of 0, not 1, shows the file was created afresh.
  EXPECT_EQ(image.Header.ChangeCount, 0) << "made anew, not the old file";
  EXPECT_EQ(third->SessionSlot(), 0);
  EXPECT_TRUE(locktest::FileExists(MovePath(dir.Path())));
}

// The slots are 0 (id 1), 1 (helper 2) and 2 (id 3). After helper 2 leaves, helper 4 must take
// slot 1 instead of appending, so the file stays at 30 + 3 * 56 = 198 bytes.
TEST(LockFileSessions, FreeSlotBeforeTheEndIsReused) {
  toto::test::TempDir dir;
  TdwOSFileSystem fs;
  auto s0 = LogInSession(fs, dir.Path(), 1);
  auto leaving = Session(dir, "2", {"in", "signal", "in2", "await", "go2", "out"});
  ASSERT_TRUE(Await(dir.Path(), "in2"));
  auto s2 = LogInSession(fs, dir.Path(), 3);
  EXPECT_EQ(s2->SessionSlot(), 2);
  Signal(dir.Path(), "go2");
  ASSERT_EQ(leaving.Wait(), 0);

  auto arriving = Session(dir, "4", {"in", "signal", "in4", "await", "go4", "out"});
  ASSERT_TRUE(Await(dir.Path(), "in4"));
  const auto image = ReadLockFile(LockPath(dir.Path()));
  EXPECT_EQ(image.Bytes.size(), 30u + 3 * 56);
  EXPECT_EQ(image.Header.ItemCount, 3);
  EXPECT_EQ(image.Header.SessionCount, 3);
  EXPECT_EQ(image.Slots[1].Id, 4);
  Signal(dir.Path(), "go4");
  EXPECT_EQ(arriving.Wait(), 0);
}

// The helper takes a write lock and locks record 5, then hangs until it is killed. The next
// exclusive lock by the survivor sweeps the dead slot and clears its locks.
TEST(LockFileSessions, KilledSessionIsFoundByTheNextSweep) {
  toto::test::TempDir dir;
  TdwOSFileSystem fs;
  auto survivor = LogInSession(fs, dir.Path(), 1);
  int hijacks = 0;
  survivor->SetOnHijack([&] { ++hijacks; });
  auto victim = Session(dir, "2", {"in", "lock", "0", "3", "rec", "5", "signal", "ready", "hang"});
  ASSERT_TRUE(Await(dir.Path(), "ready"));
  auto image = ReadLockFile(LockPath(dir.Path()));
  EXPECT_EQ(image.Header.SessionCount, 2);
  EXPECT_EQ(image.Header.WriteLocks, 1);
  EXPECT_EQ(image.Slots[1].EditRecNo, 5);

  victim.Kill(SIGKILL);
  // The helper reports a signal death as 128 plus the signal number.
  EXPECT_EQ(victim.Wait(), 128 + SIGKILL);

  EXPECT_TRUE(survivor->LockExclusive()) << "alone once the dead session is swept";
  survivor->UnlockExclusive();
  EXPECT_EQ(hijacks, 1);
  image = ReadLockFile(LockPath(dir.Path()));
  EXPECT_EQ(image.Header.SessionCount, 1);
  EXPECT_EQ(image.Header.WriteLocks, 0);
  // The dead slot stays in the file, so there are still two items, and only the session count
  // drops.
  EXPECT_EQ(image.Header.ItemCount, 2);
  // Slot 1 starts at byte 86. Its first 55 bytes must be zero; the last byte, 141, is left out of
  // the check.
  EXPECT_EQ(std::vector<std::uint8_t>(image.Bytes.begin() + 86, image.Bytes.begin() + 86 + 55),
            std::vector<std::uint8_t>(55, 0));
  // The write lock and record 5 that the dead session held are free again.
  EXPECT_TRUE(survivor->LockTable(tltNone, tltWrite, true));
  EXPECT_TRUE(survivor->LockRecord(5));
  EXPECT_TRUE(survivor->LockExclusive());
  survivor->UnlockExclusive();
  EXPECT_EQ(hijacks, 1) << "a second sweep finds nobody dead";
}

// Two readers hold the table when a helper asks for a write lock and waits. A second helper's read
// request is then refused. When it waits, it is granted only after the writer has signalled
// "w-released".
TEST(LockFileSessions, WaitingWriterGoesBeforeNewReaders) {
  toto::test::TempDir dir;
  TdwOSFileSystem fs;
  auto r1 = LogInSession(fs, dir.Path(), 1);
  auto r2 = LogInSession(fs, dir.Path(), 2);
  ASSERT_TRUE(r1->LockTable(tltNone, tltRead, true));
  ASSERT_TRUE(r2->LockTable(tltNone, tltRead, true));

  auto writer = Session(dir, "3", {"in", "lock", "0", "3", "signal", "w-granted", "await",
                                   "w-release", "signal", "w-released", "unlock", "3", "0", "out"});
  // ReadLockFile throws on a missing or headerless file, so the existence check comes first. The
  // poll ends once the writer is counted as waiting.
  ASSERT_TRUE(locktest::PollUntil([&] {
    return locktest::FileExists(LockPath(dir.Path())) &&
           ReadLockFile(LockPath(dir.Path())).Header.WriteWaiters == 1;
  }));
  // A reader arriving now is refused, and when it waits it comes after the writer.
  auto reader = Session(dir, "4", {"in", "refused", "0", "1", "signal", "r-refused", "lock", "0",
                                   "1", "exists", "w-released", "unlock", "1", "0", "out"});
  ASSERT_TRUE(Await(dir.Path(), "r-refused"));
  // The writer must not have been granted while both read locks are held.
  EXPECT_FALSE(locktest::FileExists(dir.File("w-granted")));

  r1->UnlockTable(tltRead, tltNone);
  r2->UnlockTable(tltRead, tltNone);
  ASSERT_TRUE(Await(dir.Path(), "w-granted"));
  // While the writer holds the table, a new read lock is refused.
  EXPECT_FALSE(r1->LockTable(tltNone, tltRead, true));
  Signal(dir.Path(), "w-release");
  EXPECT_EQ(writer.Wait(), 0);
  EXPECT_EQ(reader.Wait(), 0);
  EXPECT_TRUE(r1->LockTable(tltNone, tltRead, true));
  const auto image = ReadLockFile(LockPath(dir.Path()));
  EXPECT_EQ(image.Header.LockWaiters, 0);
  EXPECT_EQ(image.Header.WriteWaiters, 0);
}

// A session alone on the table turns its read lock into a write lock at once. With a second reader
// present, a waiting conversion must time out and undo its waiting state.
TEST(LockFileSessions, ReaderConvertsToWriteAloneAndWaitsForASecondReader) {
  toto::test::TempDir dir;
  TdwOSFileSystem fs;
  auto a = LogInSession(fs, dir.Path(), 1);
  ASSERT_TRUE(a->LockTable(tltNone, tltRead, true));
  ASSERT_TRUE(a->LockTable(tltRead, tltWrite, true));
  auto image = ReadLockFile(LockPath(dir.Path()));
  EXPECT_EQ(image.Header.ReadLocks, 0);
  EXPECT_EQ(image.Header.WriteLocks, 1);
  a->UnlockTable(tltWrite, tltRead);

  auto other = Session(dir, "2", {"in", "lock", "0", "1", "signal", "b-read", "await", "b-go",
                                  "waiters", "1", "signal", "b-released", "unlock", "1", "0", "out"});
  ASSERT_TRUE(Await(dir.Path(), "b-read"));
  // With a 200 ms time-out, the 80 ms lower bound shows the call waited instead of failing at
  // once.
  a->SetLockTimeoutMs(200);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(a->LockTable(tltRead, tltWrite, false));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(80));
  image = ReadLockFile(LockPath(dir.Path()));
  EXPECT_EQ(image.Header.LockWaiters, 0);
  EXPECT_EQ(image.Header.WriteWaiters, 0);
  EXPECT_EQ(image.Header.ReadLocks, 2);
  // After the time-out the slot no longer asks for a lock, and a keeps its read lock.
  EXPECT_EQ(image.Slots[0].DesiredLock, tltNone);
  EXPECT_EQ(a->TableLock(), tltRead);

  a->SetLockTimeoutMs(TTdbLockFile::kDefaultLockTimeoutMs);
  Signal(dir.Path(), "b-go");
  // The helper signals "b-released" before it unlocks, so the file must exist by the time a gets
  // the write lock.
  EXPECT_TRUE(a->LockTable(tltRead, tltWrite, false));
  EXPECT_TRUE(locktest::FileExists(dir.File("b-released")));
  EXPECT_EQ(other.Wait(), 0);
}

// Another session's record lock refuses the same record but not others, and a session holds one
// edit record at a time. Another session's write lock refuses all record locks except to its
// holder.
TEST(LockFileSessions, RecordLocksOfOtherSessions) {
  toto::test::TempDir dir;
  TdwOSFileSystem fs;
  auto a = LogInSession(fs, dir.Path(), 1);
  auto editor = Session(dir, "2", {"in", "rec", "7", "signal", "h-rec", "await", "h-unrec", "unrec",
                                   "signal", "h-unrecd", "await", "h-exit", "out"});
  ASSERT_TRUE(Await(dir.Path(), "h-rec"));
  EXPECT_FALSE(a->LockRecord(7));
  // A refused record lock leaves the session with no edit record.
  EXPECT_EQ(a->GetLockedRecord(), 0);
  EXPECT_TRUE(a->LockRecord(8));
  Signal(dir.Path(), "h-unrec");
  ASSERT_TRUE(Await(dir.Path(), "h-unrecd"));
  EXPECT_TRUE(a->LockRecord(7));
  EXPECT_EQ(a->GetLockedRecord(), 7) << "the new edit record replaces the old";

  // A write lock of another session keeps record locks out; its holder may lock.
  auto b = LogInSession(fs, dir.Path(), 3);
  ASSERT_TRUE(b->LockTable(tltNone, tltWrite, true));
  EXPECT_FALSE(a->LockRecord(9));
  EXPECT_TRUE(b->LockRecord(9));
  // Moving record 7 into slot 3 moves a's edit lock along.
  b->SwitchRecordLock(7, 3);
  a->CheckUpdate();  // rereads a's slot
  EXPECT_EQ(a->GetLockedRecord(), 3);
  Signal(dir.Path(), "h-exit");
  EXPECT_EQ(editor.Wait(), 0);
}

// Checks when the table change count rises and which sessions CheckUpdate reports it to.
TEST(LockFileSessions, ReleasingWriteRaisesChangeCountForOthersOnly) {
  toto::test::TempDir dir;
  TdwOSFileSystem fs;
  auto a = LogInSession(fs, dir.Path(), 1);
  EXPECT_FALSE(a->CheckUpdate());
  auto writer = Session(dir, "2", {"in", "lock", "0", "3", "unlock", "3", "0", "changed", "0",
                                   "signal", "done", "await", "exit", "out"});
  ASSERT_TRUE(Await(dir.Path(), "done"));
  EXPECT_TRUE(a->CheckUpdate());
  EXPECT_EQ(a->TableChangeCount(), 1);
  // Once a's own count catches up with the table's, CheckUpdate reports no change until the
  // table's count moves again.
  a->SetSessionChangeCount(a->TableChangeCount());
  EXPECT_FALSE(a->CheckUpdate());
  ASSERT_TRUE(a->LockTable(tltNone, tltRead, true));
  a->UnlockTable(tltRead, tltNone);
  EXPECT_EQ(ReadLockFile(LockPath(dir.Path())).Header.ChangeCount, 1) << "reading changes nothing";
  ASSERT_TRUE(a->LockTable(tltNone, tltUpgrade, true));
  a->UnlockTable(tltUpgrade, tltNone);
  // Releasing an upgrade lock raised the count from 1 to 2, yet the releasing session itself sees
  // no update.
  EXPECT_EQ(ReadLockFile(LockPath(dir.Path())).Header.ChangeCount, 2);
  EXPECT_FALSE(a->CheckUpdate());
  Signal(dir.Path(), "exit");
  EXPECT_EQ(writer.Wait(), 0);
}

// b logs in after the first move, so it reads only moves made after its LogIn and never its own. a
// was logged in first and reads every move in the order written, b's included.
TEST(LockFileSessions, SessionReadsOnlyForeignMovesMadeAfterItsLogIn) {
  toto::test::TempDir dir;
  TdwOSFileSystem fs;
  auto a = LogInSession(fs, dir.Path(), 1);  // keeps the files alive between helpers
  auto mover = [&](const std::string& id, const std::string& from, const std::string& to) {
    auto p = Session(dir, id, {"in", "move", from, to, "out"});
    EXPECT_EQ(p.Wait(), 0);
  };
  mover("2", "5", "2");
  auto b = LogInSession(fs, dir.Path(), 3);
  mover("4", "9", "3");
  mover("5", "8", "4");
  b->AddRecordMove(7, 1);  // ahead of b's unread moves
  mover("6", "6", "5");

  auto readAll = [](TTdbLockFile& s) {
    std::vector<std::pair<int, int>> moves;
    std::int32_t from = 0, to = 0;
    while (s.ReadRecordMove(from, to)) moves.emplace_back(from, to);
    return moves;
  };
  using Moves = std::vector<std::pair<int, int>>;
  EXPECT_EQ(readAll(*b), (Moves{{9, 3}, {8, 4}, {6, 5}}));
  EXPECT_EQ(readAll(*a), (Moves{{5, 2}, {9, 3}, {8, 4}, {7, 1}, {6, 5}}));
  b->AddRecordMove(4, 2);
  EXPECT_EQ(readAll(*b), Moves{});
  EXPECT_EQ(readAll(*a), (Moves{{4, 2}}));
  // Six moves were added in all, at 8 bytes each, giving a 48-byte move file.
  EXPECT_EQ(locktest::ReadBytes(MovePath(dir.Path())).size(), 6u * 8);
}

TEST(LockFileSessions, UsageWaitersAndUnlockIfRequired) {
  toto::test::TempDir dir;
  TdwOSFileSystem fs;
  auto a = LogInSession(fs, dir.Path(), 1);
  auto b = LogInSession(fs, dir.Path(), 2);
  ASSERT_TRUE(a->LockTable(tltNone, tltRead, true));
  ASSERT_TRUE(b->LockTable(tltNone, tltUpgrade, true));
  // Only one session may hold an upgrade lock, so a cannot join b's.
  EXPECT_FALSE(a->LockTable(tltRead, tltUpgrade, true)) << "one upgrade lock at a time";
  ASSERT_TRUE(b->LockRecord(4));
  // With nobody waiting, the conditional unlock keeps a's read lock and returns false.
  EXPECT_FALSE(a->UnlockTableIfRequired(tltRead, tltNone)) << "nobody waits";
  // a cannot lock exclusively while b is logged in.
  EXPECT_FALSE(a->LockExclusive());
  b->SetMutexTimeoutMs(2000);
  b->WriteIndexCount(3);  // a refused LockExclusive leaves the mutex

  TTdbTableUsage usage;
  b->GetLockInfo(usage);
  EXPECT_EQ(b->TableIndexCount(), 3);
  EXPECT_EQ(usage.ItemCount, 2);
  EXPECT_EQ(usage.UserCount, 2);
  EXPECT_EQ(usage.ReadCount, 1);
  EXPECT_EQ(usage.UpgradeCount, 1);
  EXPECT_EQ(usage.WriteCount, 0);
  ASSERT_EQ(usage.UserInfo.size(), 2u);
  EXPECT_EQ(usage.UserInfo[0].Name, "Conn1");
  // Lock codes read back as 1 for read and 2 for upgrade.
  EXPECT_EQ(usage.UserInfo[0].TableLock, 1);
  EXPECT_EQ(usage.UserInfo[1].Id, 2);
  EXPECT_TRUE(usage.UserInfo[1].InUse);
  EXPECT_EQ(usage.UserInfo[1].TableLock, 2);
  EXPECT_EQ(usage.UserInfo[1].EditRecNo, 4);

  auto writer = Session(dir, "3", {"in", "lock", "0", "3", "signal", "granted", "unlock", "3", "0",
                                   "out"});
  // Polls until the helper's write request is counted as a waiter.
  ASSERT_TRUE(locktest::PollUntil([&] { return a->ReadLockWaiters() == 1; }));
  b->GetLockInfo(usage);
  EXPECT_EQ(usage.WaitCount, 1);
  EXPECT_EQ(usage.WaitWriteCount, 1);
  // Now a writer waits, so both conditional unlocks release, and the writer is granted afterwards.
  EXPECT_TRUE(a->UnlockTableIfRequired(tltRead, tltNone));
  EXPECT_TRUE(b->UnlockTableIfRequired(tltUpgrade, tltNone));
  EXPECT_EQ(writer.Wait(), 0);
  EXPECT_TRUE(locktest::FileExists(dir.File("granted")));
}

// While a holds the exclusive lock, b's LogIn waits at most its 150 ms mutex time-out, then fails
// with 104 and leaves b logged out. After a releases, b gets in, and a can no longer lock
// exclusively.
TEST(LockFileSessions, ExclusiveHolderKeepsOthersOutForABoundedTime) {
  toto::test::TempDir dir;
  TdwOSFileSystem fs;
  auto a = LogInSession(fs, dir.Path(), 1);
  ASSERT_TRUE(a->LockExclusive());
  TTdbLockFile b(fs);
  b.SetSessionId(2);
  b.SetMutexTimeoutMs(150);
  try {
    b.LogIn(locktest::BaseName(dir.Path()), 6, false);
    ADD_FAILURE() << "logged in past an exclusive holder";
  } catch (const ETdbEngine& e) {
    EXPECT_EQ(e.ErrorCode(), 104);
  }
  EXPECT_FALSE(b.IsLoggedIn());
  a->UnlockExclusive();
  b.LogIn(locktest::BaseName(dir.Path()), 6, false);
  EXPECT_EQ(b.SessionCount(), 2);
  EXPECT_FALSE(a->LockExclusive());
}

}  // namespace
