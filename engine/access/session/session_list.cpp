#include "engine/access/session/session_list.h"

#include "engine/storage/pages/page_manager.h"

namespace tdb {

TTdbSessionList& TTdbSessionList::Instance() {
  static TTdbSessionList list;
  return list;
}

TTdbSessionList::TTdbSessionList() { TTdbPageManager::Instance(); }

TTdbSessionList::~TTdbSessionList() {
  // Each session catches and logs its own closing failures; its catalog's unlock
  // thread and its container's thread end with it.
  for (int i = kMaxSessions; i >= 1; --i) FSessions[static_cast<std::size_t>(i)].reset();
}

int TTdbSessionList::Create() {
  std::lock_guard<std::mutex> guard(FMutex);
  for (int i = 1; i <= kMaxSessions; ++i) {
    auto& slot = FSessions[static_cast<std::size_t>(i)];
    if (!slot) {
      slot = std::make_unique<TTdbLocalSession>(i);
      return i;
    }
  }
  return 0;
}

TTdbLocalSession* TTdbSessionList::Get(int handle) {
  std::lock_guard<std::mutex> guard(FMutex);
  if (handle < 1 || handle > kMaxSessions) return nullptr;
  return FSessions[static_cast<std::size_t>(handle)].get();
}

bool TTdbSessionList::Delete(int handle) {
  std::unique_ptr<TTdbLocalSession> gone;
  {
    std::lock_guard<std::mutex> guard(FMutex);
    if (handle < 1 || handle > kMaxSessions || !FSessions[static_cast<std::size_t>(handle)]) return false;
    gone = std::move(FSessions[static_cast<std::size_t>(handle)]);
  }
  return true;  // the session closes its database as it goes
}

}  // namespace tdb
