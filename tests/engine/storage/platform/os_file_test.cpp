/*
 * Tests the platform file layer against Windows-style behaviour on a POSIX system: errno values
 * mapped to Windows error codes held in a per-thread last error, positioned reads and writes, open
 * and share modes, byte-range locks, and directory, rename, link and replace operations.
 * Cross-process cases run the hold_open and try_open helpers through the test support library and
 * talk to them only through files and exit codes. HeldByHelper starts hold_open, waits for its
 * ready file and releases it by deleting the go file. Each failing call is checked both for its
 * result and for the code GetLastOSError reports afterwards.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <chrono>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "engine/storage/platform/os_file.h"
#include "tests/support/helper_process.h"
#include "tests/support/temp_dir.h"

namespace tdb::platform {
namespace {

// The ofstream is a temporary, so it is flushed and closed at the end of the statement and the
// text is on disk before the caller goes on.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(ErrnoMapping, MapsToWindowsCodes) {
  const struct {
    int err;
    int code;
  } cases[] = {
      {0, 0},          {ENOENT, 2},   {ENOTDIR, 3},   {EMFILE, 4},        {ENFILE, 4},
      {EACCES, 5},     {EPERM, 5},    {EROFS, 5},     {EISDIR, 5},        {EBADF, 6},
      {ENOMEM, 8},     {EAGAIN, 33},  {EEXIST, 80},   {EINVAL, 87},       {ENOSPC, 112},
      {EDQUOT, 112},   {ENOTEMPTY, 145}, {EBUSY, 170}, {ENAMETOOLONG, 206}, {ENOLCK, 1000},
      {EIO, 31},       {12345, 31},
  };
  // Several errno values share one code (EMFILE and ENFILE give 4; EACCES, EPERM, EROFS and EISDIR
  // give 5), and EIO as well as an unknown value such as 12345 fall through to 31.
  for (const auto& c : cases) EXPECT_EQ(WindowsErrorFromErrno(c.err), c.code) << "errno " << c.err;
}

TEST(ErrnoMapping, MessagesAndThreadLocalLastError) {
  EXPECT_EQ(SystemErrorMessage(2), "The system cannot find the file specified.");
  EXPECT_EQ(SystemErrorMessage(32).find("being used by another process") != std::string::npos,
            true);
  // A code with no system text, such as 99999, gets a generic sentence carrying the number.
  EXPECT_EQ(SystemErrorMessage(99999), "System error code 99999.");
  SetLastOSError(183);
  int other = -1;
  // The last error lives per thread: a new thread starts at 0 while the main thread keeps the 183
  // it set.
  std::thread([&] { other = GetLastOSError(); }).join();
  EXPECT_EQ(other, 0);
  EXPECT_EQ(GetLastOSError(), 183);
}

TEST(OsFile, ReadWriteSizeTruncate) {
  toto::test::TempDir dir;
  OsFile f = OsFile::Create(dir.File("a.bin"));
  ASSERT_TRUE(f.IsOpen());
  EXPECT_TRUE(f.Writable());
  // Writing 5 bytes at offset 10 grows the file to 15; asking for 32 bytes at 10 returns only the
  // 5 that exist, and a read wholly past the end returns 0, not -1.
  EXPECT_EQ(f.WriteAt("hello", 5, 10), 5);
  EXPECT_EQ(f.Size(), 15);
  char buf[32] = {};
  EXPECT_EQ(f.ReadAt(buf, 32, 10), 5);
  EXPECT_EQ(std::string(buf, 5), "hello");
  EXPECT_EQ(f.ReadAt(buf, 4, 100), 0);  // past the end
  // A negative offset is an error, -1 with last error 131, unlike the read past the end.
  EXPECT_EQ(f.ReadAt(buf, 4, -1), -1);
  EXPECT_EQ(GetLastOSError(), 131);
  EXPECT_TRUE(f.Truncate(12));
  EXPECT_EQ(f.Size(), 12);
  f.Close();
  // A closed OsFile fails reads with -1 and last error 6.
  EXPECT_EQ(f.ReadAt(buf, 1, 0), -1);
  EXPECT_EQ(GetLastOSError(), 6);

  // New files are readable and writable by the owner at least.
  struct stat st;
  ASSERT_EQ(::stat(dir.File("a.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0600, 0600u);

  // Create truncates an existing file.
  OsFile g = OsFile::Create(dir.File("a.bin"));
  ASSERT_TRUE(g.IsOpen()) << GetLastOSError();
  EXPECT_EQ(g.Size(), 0);
}

TEST(OsFile, OpenErrorsAndAccess) {
  toto::test::TempDir dir;
  // A missing file gives 2 but a missing parent directory gives 3, so the cases tell the two
  // apart.
  struct {
    std::string path;
    std::uint32_t mode;
    int error;
  } cases[] = {
      {dir.File("missing.bin"), 0x40, 2},
      {dir.File("nodir/missing.bin"), 0x40, 3},
      {dir.Path(), 0x40, 5},              // a directory is not a file
      {dir.File("x.bin"), 0x03, 87},      // no such open mode
      {dir.File("x.bin"), 0x50, 87},      // no such share mode
  };
  // x.bin is written only now, after the cases were built; it must exist so that the 87 of the two
  // mode cases comes from the mode and not from a missing file.
  WriteText(dir.File("x.bin"), "abc");
  for (const auto& c : cases) {
    OsFile f = OsFile::Open(c.path, c.mode);
    EXPECT_FALSE(f.IsOpen()) << c.path;
    EXPECT_EQ(GetLastOSError(), c.error) << c.path << " mode " << c.mode;
  }
  EXPECT_FALSE(OsFile::Create(dir.File("nodir/new.bin")).IsOpen());
  EXPECT_EQ(GetLastOSError(), 3);

  OsFile ro = OsFile::Open(dir.File("x.bin"), 0x40);
  ASSERT_TRUE(ro.IsOpen());
  // Mode 0x40 opens for reading only: the write and Truncate fail, the write with last error 5.
  EXPECT_FALSE(ro.Writable());
  EXPECT_EQ(ro.WriteAt("z", 1, 0), -1);
  EXPECT_EQ(GetLastOSError(), 5);
  EXPECT_FALSE(ro.Truncate(0));
  // Mode 0x41 opens for writing only, so a read fails with the same code 5.
  OsFile wo = OsFile::Open(dir.File("x.bin"), 0x41);
  ASSERT_TRUE(wo.IsOpen());
  char c;
  EXPECT_EQ(wo.ReadAt(&c, 1, 0), -1);
  EXPECT_EQ(GetLastOSError(), 5);
}

// Share modes: which second open succeeds after a first one.
TEST(OsFileShare, SecondOpenInSameProcess) {
  toto::test::TempDir dir;
  const std::string path = dir.File("s.bin");
  WriteText(path, "data");
  // Every pair with a 0x1x mode on either side is refused, as is 0x40 after 0x20, while opens with
  // 0x00, 0x02, 0x40 and 0x42 admit one another. Both OsFiles live for one loop pass only, so each
  // case starts with the file closed.
  const struct {
    std::uint32_t first, second;
    bool ok;
  } cases[] = {
      {0x42, 0x42, true},  {0x40, 0x42, true},  {0x42, 0x40, true},  {0x00, 0x02, true},
      {0x12, 0x42, false}, {0x12, 0x40, false}, {0x10, 0x40, false}, {0x12, 0x12, false},
      {0x42, 0x12, false}, {0x40, 0x10, false}, {0x42, 0x10, false}, {0x20, 0x40, false},
  };
  for (const auto& c : cases) {
    OsFile a = OsFile::Open(path, c.first);
    ASSERT_TRUE(a.IsOpen()) << std::hex << c.first;
    OsFile b = OsFile::Open(path, c.second);
    EXPECT_EQ(b.IsOpen(), c.ok) << std::hex << c.first << " then " << c.second;
    if (!c.ok) {
      // Refusals all report 32, the code whose message mentions another process using the file, as
      // MessagesAndThreadLocalLastError checks.
      EXPECT_EQ(GetLastOSError(), 32);
    }
  }
  // Closing the exclusive open lets others in again.
  OsFile a = OsFile::Open(path, 0x12);
  ASSERT_TRUE(a.IsOpen());
  a.Close();
  EXPECT_TRUE(OsFile::Open(path, 0x42).IsOpen());
}

// Without write permission an exclusive open cannot hold a write lock; it still keeps
// other exclusive opens out.
TEST(OsFileShare, ExclusiveOpenOfReadOnlyFile) {
  // Root ignores file permissions, so the 0444 mode would not restrict the opens below.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not apply to root";
  toto::test::TempDir dir;
  const std::string path = dir.File("ro.bin");
  WriteText(path, "data");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  OsFile a = OsFile::Open(path, 0x10);
  ASSERT_TRUE(a.IsOpen());
  EXPECT_FALSE(OsFile::Open(path, 0x10).IsOpen());
  EXPECT_EQ(GetLastOSError(), 32);
  char buf[4];
  EXPECT_EQ(a.ReadAt(buf, 4, 0), 4);
  EXPECT_EQ(a.WriteAt(buf, 1, 0), -1);
}

TEST(OsFileShare, FileInUseIsNotCreatedDeletedOrRenamed) {
  toto::test::TempDir dir;
  const std::string path = dir.File("u.bin");
  WriteText(path, "data");
  {
    OsFile a = OsFile::Open(path, 0x40);
    ASSERT_TRUE(a.IsOpen());
    // While any open exists, Create, DeleteFile and RenameFile are all refused with 32 and leave
    // the contents as they were.
    EXPECT_FALSE(OsFile::Create(path).IsOpen());
    EXPECT_EQ(GetLastOSError(), 32);
    EXPECT_FALSE(DeleteFile(path));
    EXPECT_EQ(GetLastOSError(), 32);
    EXPECT_FALSE(RenameFile(path, dir.File("v.bin")));
    EXPECT_EQ(GetLastOSError(), 32);
    char buf[4];
    EXPECT_EQ(a.ReadAt(buf, 4, 0), 4);  // contents untouched
    EXPECT_EQ(std::string(buf, 4), "data");
  }
  // a is destroyed at the end of the block, so the rename and the delete now go through.
  EXPECT_TRUE(RenameFile(path, dir.File("v.bin")));
  EXPECT_TRUE(DeleteFile(dir.File("v.bin")));
  EXPECT_FALSE(FileExists(dir.File("v.bin")));
}

// Opens a file with the mode given in hex and optionally locks [start, end); then
// signals "<go>.ready" and holds everything until the parent removes <go>.
TOTO_TEST_HELPER(hold_open) {
  // args are the path, the hex mode, the go file and, optionally, start and end of a range; exit
  // code 10 means the open failed and 11 that the lock was not granted.
  const std::string& path = args[0];
  auto mode = static_cast<std::uint32_t>(std::stoul(args[1], nullptr, 16));
  const std::string& go = args[2];
  OsFile f = OsFile::Open(path, mode);
  if (!f.IsOpen()) return 10;
  if (args.size() > 4 && f.Lock(std::stoll(args[3]), std::stoll(args[4])) != 1) return 11;
  WriteText(go + ".ready", "");
  // Polls once per millisecond for at most 60000 rounds, so a parent that never deletes the go
  // file still sees the helper exit after at least a minute.
  for (int i = 0; i < 60000 && FileExists(go); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return 0;
}

// Tries to open (mode in hex); exit code 0 when it opened, else the last error. With a
// range, also tries to lock it: exit code 100 + the lock result.
TOTO_TEST_HELPER(try_open) {
  OsFile f = OsFile::Open(args[0], static_cast<std::uint32_t>(std::stoul(args[1], nullptr, 16)));
  if (!f.IsOpen()) return GetLastOSError();
  // The exit code is the lock result plus 100: 100 when refused (0), 101 when granted (1), 99 on
  // error (-1).
  if (args.size() > 3) return 100 + f.Lock(std::stoll(args[2]), std::stoll(args[3]));
  return 0;
}

class HeldByHelper {
 public:
  // The go file must exist before the helper starts, since hold_open keeps holding only while it
  // exists; its path is inserted as the third argument, turning {path, mode, start, end} into the
  // order hold_open reads.
  HeldByHelper(const toto::test::TempDir& dir, std::vector<std::string> args) : FGo(dir.File("go")) {
    WriteText(FGo, "");
    args.insert(args.begin() + 2, FGo);
    FProcess = toto::test::SpawnHelper("hold_open", args);
    // Waiting for the ready file ensures the helper holds the file, and its lock, before the
    // test's checks run.
    EXPECT_TRUE(toto::test::WaitForFile(FGo + ".ready"));
  }
  ~HeldByHelper() {
    ::unlink(FGo.c_str());
    EXPECT_EQ(FProcess.Wait(), 0);
  }

 private:
  std::string FGo;
  toto::test::HelperProcess FProcess;
};

TEST(OsFileShare, ExclusiveOpenExcludesOtherProcess) {
  toto::test::TempDir dir;
  const std::string path = dir.File("x.bin");
  WriteText(path, "data");
  {
    // hold_open reads "12" as hex, so the helper holds the file with 0x12.
    HeldByHelper held(dir, {path, "12"});
    EXPECT_FALSE(OsFile::Open(path, 0x40).IsOpen());
    EXPECT_EQ(GetLastOSError(), 32);
    EXPECT_FALSE(OsFile::Open(path, 0x10).IsOpen());
    EXPECT_EQ(GetLastOSError(), 32);
    EXPECT_FALSE(DeleteFile(path));
    EXPECT_EQ(GetLastOSError(), 32);
  }
  // This process holds it exclusively now; the other process is refused.
  {
    OsFile mine = OsFile::Open(path, 0x12);
    ASSERT_TRUE(mine.IsOpen());
    // try_open exits with the open's last error, here 32.
    EXPECT_EQ(toto::test::SpawnHelper("try_open", {path, "40"}).Wait(), 32);
  }
  // Shared here, shared there is fine; exclusive there is not.
  OsFile shared = OsFile::Open(path, 0x42);
  ASSERT_TRUE(shared.IsOpen());
  // Shared opens in both processes coexist, while an exclusive 0x12 open from the other process
  // meets this process's 0x42 and is refused.
  EXPECT_EQ(toto::test::SpawnHelper("try_open", {path, "42"}).Wait(), 0);
  EXPECT_EQ(toto::test::SpawnHelper("try_open", {path, "12"}).Wait(), 32);
}

TEST(OsFileLock, OpenFilesOfOneProcessExcludeEachOther) {
  toto::test::TempDir dir;
  const std::string path = dir.File("l.bin");
  WriteText(path, "");
  OsFile a = OsFile::Open(path, 0x42);
  OsFile b = OsFile::Open(path, 0x42);
  ASSERT_TRUE(a.IsOpen() && b.IsOpen());
  // Ranges are half-open: a holds 768..777, so b is refused at 777 and for 760..768 but granted
  // 778 and 0..767; a refusal returns 0 with last error 33, not -1.
  EXPECT_EQ(a.Lock(768, 778), 1);
  EXPECT_EQ(a.Lock(768, 769), 1);  // the same open file may lock its own range again
  EXPECT_EQ(b.Lock(777, 778), 0);  // overlaps
  EXPECT_EQ(GetLastOSError(), 33);
  EXPECT_EQ(b.Lock(760, 769), 0);
  EXPECT_EQ(b.Lock(778, 779), 1);  // [start, end): 778 is free
  EXPECT_EQ(b.Lock(0, 768), 1);
  // After a unlocks 768..777, b can lock inside that range.
  EXPECT_TRUE(a.Unlock(768, 778));
  EXPECT_EQ(b.Lock(770, 771), 1);
  b.Close();  // closing drops every lock of that open file
  // Closing b released 0..767, 770 and 778, so a can take 0..999 whole.
  EXPECT_EQ(a.Lock(0, 1000), 1);

  // Read-only opens take shared locks, which coexist but exclude writers.
  OsFile r1 = OsFile::Open(path, 0x40);
  OsFile r2 = OsFile::Open(path, 0x40);
  // r1 and r2 overlap at 2005 and both succeed; a, opened with 0x42, is refused at 2009 inside
  // r1's range.
  EXPECT_EQ(r1.Lock(2000, 2010), 1);
  EXPECT_EQ(r2.Lock(2005, 2006), 1);
  EXPECT_EQ(a.Lock(2009, 2010), 0);

  // Bad ranges are errors, not refusals; an empty range is trivially locked.
  EXPECT_EQ(a.Lock(10, 5), -1);
  EXPECT_EQ(GetLastOSError(), 87);
  EXPECT_EQ(a.Lock(-1, 5), -1);
  EXPECT_EQ(a.Lock(kShareLockOffset - 1, kShareLockOffset + 1), -1);
  EXPECT_EQ(a.Lock(3000, 3000), 1);
}

TEST(OsFileLock, LocksExcludeOtherProcess) {
  toto::test::TempDir dir;
  const std::string path = dir.File("l.bin");
  WriteText(path, "");
  // The helper opens with 0x42 and locks 100..109; this process is refused at 105 but gets
  // 110..119, and the probes show that lock keeps the other process out at 115 (exit 100) while
  // 120 is free (exit 101).
  HeldByHelper held(dir, {path, "42", "100", "110"});
  OsFile f = OsFile::Open(path, 0x42);
  ASSERT_TRUE(f.IsOpen());
  EXPECT_EQ(f.Lock(105, 106), 0);
  EXPECT_EQ(f.Lock(110, 120), 1);
  EXPECT_EQ(toto::test::SpawnHelper("try_open", {path, "42", "115", "116"}).Wait(), 100);
  EXPECT_EQ(toto::test::SpawnHelper("try_open", {path, "42", "120", "121"}).Wait(), 101);
}

TEST(FileOps, DirectoriesAndRenames) {
  toto::test::TempDir dir;
  // A second CreateDirectory fails with 183, the code LinkFile and RenameFile also give for an
  // existing target; a missing parent gives 3, as for files.
  EXPECT_TRUE(CreateDirectory(dir.File("d")));
  EXPECT_FALSE(CreateDirectory(dir.File("d")));
  EXPECT_EQ(GetLastOSError(), 183);
  EXPECT_FALSE(CreateDirectory(dir.File("none/d")));
  EXPECT_EQ(GetLastOSError(), 3);
  EXPECT_TRUE(DirectoryExists(dir.File("d")));
  EXPECT_FALSE(FileExists(dir.File("d")));
  WriteText(dir.File("d/f"), "1");
  WriteText(dir.File("g"), "2");
  EXPECT_TRUE(FileExists(dir.File("d/f")));
  // A non-empty directory is not removed; 145 is the code ENOTEMPTY maps to.
  EXPECT_FALSE(RemoveDirectory(dir.File("d")));
  EXPECT_EQ(GetLastOSError(), 145);
  EXPECT_FALSE(RenameFile(dir.File("g"), dir.File("d/f")));  // never replaces
  EXPECT_EQ(GetLastOSError(), 183);
  EXPECT_FALSE(RenameFile(dir.File("missing"), dir.File("h")));
  EXPECT_EQ(GetLastOSError(), 2);
  // g moves into d as h, so d holds two files that must be deleted before RemoveDirectory
  // succeeds.
  EXPECT_TRUE(RenameFile(dir.File("g"), dir.File("d/h")));
  EXPECT_FALSE(DeleteFile(dir.File("missing")));
  EXPECT_EQ(GetLastOSError(), 2);
  EXPECT_FALSE(DeleteFile(dir.File("none/missing")));
  EXPECT_EQ(GetLastOSError(), 3);
  EXPECT_TRUE(DeleteFile(dir.File("d/f")));
  EXPECT_TRUE(DeleteFile(dir.File("d/h")));
  EXPECT_TRUE(RemoveDirectory(dir.File("d")));
  EXPECT_FALSE(RemoveDirectory(dir.File("d")));
  EXPECT_EQ(GetLastOSError(), 2);

  // Every earlier entry has been deleted or removed by now, so e is the only entry: the listing
  // holds no . or .. and gives the file size, 5.
  std::vector<DirEntryInfo> entries;
  WriteText(dir.File("e"), "12345");
  ASSERT_TRUE(ListDirectory(dir.Path(), entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].Name, "e");
  EXPECT_EQ(entries[0].Size, 5);
  // A missing directory makes ListDirectory fail with 3.
  EXPECT_FALSE(ListDirectory(dir.File("none"), entries));
  EXPECT_EQ(GetLastOSError(), 3);

  std::string exeDir = ExecutableDirectory();
  EXPECT_EQ(exeDir.back(), '/');
  EXPECT_TRUE(DirectoryExists(exeDir));
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads the whole file as bytes; a file that cannot be opened gives an empty string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(FileOps, ReplaceLinkAndSyncDirectory) {
  toto::test::TempDir dir;
  WriteText(dir.File("old"), "old");
  WriteText(dir.File("new"), "new");
  // A second name for the old file, then the new one takes the name in one step.
  EXPECT_TRUE(LinkFile(dir.File("old"), dir.File("old.bak")));
  EXPECT_FALSE(LinkFile(dir.File("old"), dir.File("old.bak")));
  EXPECT_EQ(GetLastOSError(), 183);
  // ReplaceFile puts new under the name old and removes the name new, while old.bak keeps the
  // earlier contents because it names the replaced file itself.
  EXPECT_TRUE(ReplaceFile(dir.File("new"), dir.File("old")));
  EXPECT_EQ(ReadText(dir.File("old")), "new");
  EXPECT_EQ(ReadText(dir.File("old.bak")), "old");
  EXPECT_FALSE(FileExists(dir.File("new")));
  // SyncDirectory succeeds on the temp directory and fails with 3 for a missing one.
  EXPECT_TRUE(SyncDirectory(dir.Path()));
  EXPECT_FALSE(SyncDirectory(dir.File("none")));
  EXPECT_EQ(GetLastOSError(), 3);
  // A file in use is not replaced.
  WriteText(dir.File("other"), "other");
  OsFile open = OsFile::Open(dir.File("old"), 0x42);
  ASSERT_TRUE(open.IsOpen());
  // Like Create, DeleteFile and RenameFile, ReplaceFile is refused with 32 while the target is
  // open, and succeeds once it is closed.
  EXPECT_FALSE(ReplaceFile(dir.File("other"), dir.File("old")));
  EXPECT_EQ(GetLastOSError(), 32);
  open.Close();
  EXPECT_TRUE(ReplaceFile(dir.File("other"), dir.File("old")));
  EXPECT_EQ(ReadText(dir.File("old")), "other");
}

}  // namespace
}  // namespace tdb::platform
