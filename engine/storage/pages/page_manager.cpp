// The manager itself: the process instance, the file-system registry, the cache
// limit of the registered sessions, and the log.
#include "engine/storage/pages/page_manager.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <thread>

#include "engine/storage/errors/format.h"
#include "engine/storage/fs/file_system.h"
#include "engine/storage/pages/log.h"
#include "engine/storage/pages/name_compare.h"

namespace tdb {

TTdbPageManager& TTdbPageManager::Instance() {
  static TTdbPageManager manager;
  return manager;
}

TTdbPageManager::TTdbPageManager() = default;

// Which thread holds the lock is kept in the manager itself, not in a thread-local
// record: static objects (the session list, open containers) call the manager while
// the process ends, after the main thread's thread-local objects are already gone,
// and worker threads may do so from destructors of their own thread-local objects.
void TTdbPageManager::Lock() {
  FCriticalSection.lock();
  if (FLockDepth++ == 0) FLockOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

void TTdbPageManager::Unlock() {
  if (--FLockDepth == 0) FLockOwner.store(std::thread::id(), std::memory_order_relaxed);
  FCriticalSection.unlock();
}

void TTdbPageManager::RequireUnlocked(const char* operation) {
  // Only the owner stores its own id, so a thread reads its own id here exactly when
  // it holds the lock; any other value (no owner, another thread) means it does not.
  if (FLockOwner.load(std::memory_order_relaxed) == std::this_thread::get_id())
    throw ETdbPageManager(std::string(operation) +
                          ": Called with the page manager's lock held (lock order)");
}

void TTdbPageManager::RaiseIOError(const std::string& context, const std::string& reason,
                                   int osError, const std::string& cause) {
  std::string text = context + ": " + reason;
  Log(3, cause.empty() ? text : text + " (" + cause + ")");
  if (IsLockedError(osError)) throw ETdbPMStorageLocked(text, osError, cause);
  throw ETdbPMStorageIOError(text, osError, cause);
}

TTdbPageManager::~TTdbPageManager() {
  // Storages still open at the end go without writing; their buffers are freed with
  // them, the pools with the map.
  while (FFirstUnpinned != nullptr) RemoveUnpinned(FFirstUnpinned);
  FStorages.clear();
  // File systems still registered (a container some session did not close) are
  // closed here. A destructor cannot raise, so a failure is reported and the next
  // one closed all the same.
  for (TTdbFileSystemEntry& entry : FFileSystems) {
    if (!entry.FFileSystem) continue;
    try {
      entry.FFileSystem->Close();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s: Closing file system \"%s\": %s\n", kSubsystem,
                   entry.FName.c_str(), e.what());
    }
  }
}

int TTdbPageManager::AddFileSystem(const std::string& name, std::unique_ptr<TdwFileSystem>& fs) {
  TTdbPMGuard guard(*this);
  for (const TTdbFileSystemEntry& entry : FFileSystems)
    if (SameFileName(entry.FName, name)) return 0;
  TTdbFileSystemEntry entry;
  entry.FName = name;
  entry.FFileSystem = std::move(fs);
  entry.FReferenceCounter = 1;
  FFileSystems.push_back(std::move(entry));
  return 1;
}

TdwFileSystem* TTdbPageManager::GetFileSystem(const std::string& name) {
  TTdbPMGuard guard(*this);
  for (TTdbFileSystemEntry& entry : FFileSystems) {
    if (SameFileName(entry.FName, name)) {
      ++entry.FReferenceCounter;
      return entry.FFileSystem.get();
    }
  }
  return nullptr;
}

void TTdbPageManager::ReleaseFileSystem(TdwFileSystem* fs) {
  std::unique_ptr<TdwFileSystem> owned;
  {
    TTdbPMGuard guard(*this);
    auto it = std::find_if(FFileSystems.begin(), FFileSystems.end(),
                           [fs](const TTdbFileSystemEntry& e) { return e.FFileSystem.get() == fs; });
    if (fs == nullptr || it == FFileSystems.end())
      RaiseError("Releasing file system",
                 FormatMessage("File system \"%s\" not fond",
                               {Arg(fs != nullptr ? fs->GetBaseDirectory() : std::string())}));
    if (--it->FReferenceCounter > 0) return;
    owned = std::move(it->FFileSystem);
    FFileSystems.erase(it);
  }
  // Closed outside the lock: the file system may take locks of its own.
  owned->Close();
}

void TTdbPageManager::RegisterClient(int clientHdl, int cacheSizeKb) {
  TTdbPMGuard guard(*this);
  std::int64_t bytes = static_cast<std::int64_t>(std::max(0, cacheSizeKb)) * 1024;
  FClients[clientHdl] += bytes;
  FCacheLimit += bytes;
}

void TTdbPageManager::UnregisterClient(int clientHdl) {
  TTdbPMGuard guard(*this);
  auto it = FClients.find(clientHdl);
  if (it == FClients.end()) return;
  FCacheLimit = std::max<std::int64_t>(0, FCacheLimit - it->second);
  FClients.erase(it);
  ReduceCache(false);
}

std::int64_t TTdbPageManager::GetCacheLimit() {
  TTdbPMGuard guard(*this);
  return FCacheLimit;
}

std::int64_t TTdbPageManager::GetCacheSize() {
  TTdbPMGuard guard(*this);
  return FCacheSize;
}

std::int64_t TTdbPageManager::GetPooledSize() {
  TTdbPMGuard guard(*this);
  return PooledBytes();
}

void TTdbPageManager::SetLog(std::shared_ptr<TdwLog> log) {
  TTdbPMGuard guard(*this);
  FLog = std::move(log);
}

std::shared_ptr<TdwLog> TTdbPageManager::GetLog() {
  TTdbPMGuard guard(*this);
  return FLog;
}

void TTdbPageManager::Log(int severity, const std::string& message) {
  std::shared_ptr<TdwLog> log = GetLog();
  if (log) log->Log(severity, kSubsystem, message);
}

}  // namespace tdb
