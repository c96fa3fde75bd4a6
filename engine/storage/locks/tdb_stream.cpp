#include "engine/storage/locks/tdb_stream.h"

#include <cstring>

#include "engine/storage/errors/exceptions.h"
#include "engine/storage/platform/clock.h"

namespace tdb {

using namespace tdbstream;

TdwFileSystemTdbStream::~TdwFileSystemTdbStream() { Close(); }

bool TdwFileSystemTdbStream::AccessWrites() const {
  const std::uint32_t open = FFileMode & 0x03;
  return open == fmOpenWrite || open == fmOpenReadWrite;
}

bool TdwFileSystemTdbStream::EnsureOpen() {
  if (IsOpen()) return true;
  if (FFileName.empty()) {
    Fail(kCannotOpen);
    return false;
  }
  FHandle = FFileSystem.OpenFile(FFileName, FFileMode);
  if (!IsOpen()) {
    Fail(kCannotOpen);
    return false;
  }
  return true;
}

std::int16_t TdwFileSystemTdbStream::Reset(const std::string& name, std::uint32_t access) {
  Close();
  FFileName = name;
  FFileMode = access;
  return EnsureOpen() ? kOk : static_cast<std::int16_t>(-kCannotOpen);
}

std::int16_t TdwFileSystemTdbStream::Rewrite(const std::string& name, std::uint32_t access,
                                             std::uint32_t /*rights*/) {
  Close();
  FFileName = name;
  FFileMode = access;
  const int created = FFileSystem.CreateFile(name);
  if (!IsValidHandle(created)) return Fail(kWriteFailed);
  FFileSystem.CloseFile(created);
  return EnsureOpen() ? kOk : static_cast<std::int16_t>(-kCannotOpen);
}

void TdwFileSystemTdbStream::Close() {
  if (IsOpen()) FFileSystem.CloseFile(FHandle);
  FHandle = -1;
  // Closing the handle drops its locks.
  FLockCount = 0;
}

std::int16_t TdwFileSystemTdbStream::ReadNBytes(std::int64_t ab, std::int32_t n, void* v,
                                                bool encrypted) {
  if (n < 0 || ab < 0) return Fail(kReadFailed);
  if (!EnsureOpen()) return static_cast<std::int16_t>(-kCannotOpen);
  if (n == 0) return kOk;
  const std::int64_t read = FFileSystem.FileRead(FHandle, v, n, ab);
  if (read != n) {
    if (read < 0 && FFileSystem.GetLastError() == oserr::kLockViolation) return Fail(kLocked);
    Close();
    return Fail(kReadFailed);
  }
  if (encrypted && FEncryption != nullptr) FEncryption->DecryptBlock(v, n);
  return kOk;
}

std::int16_t TdwFileSystemTdbStream::WriteRaw(std::int64_t ab, std::int32_t n, const void* v) {
  if (n < 0 || ab < 0) return Fail(kWriteFailed);
  if (!EnsureOpen()) return static_cast<std::int16_t>(-kCannotOpen);
  if (n == 0) return kOk;
  const std::int64_t written = FFileSystem.FileWrite(FHandle, v, n, ab);
  if (written != n) {
    if (written < 0 && FFileSystem.GetLastError() == oserr::kLockViolation) return Fail(kLocked);
    Close();
    return Fail(kWriteFailed);
  }
  return kOk;
}

std::int16_t TdwFileSystemTdbStream::WriteNBytes(std::int64_t ab, std::int32_t n, const void* v,
                                                 bool encrypted) {
  if (!encrypted || FEncryption == nullptr || n <= 0) return WriteRaw(ab, n, v);
  FEncryptBuffer.assign(static_cast<const std::uint8_t*>(v),
                        static_cast<const std::uint8_t*>(v) + n);
  FEncryption->EncryptBlock(FEncryptBuffer.data(), n);
  return WriteRaw(ab, n, FEncryptBuffer.data());
}

std::int16_t TdwFileSystemTdbStream::TestNBytes(std::int64_t ab, std::int32_t n, const void* v) {
  return WriteRaw(ab, n, v);
}

std::int64_t TdwFileSystemTdbStream::Size() {
  if (!EnsureOpen()) return -kCannotOpen;
  const std::int64_t size = FFileSystem.GetFileSize(FHandle);
  if (size < 0) return Fail(kReadFailed);
  return size;
}

std::int16_t TdwFileSystemTdbStream::Cut(std::int64_t pos) {
  if (pos < 0) return Fail(kWriteFailed);
  if (!EnsureOpen()) return static_cast<std::int16_t>(-kCannotOpen);
  try {
    FFileSystem.SetFileSize(FHandle, pos);
  } catch (const EInOutError&) {
    return Fail(kWriteFailed);
  }
  return kOk;
}

std::int16_t TdwFileSystemTdbStream::Erase() {
  Close();
  if (FFileName.empty() || !FFileSystem.DeleteFile(FFileName)) return Fail(kWriteFailed);
  return kOk;
}

std::int16_t TdwFileSystemTdbStream::Lock() {
  if (!EnsureOpen()) return static_cast<std::int16_t>(-kCannotOpen);
  if (FLockCount > 0) {
    ++FLockCount;
    return kOk;
  }
  const bool write = AccessWrites();
  for (int attempt = 1; attempt <= kLockTries; ++attempt) {
    const int result = FFileSystem.LockFile(FHandle, 0, 1, write);
    if (result == 1) {
      FLockCount = 1;
      return kOk;
    }
    if (result < 0) return Fail(kLockFailed);
    if (attempt < kLockTries)
      platform::SleepMs(kLockPauseMinMs + platform::RandomBelow(kLockPauseSpreadMs));
  }
  return Fail(kLocked);
}

std::int16_t TdwFileSystemTdbStream::Unlock() {
  if (FLockCount <= 0) return kOk;
  if (--FLockCount > 0) return kOk;
  if (IsOpen() && FFileSystem.UnlockFile(FHandle, 0, 1, AccessWrites()) < 0)
    return Fail(kLockFailed);
  return kOk;
}

bool TdwFileSystemTdbStream::LockRange(std::int64_t startPos, std::int64_t length,
                                       bool forWrite) {
  if (length <= 0 || !EnsureOpen()) return false;
  return FFileSystem.LockFile(FHandle, startPos, startPos + length, forWrite) == 1;
}

bool TdwFileSystemTdbStream::UnlockRange(std::int64_t startPos, std::int64_t length,
                                         bool forWrite) {
  if (length <= 0 || !IsOpen()) return false;
  return FFileSystem.UnlockFile(FHandle, startPos, startPos + length, forWrite) >= 0;
}

bool TdwFileSystemTdbStream::IsRangeLocked(std::int64_t startPos, std::int64_t length) {
  if (length <= 0 || !EnsureOpen()) return false;
  if (FFileSystem.LockFile(FHandle, startPos, startPos + length, true) != 1) return true;
  FFileSystem.UnlockFile(FHandle, startPos, startPos + length, true);
  return false;
}

}  // namespace tdb
