#pragma once
// The operating system's files below a base directory.
//
// A relative path is joined to the base directory before every call; with an empty
// base directory paths are passed on unchanged. Handles are small integers that index
// the open files of this file system; they are safe to use from several threads.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/storage/fs/file_system.h"

namespace tdb {

namespace platform {
class OsFile;
}

class TdwOSFileSystem : public TdwFileSystem {
 public:
  TdwOSFileSystem() = default;
  explicit TdwOSFileSystem(const std::string& baseDirectory) { SetBaseDirectory(baseDirectory); }
  ~TdwOSFileSystem() override;

  // Empty, or the directory with a trailing '/'.
  const std::string& BaseDirectory() const { return FBaseDirectory; }
  void SetBaseDirectory(const std::string& dir);
  // The path that a call on `path` uses: relative paths joined to the base directory.
  std::string FullPath(const std::string& path) const;

  // The base directory, or the empty path (the current directory) when none is set.
  std::string GetBaseDirectory() const override { return FBaseDirectory; }
  char GetDelimiter() const override { return '/'; }
  int GetPageSize() const override { return 8192; }
  void SetPageSize(int /*size*/) override {}
  void SetLastError(int code) override;
  bool SupportsExclusiveFiles() const override { return true; }
  int GetLastError() override;
  int CreateFile(const std::string& filePath) override;
  int OpenFile(const std::string& filePath, std::uint32_t mode) override;
  std::int64_t FileRead(int handle, void* data, std::int64_t count, std::int64_t pos) override;
  std::int64_t FileWrite(int handle, const void* data, std::int64_t count,
                         std::int64_t pos) override;
  std::int64_t GetFileSize(int handle) override;
  // Only shrinks; files grow by writing. Failure raises EInOutError.
  void SetFileSize(int handle, std::int64_t size) override;
  bool EndOfFile(int handle, std::int64_t pos) override;
  void CloseFile(int handle) override;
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

  // Flushes a file to the disk (fsync).
  bool FlushFile(int handle) override;
  int OpenFileCount() const;

 private:
  int AddFile(platform::OsFile&& file);
  std::shared_ptr<platform::OsFile> FileOf(int handle) const;

  std::string FBaseDirectory;
  mutable std::mutex FFilesLock;
  // Index = handle; a closed handle leaves an empty slot for reuse.
  std::vector<std::shared_ptr<platform::OsFile>> FFiles;
};

}  // namespace tdb
