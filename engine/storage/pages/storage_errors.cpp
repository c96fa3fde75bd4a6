/*
 * Turns a storage failure into the engine error that the file layers record, and into the text
 * kept with it.
 */
#include "engine/storage/pages/storage_errors.h"

namespace tdb {

ETdbEngine StorageFailure(const std::exception& cause, const std::string& fileName, bool writing) {
  bool locked = dynamic_cast<const ETdbPMStorageLocked*>(&cause) != nullptr;
  // An EInOutError is judged by its code alone: code 33 gives error 130, and any other code gives
  // 2 or 3.
  if (const auto* io = dynamic_cast<const EInOutError*>(&cause)) locked = IsLockedError(io->ErrorCode);
  if (locked) return ETdbEngine(kEngineFileLocked);
  return ETdbEngine(writing ? kEngineWriteError : kEngineReadError, {Arg(fileName)});
}

std::string FailureCause(const std::exception& cause) {
  std::string text = cause.what();
  if (const auto* io = dynamic_cast<const ETdbPMStorageIOError*>(&cause)) {
    // For example, "Read failed (error 5): disk full".
    if (io->OsError != 0) text += " (error " + std::to_string(io->OsError) + ")";
    if (!io->Cause.empty()) text += ": " + io->Cause;
  }
  return text;
}

}  // namespace tdb
