// PerformCheck: opens the closed container exclusively and runs the checker on it.
#include "engine/storage/container/compound_file_checker.h"
#include "engine/storage/container/compound_file_impl.h"
#include "engine/storage/container/compound_file_intf.h"
#include "engine/storage/container/compound_file_logical_lock.h"
#include "engine/storage/container/container_errors.h"
#include "engine/storage/errors/exceptions.h"

namespace tdb {

int TdwCompoundFileIntf::PerformCheck(const TdwCompoundFileDefectEvent& onDefect) {
  if (IsOpen()) ThrowInOut(container_msg::kCheckWhileOpen, FFileName);
  // The caller's access flags are saved and forced to exclusive, non-shared for the Open below.
  // Restore puts them back when the function leaves, whether by return or by exception.
  const bool exclusive = FExclusive;
  const bool shared = FSharedAccess;
  FExclusive = true;
  FSharedAccess = false;
  struct Restore {
    TdwCompoundFileIntf& self;
    bool exclusive, shared;
    ~Restore() {
      self.FExclusive = exclusive;
      self.FSharedAccess = shared;
    }
  } restore{*this, exclusive, shared};
  Open();
  int defects = 0;
  try {
    LogicalLock lock(*this, false);
    // If the logical lock cannot be taken, the check is aborted, and the catch below still closes
    // the file.
    if (!lock.Held()) ThrowInOut(container_msg::kCannotLock, FFileName);
    TdwCompoundFileChecker checker(*FCompoundFileImpl, onDefect);
    defects = checker.Run();
  } catch (...) {
    try {
      Close();
    } catch (const std::exception&) {
      // The check's own failure is the one reported.
    }
    throw;
  }
  // The file is closed only after the checker has finished with the impl's tiles.
  Close();
  return defects;
}

}  // namespace tdb
