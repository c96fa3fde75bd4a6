#pragma once
// A session of the process's session list that opens one database and is deleted
// (its database closed) when the object goes.
#include <stdexcept>
#include <string>

#include "engine/access/session/session_list.h"

namespace toto::provision {

class ScopedSession {
 public:
  ScopedSession(const std::string& location, std::uint32_t flags)
      : FHandle(tdb::TTdbSessionList::Instance().Create()) {
    if (FHandle == 0) throw std::runtime_error("no free session slot");
    try {
      Session().OpenDatabase(location, flags, u"", 0);
    } catch (...) {
      tdb::TTdbSessionList::Instance().Delete(FHandle);
      throw;
    }
  }
  ~ScopedSession() { tdb::TTdbSessionList::Instance().Delete(FHandle); }
  ScopedSession(const ScopedSession&) = delete;
  ScopedSession& operator=(const ScopedSession&) = delete;

  tdb::TTdbLocalSession& Session() const { return *tdb::TTdbSessionList::Instance().Get(FHandle); }
  tdb::TTdbCatalog& Catalog() const { return Session().Catalog(); }

 private:
  int FHandle;
};

}  // namespace toto::provision
