#pragma once
// The process-wide list of sessions: handles are 1-based slots, at most 100 sessions,
// a freed slot is reused. Guarded by its own mutex.
#include <array>
#include <memory>
#include <mutex>

#include "engine/access/session/session.h"

namespace tdb {

class TTdbSessionList {
 public:
  static constexpr int kMaxSessions = 100;
  static TTdbSessionList& Instance();

  // A new session in the first free slot; 0 when all are taken.
  int Create();
  // The session of a handle, or null.
  TTdbLocalSession* Get(int handle);
  // Closes the session's database and frees the slot; false for an unknown handle.
  bool Delete(int handle);

 private:
  std::mutex FMutex;
  std::array<std::unique_ptr<TTdbLocalSession>, kMaxSessions + 1> FSessions;  // 0 unused
};

}  // namespace tdb
