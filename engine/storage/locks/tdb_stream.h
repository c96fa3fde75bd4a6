#pragma once
// The engine stream: a positioned file stream that reports 16-bit result codes
// instead of raising, used for the move file, the redo log and the engine's own files.
//
// Results are 0 or the negated error, which is also kept in Error():
//   1 the file cannot be opened, 2 a read failed or returned fewer bytes,
//   3 a write, create, cut or delete failed, 6 a lock call failed,
//   9 the region is locked by someone else (a sharing or lock violation, 32 or 33, on
//     a read or write).
// A file system that raises instead of returning (EInOutError, EdwCompoundFileError)
// gives the same codes: no exception of the file system leaves the stream.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/fs/file_system.h"

namespace tdb {

namespace tdbstream {
constexpr std::int16_t kOk = 0;
constexpr std::int16_t kCannotOpen = 1;
constexpr std::int16_t kReadFailed = 2;
constexpr std::int16_t kWriteFailed = 3;
constexpr std::int16_t kLockFailed = 6;
constexpr std::int16_t kLocked = 9;
// Tries and pause of Lock: up to 1001 tries, 100 to 199 ms apart.
constexpr int kLockTries = 1001;
constexpr std::uint32_t kLockPauseMinMs = 100;
constexpr std::uint32_t kLockPauseSpreadMs = 100;
}  // namespace tdbstream

// The block cipher of an encrypted table as the stream sees it: both operations work
// in place on `size` bytes. The table's encryption object is adapted to this.
class TTdbStreamEncryption {
 public:
  virtual ~TTdbStreamEncryption() = default;
  virtual void EncryptBlock(void* data, std::int32_t size) = 0;
  virtual void DecryptBlock(void* data, std::int32_t size) = 0;
};

class TTdbStream {
 public:
  virtual ~TTdbStream() = default;

  std::int16_t Error() const { return FError; }
  // The encryption used by reads and writes with Encrypted set; none when null.
  void SetEncryption(TTdbStreamEncryption* encryption) { FEncryption = encryption; }
  TTdbStreamEncryption* Encryption() const { return FEncryption; }

  // Remembers name and access mode and opens the file.
  virtual std::int16_t Reset(const std::string& name, std::uint32_t access) = 0;
  // Creates or empties the file, then opens it with `access`; `rights` is not used.
  virtual std::int16_t Rewrite(const std::string& name, std::uint32_t access,
                               std::uint32_t rights) = 0;
  virtual void Close() = 0;
  // Reads exactly n bytes at ab (decrypting them in place when asked).
  virtual std::int16_t ReadNBytes(std::int64_t ab, std::int32_t n, void* v, bool encrypted) = 0;
  // Writes n bytes at ab (an encrypted copy when asked; v is left as it is).
  virtual std::int16_t WriteNBytes(std::int64_t ab, std::int32_t n, const void* v,
                                   bool encrypted) = 0;
  // A write without encryption.
  virtual std::int16_t TestNBytes(std::int64_t ab, std::int32_t n, const void* v) = 0;
  // The size, or the negated error when the file cannot be opened.
  virtual std::int64_t Size() = 0;
  virtual std::int16_t Cut(std::int64_t pos) = 0;
  // Makes the writes so far durable (they survive a crash of the machine).
  virtual std::int16_t Sync() = 0;
  // Closes the file and deletes it by name.
  virtual std::int16_t Erase() = 0;
  // Locks the first byte of the file (nested calls are counted).
  virtual std::int16_t Lock() = 0;
  virtual std::int16_t Unlock() = 0;
  // True only when the range could be locked now.
  virtual bool LockRange(std::int64_t startPos, std::int64_t length, bool forWrite) = 0;
  virtual bool UnlockRange(std::int64_t startPos, std::int64_t length, bool forWrite) = 0;
  // True when someone else holds a lock on the range.
  virtual bool IsRangeLocked(std::int64_t startPos, std::int64_t length) = 0;

 protected:
  std::int16_t Fail(std::int16_t error) {
    FError = error;
    return static_cast<std::int16_t>(-error);
  }

  std::int16_t FError = 0;
  TTdbStreamEncryption* FEncryption = nullptr;
  std::vector<std::uint8_t> FEncryptBuffer;
};

// The engine stream on a file of a TdwFileSystem. Operations that need the file reopen
// it with the remembered name and access mode when it has no valid handle, so a stream
// survives a failed read or write (which closes the handle).
class TdwFileSystemTdbStream : public TTdbStream {
 public:
  explicit TdwFileSystemTdbStream(TdwFileSystem& fileSystem) : FFileSystem(fileSystem) {}
  ~TdwFileSystemTdbStream() override;
  TdwFileSystemTdbStream(const TdwFileSystemTdbStream&) = delete;
  TdwFileSystemTdbStream& operator=(const TdwFileSystemTdbStream&) = delete;

  std::int16_t Reset(const std::string& name, std::uint32_t access) override;
  std::int16_t Rewrite(const std::string& name, std::uint32_t access,
                       std::uint32_t rights) override;
  void Close() override;
  std::int16_t ReadNBytes(std::int64_t ab, std::int32_t n, void* v, bool encrypted) override;
  std::int16_t WriteNBytes(std::int64_t ab, std::int32_t n, const void* v,
                           bool encrypted) override;
  std::int16_t TestNBytes(std::int64_t ab, std::int32_t n, const void* v) override;
  std::int64_t Size() override;
  std::int16_t Cut(std::int64_t pos) override;
  std::int16_t Sync() override;
  std::int16_t Erase() override;
  std::int16_t Lock() override;
  std::int16_t Unlock() override;
  bool LockRange(std::int64_t startPos, std::int64_t length, bool forWrite) override;
  bool UnlockRange(std::int64_t startPos, std::int64_t length, bool forWrite) override;
  bool IsRangeLocked(std::int64_t startPos, std::int64_t length) override;

  bool IsOpen() const { return IsValidHandle(FHandle); }
  const std::string& FileName() const { return FFileName; }
  std::uint32_t FileMode() const { return FFileMode; }
  int Handle() const { return FHandle; }

 private:
  // Opens the file with the remembered access mode unless it is open; false (error 1
  // set) when that fails.
  bool EnsureOpen();
  bool AccessWrites() const;
  std::int16_t WriteRaw(std::int64_t ab, std::int32_t n, const void* v);

  TdwFileSystem& FFileSystem;
  int FHandle = -1;
  std::string FFileName;
  std::uint32_t FFileMode = 0;
  int FLockCount = 0;
};

}  // namespace tdb
