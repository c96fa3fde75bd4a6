#pragma once
// A stream over one file of a file system: a position, reads and writes that advance
// it, and byte-range locks. Opening or creating fails with an exception:
// EdwFileNotFoundError (error 2) or EFOpenError "Cannot open file \"%s\". %s",
// EdwFileAlreadyExistsError (error 183) or EFCreateError "Cannot create file \"%s\". %s",
// the second argument being the file system's text for the error.
#include <cstdint>
#include <string>

#include "engine/storage/fs/file_system.h"

namespace tdb {

class TdwFileSystemStream {
 public:
  // Mode value that creates (or truncates) the file instead of opening it.
  static constexpr std::uint32_t fmCreate = 0xFF00;
  enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

  TdwFileSystemStream(TdwFileSystem& fileSystem, const std::string& fileName, std::uint32_t mode);
  ~TdwFileSystemStream();
  TdwFileSystemStream(const TdwFileSystemStream&) = delete;
  TdwFileSystemStream& operator=(const TdwFileSystemStream&) = delete;

  // The count transferred at the position, which advances by it; negative on error.
  std::int64_t Read(void* data, std::int64_t count);
  std::int64_t Write(const void* data, std::int64_t count);
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin);
  std::int64_t Position() const { return FPosition; }
  void SetPosition(std::int64_t pos) { FPosition = pos; }
  std::int64_t Size();
  void SetSize(std::int64_t size);
  // true: locked; false: held by someone else now. An error raises EStreamError
  // "Cannot lock storage \"%s\"; error code = %d".
  bool LockRange(std::int64_t startPos, std::int64_t endPos, bool writeLock);
  void UnlockRange(std::int64_t startPos, std::int64_t endPos, bool writeLock);

  TdwFileSystem& FileSystem() const { return FFileSystem; }
  int Handle() const { return FHandle; }
  const std::string& FileName() const { return FFileName; }

 private:
  TdwFileSystem& FFileSystem;
  std::string FFileName;
  int FHandle = -1;
  std::int64_t FPosition = 0;
};

}  // namespace tdb
