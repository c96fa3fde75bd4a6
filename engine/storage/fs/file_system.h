#pragma once
// The abstract file system through which the engine reads and writes every file.
//
// Files are addressed by path and, once open, by an integer handle (valid when >= 0).
// Positions and sizes are 64-bit. Failing calls return a negative value or false and
// leave a Windows error code for GetLastError (2 file not found, 3 path not found,
// 5 access denied, 6 invalid handle, 32 sharing violation, 33 lock violation,
// 80 file exists, 183 already exists). Two implementations: the operating system's
// directories (TdwOSFileSystem) and the single-file container (TdwCompoundFileIntf).
#include <cstdint>
#include <memory>
#include <string>

namespace tdb {

// Open and share bits of a file mode.
constexpr std::uint32_t fmOpenRead = 0x00;
constexpr std::uint32_t fmOpenWrite = 0x01;
constexpr std::uint32_t fmOpenReadWrite = 0x02;
constexpr std::uint32_t fmShareExclusive = 0x10;
constexpr std::uint32_t fmShareDenyWrite = 0x20;
constexpr std::uint32_t fmShareDenyRead = 0x30;
constexpr std::uint32_t fmShareDenyNone = 0x40;

// File attributes used by directory searches.
constexpr std::int32_t faReadOnly = 0x01;
constexpr std::int32_t faDirectory = 0x10;
constexpr std::int32_t faAnyFile = 0x1FF;

// Windows error codes the file systems report.
namespace oserr {
constexpr int kSuccess = 0;
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kInvalidHandle = 6;
constexpr int kNotEnoughMemory = 8;
constexpr int kInvalidData = 13;
constexpr int kNotReady = 21;
constexpr int kWriteFault = 29;
constexpr int kReadFault = 30;
constexpr int kSharingViolation = 32;
constexpr int kLockViolation = 33;
constexpr int kHandleEof = 38;
constexpr int kNotSupported = 50;
constexpr int kFileExists = 80;
constexpr int kInvalidParameter = 87;
constexpr int kDiskFull = 112;
constexpr int kInvalidName = 123;
constexpr int kDirNotEmpty = 145;
constexpr int kBusy = 170;
constexpr int kAlreadyExists = 183;
constexpr int kFilenameTooLong = 206;
constexpr int kNoLockingSupport = 1000;  // engine code: the file system cannot lock
}  // namespace oserr

// Implementation-specific state of a running directory search.
struct TdwFindState {
  virtual ~TdwFindState() = default;
};

struct TdwFindFileRec {
  std::int32_t Time = 0;   // modification time, packed DOS date-time
  std::int64_t Size = 0;
  std::int32_t Attr = 0;   // faDirectory for a directory
  std::string Name;
  std::int32_t ExcludeAttr = 0;
  std::int32_t FindHandle = -1;
  std::unique_ptr<TdwFindState> FindData;  // operating-system search state
  std::int32_t DirIndex = -1;              // container: index of the entry found
  void* VirtDir = nullptr;                 // container: the directory being searched
  std::string PathPattern;                 // container: the name pattern (<= 259 chars)
};

inline bool IsValidHandle(int handle) { return handle >= 0; }

class TdwFileSystem {
 public:
  virtual ~TdwFileSystem() = default;

  // Base directory with a trailing delimiter; the default is the delimiter alone.
  virtual std::string GetBaseDirectory() const;
  // The path delimiter of this file system.
  virtual char GetDelimiter() const = 0;
  // Unit of I/O for the page manager, in bytes.
  virtual int GetPageSize() const = 0;
  virtual void SetPageSize(int size) = 0;
  virtual void SetLastError(int code) = 0;
  virtual void Open() {}
  virtual void Close() {}
  virtual bool SupportsExclusiveFiles() const = 0;
  virtual int GetLastError() = 0;
  // Creates or truncates a file and opens it read-write; a handle or a negative value.
  virtual int CreateFile(const std::string& filePath) = 0;
  // Opens an existing file with open and share bits; a handle or a negative value.
  virtual int OpenFile(const std::string& filePath, std::uint32_t mode) = 0;
  // Reads up to count bytes at pos; the count read, negative on error.
  virtual std::int64_t FileRead(int handle, void* data, std::int64_t count, std::int64_t pos) = 0;
  // Writes count bytes at pos; the count written.
  virtual std::int64_t FileWrite(int handle, const void* data, std::int64_t count,
                                 std::int64_t pos) = 0;
  virtual std::int64_t GetFileSize(int handle) = 0;
  virtual void SetFileSize(int handle, std::int64_t size) = 0;
  virtual bool EndOfFile(int handle, std::int64_t pos) = 0;
  // Makes every write to the file so far durable, so that it survives a crash of the
  // machine; false with the error code set when that failed. A commit that promises
  // durability calls it. A file system without durable storage has nothing to do.
  virtual bool FlushFile(int /*handle*/) { return true; }
  // Brackets writes (to one or several files) that must reach the disk as one whole:
  // a file system that commits its changes in steps (the single-file container)
  // commits none of them before the last EndUpdate; calls nest. Nothing is locked and
  // nothing waits: other writers go on, their changes join the same commit. The
  // default has nothing to bracket. Use TdwFileSystemUpdate.
  virtual void BeginUpdate() {}
  virtual void EndUpdate() {}
  virtual void CloseFile(int handle) = 0;
  // Byte-range lock of [startPos, endPos): 1 locked, 0 not possible now, negative error.
  virtual int LockFile(int handle, std::int64_t startPos, std::int64_t endPos, bool writeLock) = 0;
  virtual int UnlockFile(int handle, std::int64_t startPos, std::int64_t endPos,
                         bool writeLock) = 0;
  virtual bool CreateDir(const std::string& dirPath) = 0;
  virtual bool RemoveDir(const std::string& dirPath) = 0;
  // Path may end in a pattern.
  virtual bool FindFirstFile(const std::string& path, std::int32_t attr, TdwFindFileRec& rec) = 0;
  virtual bool FindNextFile(TdwFindFileRec& rec) = 0;
  virtual void FindFileClose(TdwFindFileRec& rec) = 0;
  virtual bool DeleteFile(const std::string& fileName) = 0;
  virtual int Clear() { return 0; }
  virtual bool RenameFile(const std::string& oldName, const std::string& newName) = 0;
  // Full path of a relative name.
  virtual std::string ExpandFileName(const std::string& fileName) = 0;
  virtual bool ForcePath(const std::string& /*dirPath*/) { return true; }

  bool PhysicallyExclusive() const { return FPhysicallyExclusive; }
  void SetPhysicallyExclusive(bool value) { FPhysicallyExclusive = value; }

  // A search with attribute 0 that finds an entry without the directory attribute.
  bool FileExists(const std::string& fileName);
  // A search with faDirectory whose hit carries faDirectory (trailing delimiter ignored).
  bool DirectoryExists(const std::string& dirName);
  // 1000: "No locking support"; other codes from 1000 "Unknown reason"; else the
  // system's text for the error code.
  std::string GetErrorMessage(int errorCode) const;
  // Copies one file in blocks of 4096 bytes within this file system (into Target's
  // directory when Target is a directory); true once the last, shorter block is written.
  bool CopyFile(const std::string& source, const std::string& target);
  // Copies a directory tree from another file system into this one, in blocks of
  // 32768 bytes; failures raise EInOutError.
  void CopyFrom(TdwFileSystem& source, const std::string& srcDirName,
                const std::string& dstDirName);

 protected:
  bool FPhysicallyExclusive = false;
};

// BeginUpdate .. EndUpdate for the length of a scope.
class TdwFileSystemUpdate {
 public:
  explicit TdwFileSystemUpdate(TdwFileSystem& fs) : FFs(fs) { FFs.BeginUpdate(); }
  ~TdwFileSystemUpdate() { FFs.EndUpdate(); }
  TdwFileSystemUpdate(const TdwFileSystemUpdate&) = delete;
  TdwFileSystemUpdate& operator=(const TdwFileSystemUpdate&) = delete;

 private:
  TdwFileSystem& FFs;
};

}  // namespace tdb
