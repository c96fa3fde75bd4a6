// The manager itself: the process instance, the file-system registry, the cache
// limit of the registered sessions, and the log.
#include "engine/storage/pages/page_manager.h"

#include <algorithm>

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

TTdbPageManager::~TTdbPageManager() {
  // Storages still open at the end go without writing; their buffers are freed with
  // them, the pools with the map.
  FStorages.clear();
  for (TTdbFileSystemEntry& entry : FFileSystems)
    if (entry.FFileSystem) entry.FFileSystem->Close();
}

int TTdbPageManager::AddFileSystem(const std::string& name, std::unique_ptr<TdwFileSystem>& fs) {
  std::lock_guard<std::recursive_mutex> guard(FCriticalSection);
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
  std::lock_guard<std::recursive_mutex> guard(FCriticalSection);
  for (TTdbFileSystemEntry& entry : FFileSystems) {
    if (SameFileName(entry.FName, name)) {
      ++entry.FReferenceCounter;
      return entry.FFileSystem.get();
    }
  }
  return nullptr;
}

void TTdbPageManager::ReleaseFileSystem(TdwFileSystem* fs) {
  std::lock_guard<std::recursive_mutex> guard(FCriticalSection);
  auto it = std::find_if(FFileSystems.begin(), FFileSystems.end(),
                         [fs](const TTdbFileSystemEntry& e) { return e.FFileSystem.get() == fs; });
  if (fs == nullptr || it == FFileSystems.end())
    RaiseError("Releasing file system",
               FormatMessage("File system \"%s\" not fond",
                             {Arg(fs != nullptr ? fs->GetBaseDirectory() : std::string())}));
  if (--it->FReferenceCounter > 0) return;
  std::unique_ptr<TdwFileSystem> owned = std::move(it->FFileSystem);
  FFileSystems.erase(it);
  owned->Close();
}

void TTdbPageManager::RegisterClient(int clientHdl, int cacheSizeKb) {
  std::lock_guard<std::recursive_mutex> guard(FCriticalSection);
  std::int64_t bytes = static_cast<std::int64_t>(std::max(0, cacheSizeKb)) * 1024;
  FClients[clientHdl] += bytes;
  FCacheLimit += bytes;
}

void TTdbPageManager::UnregisterClient(int clientHdl) {
  std::lock_guard<std::recursive_mutex> guard(FCriticalSection);
  auto it = FClients.find(clientHdl);
  if (it == FClients.end()) return;
  FCacheLimit = std::max<std::int64_t>(0, FCacheLimit - it->second);
  FClients.erase(it);
  ReduceCache(false);
}

std::int64_t TTdbPageManager::GetCacheLimit() {
  std::lock_guard<std::recursive_mutex> guard(FCriticalSection);
  return FCacheLimit;
}

std::int64_t TTdbPageManager::GetCacheSize() {
  std::lock_guard<std::recursive_mutex> guard(FCriticalSection);
  return FCacheSize;
}

std::int64_t TTdbPageManager::GetPooledSize() {
  std::lock_guard<std::recursive_mutex> guard(FCriticalSection);
  std::int64_t bytes = 0;
  for (const auto& [size, pool] : FTileCaches) bytes += static_cast<std::int64_t>(size) * pool.size();
  return bytes;
}

void TTdbPageManager::SetLog(std::shared_ptr<TdwLog> log) {
  std::lock_guard<std::recursive_mutex> guard(FCriticalSection);
  FLog = std::move(log);
}

std::shared_ptr<TdwLog> TTdbPageManager::GetLog() {
  std::lock_guard<std::recursive_mutex> guard(FCriticalSection);
  return FLog;
}

void TTdbPageManager::Log(int severity, const std::string& message) {
  std::shared_ptr<TdwLog> log = GetLog();
  if (log) log->Log(severity, kSubsystem, message);
}

}  // namespace tdb
