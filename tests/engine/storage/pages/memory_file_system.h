#pragma once
// A file system in memory for the page manager's tests: flat file names, share modes
// (an exclusive open excludes every other open of the file), a tile size of choice,
// counters of the reads and writes, and failure injection.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/fs/file_system.h"

namespace tdb::test {

class TMemoryFileSystem : public TdwFileSystem {
 public:
  explicit TMemoryFileSystem(int tileSize = 8192) : FTileSize(tileSize) {}

  // Failure injection: the next reads / writes / opens fail (-1, last error 30/29/5).
  bool FailReads = false;
  bool FailWrites = false;
  bool FailOpens = false;
  int ReadCalls = 0;
  int WriteCalls = 0;

  // Direct access to a file's bytes (created when missing).
  std::vector<std::uint8_t>& Bytes(const std::string& name) { return FFiles[name]; }
  bool Exists(const std::string& name) const { return FFiles.count(name) != 0; }
  int OpenHandles() const;

  std::string GetBaseDirectory() const override { return "mem:/"; }
  char GetDelimiter() const override { return '/'; }
  int GetPageSize() const override { return FTileSize; }
  void SetPageSize(int size) override { FTileSize = size; }
  void SetLastError(int code) override { FLastError = code; }
  bool SupportsExclusiveFiles() const override { return true; }
  int GetLastError() override { return FLastError; }
  int CreateFile(const std::string& filePath) override;
  int OpenFile(const std::string& filePath, std::uint32_t mode) override;
  std::int64_t FileRead(int handle, void* data, std::int64_t count, std::int64_t pos) override;
  std::int64_t FileWrite(int handle, const void* data, std::int64_t count,
                         std::int64_t pos) override;
  std::int64_t GetFileSize(int handle) override;
  void SetFileSize(int handle, std::int64_t size) override;
  bool EndOfFile(int handle, std::int64_t pos) override { return pos >= GetFileSize(handle); }
  void CloseFile(int handle) override;
  int LockFile(int, std::int64_t, std::int64_t, bool) override { return 1; }
  int UnlockFile(int, std::int64_t, std::int64_t, bool) override { return 1; }
  bool CreateDir(const std::string&) override { return true; }
  bool RemoveDir(const std::string&) override { return true; }
  bool FindFirstFile(const std::string& path, std::int32_t attr, TdwFindFileRec& rec) override;
  bool FindNextFile(TdwFindFileRec&) override { return false; }
  void FindFileClose(TdwFindFileRec&) override {}
  bool DeleteFile(const std::string& fileName) override { return FFiles.erase(fileName) != 0; }
  bool RenameFile(const std::string& oldName, const std::string& newName) override;
  std::string ExpandFileName(const std::string& fileName) override { return "mem:/" + fileName; }

 private:
  struct OpenFileRec {
    std::string Name;
    bool Writable = false;
    bool Exclusive = false;
  };
  OpenFileRec* Rec(int handle);

  int FTileSize;
  int FLastError = 0;
  std::map<std::string, std::vector<std::uint8_t>> FFiles;
  std::vector<std::unique_ptr<OpenFileRec>> FOpen;  // handle = index
};

}  // namespace tdb::test
