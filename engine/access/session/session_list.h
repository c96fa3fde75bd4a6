#pragma once
// The process-wide list of sessions: handles are 1-based slots, at most 100 sessions,
// a freed slot is reused. Guarded by its own mutex.
//
// Lifetime: the list is made on first use and destroyed when the process ends; sessions
// still open then are closed by the list's destructor. Closing a session uses the
// process's page manager, so the list makes that manager before it is complete itself:
// static objects are destroyed in the reverse order of their completion, and the
// manager thus outlives the list.
#include <array>
#include <memory>
#include <mutex>

#include "engine/access/session/session.h"

namespace tdb {

class TTdbSessionList {
 public:
  static constexpr int kMaxSessions = 100;
  static TTdbSessionList& Instance();

  TTdbSessionList();
  // Closes the sessions still open, the newest handle first.
  ~TTdbSessionList();
  TTdbSessionList(const TTdbSessionList&) = delete;
  TTdbSessionList& operator=(const TTdbSessionList&) = delete;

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
