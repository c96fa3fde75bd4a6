/*
 * Implements the engine stream on a TdwFileSystem handle. Every operation turns the file system's
 * return values and exceptions into the stream's 16-bit codes through Fail, which also stores the
 * error. Each operation that needs a handle calls EnsureOpen first, which reopens by the name and
 * mode stored by Reset or Rewrite, so a failed read or write that closed the handle recovers on
 * the next call. Lock and Unlock count nested calls on the first byte and retry with random
 * pauses, while the range calls make a single attempt.
 */
#include "engine/storage/locks/tdb_stream.h"

#include <cstring>

#include "engine/storage/errors/exceptions.h"
#include "engine/storage/platform/clock.h"

namespace tdb {

using namespace tdbstream;

namespace {

// Someone else holds the file or the region now.
bool IsLockError(int error) {
  return error == oserr::kLockViolation || error == oserr::kSharingViolation;
}

}  // namespace

TdwFileSystemTdbStream::~TdwFileSystemTdbStream() { Close(); }

bool TdwFileSystemTdbStream::AccessWrites() const {
  // The low two bits of the mode are the access part; Lock asks for a write lock only when the
  // file was opened for writing.
  const std::uint32_t open = FFileMode & 0x03;
  return open == fmOpenWrite || open == fmOpenReadWrite;
}

bool TdwFileSystemTdbStream::EnsureOpen() {
  if (IsOpen()) return true;
  // With no name remembered there is nothing to reopen, so this fails with code 1 without touching
  // the file system.
  if (FFileName.empty()) {
    Fail(kCannotOpen);
    return false;
  }
  try {
    FHandle = FFileSystem.OpenFile(FFileName, FFileMode);
  } catch (const Exception&) {
    FHandle = -1;
  }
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
  int created = -1;
  try {
    // CreateFile produces or empties the file, and that handle is closed right away, so the
    // stream's own handle always comes from OpenFile with the remembered access mode.
    created = FFileSystem.CreateFile(name);
  } catch (const Exception&) {
    created = -1;
  }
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
  // A zero-length read still opens the file, so it can report a file that cannot be opened.
  if (n == 0) return kOk;
  std::int64_t read = -1;
  int error = 0;
  try {
    read = FFileSystem.FileRead(FHandle, v, n, ab);
    if (read < 0) error = FFileSystem.GetLastError();
  } catch (const EInOutError& e) {
    error = e.ErrorCode;
  } catch (const Exception&) {
    error = oserr::kReadFault;
  }
  if (read != n) {
    // A lock or sharing violation keeps the handle open because the file itself is fine, while any
    // other short read closes it so the next call reopens it.
    if (read < 0 && IsLockError(error)) return Fail(kLocked);
    Close();
    return Fail(kReadFailed);
  }
  // Decryption runs only after all n bytes have arrived, so a partial block is never decrypted.
  if (encrypted && FEncryption != nullptr) FEncryption->DecryptBlock(v, n);
  return kOk;
}

std::int16_t TdwFileSystemTdbStream::WriteRaw(std::int64_t ab, std::int32_t n, const void* v) {
  if (n < 0 || ab < 0) return Fail(kWriteFailed);
  if (!EnsureOpen()) return static_cast<std::int16_t>(-kCannotOpen);
  if (n == 0) return kOk;
  std::int64_t written = -1;
  int error = 0;
  try {
    written = FFileSystem.FileWrite(FHandle, v, n, ab);
    if (written < 0) error = FFileSystem.GetLastError();
  } catch (const EInOutError& e) {
    error = e.ErrorCode;
  } catch (const Exception&) {
    error = oserr::kWriteFault;
  }
  if (written != n) {
    if (written < 0 && IsLockError(error)) return Fail(kLocked);
    Close();
    return Fail(kWriteFailed);
  }
  return kOk;
}

std::int16_t TdwFileSystemTdbStream::WriteNBytes(std::int64_t ab, std::int32_t n, const void* v,
                                                 bool encrypted) {
  // Negative n also goes to WriteRaw, which rejects it with code 3.
  if (!encrypted || FEncryption == nullptr || n <= 0) return WriteRaw(ab, n, v);
  // The encrypted copy goes into a member buffer that each encrypted write overwrites, leaving the
  // caller's bytes unchanged.
  FEncryptBuffer.assign(static_cast<const std::uint8_t*>(v),
                        static_cast<const std::uint8_t*>(v) + n);
  FEncryption->EncryptBlock(FEncryptBuffer.data(), n);
  return WriteRaw(ab, n, FEncryptBuffer.data());
}

std::int16_t TdwFileSystemTdbStream::TestNBytes(std::int64_t ab, std::int32_t n, const void* v) {
  return WriteRaw(ab, n, v);
}

std::int64_t TdwFileSystemTdbStream::Size() {
  // Returns -1 when the file cannot be opened and -2 when the size cannot be read, so any negative
  // result is an error.
  if (!EnsureOpen()) return -kCannotOpen;
  std::int64_t size = -1;
  try {
    size = FFileSystem.GetFileSize(FHandle);
  } catch (const Exception&) {
    size = -1;
  }
  if (size < 0) return Fail(kReadFailed);
  return size;
}

std::int16_t TdwFileSystemTdbStream::Sync() {
  if (!EnsureOpen()) return static_cast<std::int16_t>(-kCannotOpen);
  bool synced = false;
  try {
    synced = FFileSystem.FlushFile(FHandle);
  } catch (const Exception&) {
    synced = false;
  }
  return synced ? kOk : Fail(kWriteFailed);
}

std::int16_t TdwFileSystemTdbStream::Cut(std::int64_t pos) {
  if (pos < 0) return Fail(kWriteFailed);
  if (!EnsureOpen()) return static_cast<std::int16_t>(-kCannotOpen);
  try {
    FFileSystem.SetFileSize(FHandle, pos);
  } catch (const Exception&) {
    return Fail(kWriteFailed);
  }
  return kOk;
}

std::int16_t TdwFileSystemTdbStream::Erase() {
  Close();
  bool deleted = false;
  try {
    // An empty name counts as a failed delete and gives code 3, after the handle has been closed.
    deleted = !FFileName.empty() && FFileSystem.DeleteFile(FFileName);
  } catch (const Exception&) {
    deleted = false;
  }
  return deleted ? kOk : Fail(kWriteFailed);
}

std::int16_t TdwFileSystemTdbStream::Lock() {
  if (!EnsureOpen()) return static_cast<std::int16_t>(-kCannotOpen);
  // A nested call only raises the count because the byte is already held through this handle.
  if (FLockCount > 0) {
    ++FLockCount;
    return kOk;
  }
  const bool write = AccessWrites();
  for (int attempt = 1; attempt <= kLockTries; ++attempt) {
    const int result = FFileSystem.LockFile(FHandle, 0, 1, write);
    // LockFile returns 1 when the lock was granted and a negative value on failure; anything else
    // means busy, and only that case is retried. With 1001 tries there are at most 1000 pauses of
    // 100 to 199 ms, so a busy lock is given up after roughly 100 to 199 seconds.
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
  // After Close the count is already 0, so an Unlock that follows a Close does nothing.
  if (FLockCount <= 0) return kOk;
  if (--FLockCount > 0) return kOk;
  if (IsOpen() && FFileSystem.UnlockFile(FHandle, 0, 1, AccessWrites()) < 0)
    return Fail(kLockFailed);
  return kOk;
}

bool TdwFileSystemTdbStream::LockRange(std::int64_t startPos, std::int64_t length,
                                       bool forWrite) {
  if (length <= 0 || !EnsureOpen()) return false;
  // The file system takes start and end, so start 100 with length 10 locks bytes 100 up to 110.
  return FFileSystem.LockFile(FHandle, startPos, startPos + length, forWrite) == 1;
}

bool TdwFileSystemTdbStream::UnlockRange(std::int64_t startPos, std::int64_t length,
                                         bool forWrite) {
  if (length <= 0 || !IsOpen()) return false;
  return FFileSystem.UnlockFile(FHandle, startPos, startPos + length, forWrite) >= 0;
}

bool TdwFileSystemTdbStream::IsRangeLocked(std::int64_t startPos, std::int64_t length) {
  if (length <= 0 || !EnsureOpen()) return false;
  // Any lock call that does not return 1 counts as held, and a lock that is granted is released at
  // once, so the probe leaves nothing locked behind.
  if (FFileSystem.LockFile(FHandle, startPos, startPos + length, true) != 1) return true;
  FFileSystem.UnlockFile(FHandle, startPos, startPos + length, true);
  return false;
}

}  // namespace tdb
