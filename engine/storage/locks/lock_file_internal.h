#pragma once
// Internals shared by the source files of TTdbLockFile; not for use elsewhere.
#include <string>

#include "engine/storage/errors/exceptions.h"
#include "engine/storage/locks/lock_file.h"

namespace tdb {

// Holds the lock-file mutex for a scope. Leave/Enter let a waiting loop step out of
// the mutex and back in; the destructor leaves only when the guard still holds it.
class TTdbLockFile::MutexGuard {
 public:
  explicit MutexGuard(TTdbLockFile& file) : FFile(file) { Enter(); }
  ~MutexGuard() {
    if (FHeld) FFile.LeaveMutex();
  }
  MutexGuard(const MutexGuard&) = delete;
  MutexGuard& operator=(const MutexGuard&) = delete;

  void Enter() {
    FFile.EnterMutex();
    FHeld = true;
  }
  void Leave() {
    FHeld = false;
    FFile.LeaveMutex();
  }
  // Keeps the mutex entered beyond the guard's scope (LockExclusive).
  void Release() { FHeld = false; }

 private:
  TTdbLockFile& FFile;
  bool FHeld = false;
};

// The engine error `code` whose message is the template followed by a detail text.
inline ETdbEngine EngineErrorWithDetail(std::int16_t code, const std::string& detail) {
  return ETdbEngine(code, ETdbEngine::FormatEngineMessage(code, {}) + ": " + detail, true);
}

}  // namespace tdb
