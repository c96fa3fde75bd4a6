/*
 * Wraps a file-system handle with a stream position. The constructor opens or creates the file and
 * maps failures to typed exceptions; reads and writes go through the file system at the current
 * position and advance it by the count moved; the destructor closes the handle. Locking passes
 * straight to the file system, turning errors into EStreamError.
 */
#include "engine/storage/fs/file_system_stream.h"

#include "engine/storage/errors/exceptions.h"

namespace tdb {

TdwFileSystemStream::TdwFileSystemStream(TdwFileSystem& fileSystem, const std::string& fileName,
                                         std::uint32_t mode)
    : FFileSystem(fileSystem), FFileName(fileName) {
  if (mode == fmCreate) {
    FHandle = FFileSystem.CreateFile(fileName);
    if (!IsValidHandle(FHandle)) {
      // Read once, before the message is built, so the exception type is chosen from the failing
      // call's code.
      const int code = FFileSystem.GetLastError();
      std::string msg = FormatMessage("Cannot create file \"%s\". %s",
                                      {Arg(fileName), Arg(FFileSystem.GetErrorMessage(code))});
      if (code == oserr::kAlreadyExists) throw EdwFileAlreadyExistsError(std::move(msg));
      throw EFCreateError(std::move(msg));
    }
  } else {
    FHandle = FFileSystem.OpenFile(fileName, mode);
    if (!IsValidHandle(FHandle)) {
      const int code = FFileSystem.GetLastError();
      std::string msg = FormatMessage("Cannot open file \"%s\". %s",
                                      {Arg(fileName), Arg(FFileSystem.GetErrorMessage(code))});
      if (code == oserr::kFileNotFound) throw EdwFileNotFoundError(std::move(msg));
      throw EFOpenError(std::move(msg));
    }
  }
}

TdwFileSystemStream::~TdwFileSystemStream() {
  if (IsValidHandle(FHandle)) FFileSystem.CloseFile(FHandle);
}

std::int64_t TdwFileSystemStream::Read(void* data, std::int64_t count) {
  std::int64_t n = FFileSystem.FileRead(FHandle, data, count, FPosition);
  // A negative (error) or zero result leaves the position unchanged.
  if (n > 0) FPosition += n;
  return n;
}

std::int64_t TdwFileSystemStream::Write(const void* data, std::int64_t count) {
  std::int64_t n = FFileSystem.FileWrite(FHandle, data, count, FPosition);
  if (n > 0) FPosition += n;
  return n;
}

std::int64_t TdwFileSystemStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  switch (origin) {
    case soBeginning: FPosition = offset; break;
    case soCurrent: FPosition += offset; break;
    // Relative to the file's size at this moment, e.g. Seek(-4, soEnd) on a 100-byte file gives
    // 96.
    case soEnd: FPosition = Size() + offset; break;
  }
  return FPosition;
}

std::int64_t TdwFileSystemStream::Size() { return FFileSystem.GetFileSize(FHandle); }

void TdwFileSystemStream::SetSize(std::int64_t size) {
  FFileSystem.SetFileSize(FHandle, size);
  // Keeps the position within the new size after shrinking; growing leaves it alone.
  if (FPosition > size) FPosition = size;
}

bool TdwFileSystemStream::LockRange(std::int64_t startPos, std::int64_t endPos, bool writeLock) {
  const int result = FFileSystem.LockFile(FHandle, startPos, endPos, writeLock);
  if (result < 0)
    throw EStreamError(FormatMessage("Cannot lock storage \"%s\"; error code = %d",
                                     {Arg(FFileName), Arg(FFileSystem.GetLastError())}));
  // 0 from the file system (range held elsewhere now) becomes false.
  return result > 0;
}

void TdwFileSystemStream::UnlockRange(std::int64_t startPos, std::int64_t endPos,
                                      bool writeLock) {
  FFileSystem.UnlockFile(FHandle, startPos, endPos, writeLock);
}

}  // namespace tdb
