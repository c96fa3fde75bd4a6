#pragma once
// The file-system interface on a single-file container. One object is one client of
// the container; clients of the same file name in a process share one
// TdwCompoundFileImpl (unless SharedAccess is switched off).
//
// Paths use the backslash as delimiter. Handles are i + 32 for position i of the
// client's list of open files, so 0..31 are never issued. Failing operations return
// -1 or false and leave a Windows error code: 2 file not found, 3 path not found,
// 6 invalid handle, 32 sharing violation (the needed lock could not be had),
// 183 already exists. GetLastError returns the code once.
//
// Threads: a client may be used by several threads; every call takes the
// container's critical section for its own length only. Lock order: a caller's own
// locks (the page manager's, say) before the container's critical section; the
// container calls nothing outside itself while holding it (never the page manager),
// and its background thread only ever tries the section without waiting. Logical
// locks (BeginRead/BeginWrite, LockFile) are counts of the client, not a held mutex:
// another thread that needs a conflicting lock waits up to 1.5 s for it to end and
// then fails with 32.
//
// Memory: one open container holds at most its cache budget (CacheBudget, default
// 8 MiB) in cached tiles, plus the allocation table (4 bytes per tile, pinned), the
// tiles of the table and directories that one commit changes, and a chain index of
// 4 bytes per tile of each file in use. An open database on a container is bounded by
// container budget + page-manager limit.
#include <atomic>
#include <cstdint>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/fs/file_system.h"

namespace tdb {

class TdwCompoundFileImpl;
class TdwVirtualFile;

// Called by PerformCheck for every defect with the name of the chain concerned.
using TdwCompoundFileDefectEvent =
    std::function<void(const std::string& filePath, const std::string& message)>;

class TdwCompoundFileIntf : public TdwFileSystem {
 public:
  explicit TdwCompoundFileIntf(std::string fileName = {});
  ~TdwCompoundFileIntf() override;

  // True when the file begins with the container magic, and when it cannot be
  // opened at all (a database that does not exist yet); false for a file shorter
  // than four bytes or with another beginning.
  static bool IsCompoundFile(const std::string& fileName);
  // Creates a new, empty container under FileName and leaves it closed.
  void NewFile();

  const std::string& FileName() const { return FFileName; }
  void SetFileName(const std::string& fileName);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value);
  bool Exclusive() const { return FExclusive; }
  void SetExclusive(bool value);
  bool SharedAccess() const { return FSharedAccess; }
  // Raises "Compound file is already open." while open.
  void SetSharedAccess(bool value);
  bool IsOpen() const;
  char Delimiter() const { return FDelimiter; }
  // Open and share bits the container file is opened with.
  std::uint32_t FileMode() const;
  std::int32_t PageCount();
  std::int64_t FreePagesCount();
  bool HasOpenFiles();

  // Explicit logical locks of this client (see the locking notes in the
  // implementation); a failing begin returns false.
  bool BeginRead();
  void EndRead();
  bool BeginWrite();
  void EndWrite();

  // The byte budget of the tile cache (shared by every client of the container):
  // clean tiles beyond it are dropped, least recently used first. Set before or
  // after opening; default kDefaultContainerCacheBytes (8 MiB).
  std::size_t CacheBudget() const;
  void SetCacheBudget(std::size_t bytes);
  // Bytes the tile cache holds now.
  std::size_t CacheBytes();

  // Rebuilds the container without free tiles.
  void Compress();
  // Checks the closed container; returns the number of defects.
  int PerformCheck(const TdwCompoundFileDefectEvent& onDefect);
  void ExportFile(const std::string& filePath, const std::string& target);
  void ExportFiles(const std::string& mask, const std::string& dirName, bool recurse);

  // Inspection.
  bool GetPageData(std::int32_t pageNo, std::vector<std::uint8_t>& bytes);
  std::int32_t GetFirstPageNo(const std::string& filePath);
  std::int32_t GetFreeListPage();
  std::int32_t GetSuccessorPage(std::int32_t pageNo);

  // TdwFileSystem
  char GetDelimiter() const override { return FDelimiter; }
  int GetPageSize() const override;
  void SetPageSize(int size) override { FPageSize = size; }
  void SetLastError(int code) override { FLastError = code; }
  void Open() override;
  void Close() override;
  bool SupportsExclusiveFiles() const override { return false; }
  int GetLastError() override;
  int CreateFile(const std::string& filePath) override;
  int OpenFile(const std::string& filePath, std::uint32_t mode) override;
  std::int64_t FileRead(int handle, void* data, std::int64_t count, std::int64_t pos) override;
  std::int64_t FileWrite(int handle, const void* data, std::int64_t count,
                         std::int64_t pos) override;
  std::int64_t GetFileSize(int handle) override;
  void SetFileSize(int handle, std::int64_t size) override;
  bool EndOfFile(int handle, std::int64_t pos) override;
  void CloseFile(int handle) override;
  // Commits the container durably (the whole container, not only this file).
  bool FlushFile(int handle) override;
  // No commit but an explicit one (FlushFile, Close) while any client of the container
  // has an update open; the background thread commits after the last one ends.
  void BeginUpdate() override;
  void EndUpdate() override;
  int LockFile(int handle, std::int64_t startPos, std::int64_t endPos, bool writeLock) override;
  int UnlockFile(int handle, std::int64_t startPos, std::int64_t endPos, bool writeLock) override;
  bool CreateDir(const std::string& dirPath) override;
  bool RemoveDir(const std::string& dirPath) override;
  bool FindFirstFile(const std::string& path, std::int32_t attr, TdwFindFileRec& rec) override;
  bool FindNextFile(TdwFindFileRec& rec) override;
  void FindFileClose(TdwFindFileRec& rec) override;
  bool DeleteFile(const std::string& fileName) override;
  bool RenameFile(const std::string& oldName, const std::string& newName) override;
  std::string ExpandFileName(const std::string& fileName) override;

 private:
  class LogicalLock;
  // Both raise a failure of the background thread that no call has reported yet.
  void CheckOpen();
  void CheckWritable();
  // Whether the handle is one of this client's (else last error 6).
  bool ValidHandle(int handle);
  // Commits a size change unless the client holds a write lock around the call.
  void CommitUnlessNested();
  bool Fail(int code);
  TdwVirtualFile* HandleFile(int handle);
  int AddHandle(TdwVirtualFile* file);
  bool SearchFrom(const std::string& dirPath, TdwFindFileRec& rec, std::int32_t start);
  void ExportTree(const std::string& dirPath, const std::string& pattern,
                  const std::string& target, bool recurse, std::vector<std::int32_t>& seen);

  std::shared_ptr<TdwCompoundFileImpl> FCompoundFileImpl;
  int FClientHdl = 0;
  bool FReadOnly = false;
  bool FExclusive = false;
  // Guarded by the container's critical section.
  std::vector<TdwVirtualFile*> FFileHandles;
  char FDelimiter = '\\';
  std::atomic<int> FLastError{0};
  int FPageSize = 8192;
  std::string FFileName;
  std::size_t FCacheBudget;
  bool FSharedAccess = true;
};

}  // namespace tdb
