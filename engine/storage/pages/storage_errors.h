#pragma once
// Failures of a storage's file I/O, and how the file layers above report them.
//
// The page manager turns every failure of the file system below it (a negative result,
// or an exception such as EInOutError or EdwCompoundFileError) into one of the classes
// below, so that only ETdbPageManager and its subclasses leave it:
//
//   ETdbPMStorageIOError  a read, write, size change or sync of the file failed.
//                         OsError is the file system's error code (0 when unknown),
//                         Cause the text of the failure below (empty when none).
//   ETdbPMStorageLocked   the file system reported a sharing or lock violation (32,
//                         33): someone else holds the file or the region now. The
//                         data is not damaged; the same call may succeed later.
//
// The data, blob and memo layers promise 16-bit result codes. They catch every
// failure of the page manager and the file system and report it through
// StorageFailure: engine error 130 ("The file is in use by another user") for a
// locked file, else 2 (reading) or 3 (writing) with the file name. The code and the
// message are recorded as the layer's last error (TTdbFileError), with the cause.
#include <cstdint>
#include <exception>
#include <string>

#include "engine/storage/errors/exceptions.h"

namespace tdb {

class ETdbPMStorageIOError : public ETdbPageManager {
 public:
  ETdbPMStorageIOError(std::string message, int osError, std::string cause)
      : ETdbPageManager(std::move(message)), OsError(osError), Cause(std::move(cause)) {}
  int OsError;
  std::string Cause;
};

class ETdbPMStorageLocked : public ETdbPMStorageIOError {
 public:
  using ETdbPMStorageIOError::ETdbPMStorageIOError;
};

// Engine error numbers of storage failures.
constexpr std::int16_t kEngineReadError = 2;
constexpr std::int16_t kEngineWriteError = 3;
constexpr std::int16_t kEngineFileLocked = 130;

// True when a file-system error code means "held by someone else".
inline bool IsLockedError(int osError) { return osError == 32 || osError == 33; }

// The engine error for a failure `cause` of reading (writing = false) or writing the
// file `fileName`: 130 when the file was locked, else 2 or 3 with the file name.
ETdbEngine StorageFailure(const std::exception& cause, const std::string& fileName, bool writing);
// The text of a failure for the record: the message, and the cause below it.
std::string FailureCause(const std::exception& cause);

// The last failure of a file object (data, blob or memo file), for the table layer.
class TTdbFileError {
 public:
  // Records the error and returns its code negated.
  std::int16_t Record(const ETdbEngine& error, std::string cause = {}) {
    FCode = error.ErrorCode();
    FMessage = error.Message();
    FCause = std::move(cause);
    return static_cast<std::int16_t>(-FCode);
  }
  // Records StorageFailure(cause, fileName, writing).
  std::int16_t RecordStorageFailure(const std::exception& cause, const std::string& fileName,
                                    bool writing) {
    return Record(StorageFailure(cause, fileName, writing), FailureCause(cause));
  }
  std::int16_t Code() const { return FCode; }
  const std::string& Message() const { return FMessage; }
  // What failed below (the page manager's or file system's message), when known.
  const std::string& Cause() const { return FCause; }

 private:
  std::int16_t FCode = 0;
  std::string FMessage;
  std::string FCause;
};

}  // namespace tdb
