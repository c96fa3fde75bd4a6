#pragma once
// The silent exception: a handler (BeforePost, BeforeEdit, …) calls Abort to stop the
// operation that runs it. The operation leaves the dataset as it was, and the
// data-aware controls do not report it.
#include "engine/storage/errors/exceptions.h"

namespace tdb {

class EAbort : public Exception {
 public:
  EAbort() : Exception("Operation aborted") {}
};

[[noreturn]] inline void Abort() { throw EAbort(); }

}  // namespace tdb
