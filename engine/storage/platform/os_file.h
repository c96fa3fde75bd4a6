#pragma once
// The platform layer: the only code of the engine that calls the operating system.
//
// Error reporting follows the engine's convention: a failing call returns a negative
// value or false and leaves a Windows error code (see oserr in fs/file_system.h) in the
// calling thread's last error (GetLastOSError).
//
// Share modes: Linux has none, so an open file holds an open-file-description lock on
// a sentinel byte far beyond any data: shared opens hold a read lock there, exclusive
// opens a write lock. A second open that conflicts (in this or another process) fails
// with error 32 (sharing violation). Deny-read and deny-write opens count as
// exclusive. Creating, deleting or renaming a file that is open elsewhere fails with 32
// as well, so that a file in use is never truncated or unlinked under its users.
//
// Byte-range locks are open-file-description locks (F_OFD_SETLK): they belong to one
// open file, so two open files of one process exclude each other, as do processes.
#include <cstdint>
#include <string>
#include <vector>

namespace tdb::platform {

// The calling thread's last error, as a Windows error code.
int GetLastOSError();
void SetLastOSError(int code);
// Maps an errno value to the Windows error code the engine reports.
int WindowsErrorFromErrno(int err);
// A readable text for a Windows error code.
std::string SystemErrorMessage(int windowsCode);

class OsFile {
 public:
  OsFile() = default;
  ~OsFile();
  OsFile(OsFile&& other) noexcept;
  OsFile& operator=(OsFile&& other) noexcept;
  OsFile(const OsFile&) = delete;
  OsFile& operator=(const OsFile&) = delete;

  // Opens an existing file. mode: open bits 0 read, 1 write, 2 read-write; share bits
  // 0x10 exclusive, 0x20 deny write, 0x30 deny read, 0x40 (or 0) deny none.
  // On failure IsOpen() is false and the last error is set.
  static OsFile Open(const std::string& path, std::uint32_t mode);
  // Creates or truncates a file and opens it read-write, shared.
  static OsFile Create(const std::string& path);

  bool IsOpen() const { return FFd >= 0; }
  bool Writable() const { return FWritable; }
  // Both return the count transferred, or -1 on error.
  std::int64_t ReadAt(void* data, std::int64_t count, std::int64_t pos);
  std::int64_t WriteAt(const void* data, std::int64_t count, std::int64_t pos);
  std::int64_t Size();  // -1 on error
  bool Truncate(std::int64_t size);
  bool Sync();
  // Non-blocking lock of [start, end): 1 locked, 0 held by another open file,
  // -1 error. Locks exclusively when the file is writable, else shared.
  int Lock(std::int64_t start, std::int64_t end);
  bool Unlock(std::int64_t start, std::int64_t end);
  void Close();

 private:
  // One attempt; `raced` is set when the name was deleted or replaced between
  // opening and taking the share lock, and the attempt should be repeated.
  static OsFile OpenOnce(const std::string& path, std::uint32_t mode, bool& raced);
  static OsFile CreateOnce(const std::string& path, bool& raced);
  // The checks before a read or write: an open file, the access, a count and a
  // position that are not negative; false with the last error set otherwise.
  bool CanTransfer(bool accessGranted, std::int64_t count, std::int64_t pos) const;

  int FFd = -1;
  bool FWritable = false;
  bool FReadable = false;
};

// Offset of the byte whose locks emulate share modes. Byte-range locks through
// OsFile::Lock may not reach it.
constexpr std::int64_t kShareLockOffset = std::int64_t(1) << 62;

// Files and directories. All return false (and set the last error) on failure.
bool DeleteFile(const std::string& path);
bool RenameFile(const std::string& oldPath, const std::string& newPath);
// Renames source to target in one step, replacing an existing target; fails with 32
// when either is open. A crash leaves one of the two files under the target's name.
bool ReplaceFile(const std::string& source, const std::string& target);
// A second name for an existing file (a hard link); 183 when newPath exists.
bool LinkFile(const std::string& existing, const std::string& newPath);
// Makes the directory's entries (creations, renames, deletions) durable.
bool SyncDirectory(const std::string& dirPath);
bool CreateDirectory(const std::string& path);
bool RemoveDirectory(const std::string& path);
bool FileExists(const std::string& path);       // a file that is not a directory
bool DirectoryExists(const std::string& path);
// The directory of the running executable, with a trailing '/'.
std::string ExecutableDirectory();

// One entry of a directory, as a directory search reports it.
struct DirEntryInfo {
  std::string Name;            // name without directory
  bool IsDirectory = false;
  bool ReadOnly = false;       // the owner may not write it
  std::int64_t Size = 0;       // 0 for directories
  std::int64_t MTimeUnix = 0;  // modification time, seconds since 1970 (UTC)
};
// The entries of a directory, without "." and "..", in no particular order.
bool ListDirectory(const std::string& dirPath, std::vector<DirEntryInfo>& entries);
// The entry that a path names (symbolic links followed); Name is the last component.
bool StatPath(const std::string& path, DirEntryInfo& info);
// The process's current directory, with a trailing '/'.
std::string CurrentDirectory();

}  // namespace tdb::platform
