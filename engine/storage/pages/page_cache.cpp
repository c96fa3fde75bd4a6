// Buffers: the size-class pools, loading a page's buffer, change marks and the
// cache limit.
#include <algorithm>
#include <cstring>

#include "engine/storage/crypto/encryption.h"
#include "engine/storage/errors/format.h"
#include "engine/storage/fs/file_system.h"
#include "engine/storage/pages/page_manager.h"

namespace tdb {

TTdbStoragePage* TTdbPageManager::TakeBuffer(int size) {
  if (OverLimit()) ReduceCache(true);
  std::vector<std::unique_ptr<TTdbStoragePage>>& pool = FTileCaches[size];
  if (!pool.empty()) {
    TTdbStoragePage* page = pool.back().release();
    pool.pop_back();
    return page;
  }
  auto* page = new TTdbStoragePage(size);
  FCacheSize += size;
  return page;
}

void TTdbPageManager::ReturnBuffer(TTdbStoragePage* page) {
  page->FStorageHdl = 0;
  page->FTileNo = -1;
  page->FClientHdl.store(kPageClean, std::memory_order_release);
  page->FLocks = 0;
  page->FNextInHash = nullptr;
  page->FNextModified = nullptr;
  page->FOnModifiedList = false;
  FTileCaches[page->FMemorySize].emplace_back(page);
}

void TTdbPageManager::DropOrStale(TTdbStorage& storage, TTdbStoragePage* page) {
  if (page->FLocks > 0) {
    // A page site still points at it: it stays in the hash table until the last
    // site lets go, and every site reads it again before its next access.
    storage.RemoveModified(page);
    page->FClientHdl.store(kPageStale, std::memory_order_release);
    return;
  }
  storage.Remove(page);
  ReturnBuffer(page);
}

void TTdbPageManager::FillFromFile(TTdbStorage& storage, TTdbStoragePage* page,
                                   const char* context) {
  const int tileSize = storage.FTileSize;
  std::int64_t pos = static_cast<std::int64_t>(page->FTileNo) * tileSize;
  std::int64_t got =
      storage.FFileSystem->FileRead(storage.FFileHdl, page->FMemory.get(), page->FMemorySize, pos);
  if (got < 0) RaiseError(context, "Cannot read tile from storage");
  // The last tile of a file may be short, and tiles the file has not reached yet
  // (pages made but never written) read as zeros.
  std::memset(page->FMemory.get() + got, 0, static_cast<std::size_t>(page->FMemorySize - got));
  if (storage.FEncryption) {
    for (int off = 0; off < page->FMemorySize && off < got; off += tileSize)
      storage.FEncryption->DecryptBlock(page->FMemory.get() + off, tileSize);
  }
}

TTdbStoragePage* TTdbPageManager::ReadStorageTile(int storageHdl, std::int64_t pageNo,
                                                  TTdbStoragePage* held, bool mayCreate,
                                                  int clientHdl) {
  std::lock_guard<std::recursive_mutex> guard(FCriticalSection);
  TTdbStorage& storage = Storage(storageHdl);
  const TdwPageGeometry geom = storage.Geometry();
  const int size = geom.BufferSize();
  const std::int64_t tile64 = pageNo >= 0 ? geom.TileOfPage(pageNo) : -1;

  if (held != nullptr) {
    if (held->FStorageHdl == storageHdl && held->FTileNo == tile64 && held->FMemorySize == size &&
        !held->IsStale())
      return held;
    UnpinTile(held);
  }

  const bool exists = pageNo >= 0 && pageNo < storage.PageCount();
  // Page numbers are 32-bit; a made page must stay addressable.
  const bool creatable = mayCreate && pageNo >= 0 && pageNo <= INT32_MAX &&
                         tile64 + geom.TilesPerBuffer() <= INT32_MAX;
  if (!exists && !creatable)
    RaiseError(FormatMessage("Loading page %d of storage \"%s\"", {Arg(pageNo), Arg(storage.FName)}),
               "Page no is invalid");
  const int tile = static_cast<int>(tile64);

  TTdbStoragePage* page = storage.Find(tile, size);
  if (page != nullptr && page->IsStale()) {
    if (exists) {
      FillFromFile(storage, page, "Reloading tile");
      page->FClientHdl.store(kPageClean, std::memory_order_release);
    } else {
      std::memset(page->FMemory.get(), 0, static_cast<std::size_t>(size));
      page->FClientHdl.store(kPageClean, std::memory_order_release);
      storage.FTileCount = std::max(storage.FTileCount, tile + geom.TilesPerBuffer());
      MarkModified(page, clientHdl);
    }
  } else if (page == nullptr) {
    page = TakeBuffer(size);
    page->FTileNo = tile;
    if (exists) {
      try {
        FillFromFile(storage, page, "Loading tile");
      } catch (...) {
        ReturnBuffer(page);
        throw;
      }
      storage.Insert(page);
    } else {
      std::memset(page->FMemory.get(), 0, static_cast<std::size_t>(size));
      storage.Insert(page);
      storage.FTileCount = std::max(storage.FTileCount, tile + geom.TilesPerBuffer());
      // A page that is made is a change: it must reach the file at the next flush,
      // and it must not be dropped from the cache before.
      MarkModified(page, clientHdl);
    }
  }
  ++page->FLocks;
  return page;
}

void TTdbPageManager::UnpinTile(TTdbStoragePage* page) {
  std::lock_guard<std::recursive_mutex> guard(FCriticalSection);
  if (page->FLocks > 0) --page->FLocks;
  if (page->FLocks > 0 || page->FStorageHdl <= 0) return;
  TTdbStorage& storage = Storage(page->FStorageHdl);
  // A stale buffer is read again anyway, and one left from an earlier page size is
  // never found again: both leave the cache when the last site lets go.
  if (page->IsStale() || (!page->IsChanged() && page->FMemorySize != storage.Geometry().BufferSize())) {
    storage.Remove(page);
    ReturnBuffer(page);
  }
}

void TTdbPageManager::MarkModified(TTdbStoragePage* page, int clientHdl) {
  std::lock_guard<std::recursive_mutex> guard(FCriticalSection);
  // Only the first change of a clean buffer marks it; a stale buffer has been
  // dropped by Undo or Invalidate and takes no mark.
  if (page->FClientHdl.load(std::memory_order_acquire) != kPageClean) return;
  page->FClientHdl.store(clientHdl, std::memory_order_release);
  Storage(page->FStorageHdl).AddModified(page);
}

void TTdbPageManager::TrimPools() {
  const std::int64_t threshold = FCacheLimit * 7 / 10;
  while (FCacheSize > 0 && FCacheSize >= threshold) {
    // The pool holding the most bytes loses the second half of its buffers.
    auto largest = FTileCaches.end();
    std::int64_t largestBytes = 0;
    for (auto it = FTileCaches.begin(); it != FTileCaches.end(); ++it) {
      std::int64_t bytes = static_cast<std::int64_t>(it->first) * it->second.size();
      if (bytes > largestBytes) {
        largestBytes = bytes;
        largest = it;
      }
    }
    if (largest == FTileCaches.end()) return;
    std::size_t keep = largest->second.size() / 2;
    FCacheSize -= static_cast<std::int64_t>(largest->first) * (largest->second.size() - keep);
    largest->second.resize(keep);
  }
}

void TTdbPageManager::ReduceCache(bool warn) {
  if (!OverLimit()) return;
  TrimPools();
  if (!OverLimit()) return;
  // Every buffer that no page site pins and no session has changed goes back to its
  // pool; then the pools are trimmed again.
  std::int64_t inUse = 0;
  for (std::unique_ptr<TTdbStorage>& storage : FStorages) {
    if (!storage) continue;
    storage->ForEachCached([&](TTdbStoragePage* page) {
      if (page->FLocks == 0 && !page->IsChanged()) {
        storage->Remove(page);
        ReturnBuffer(page);
      } else {
        inUse += page->FMemorySize;
      }
    });
  }
  FCacheSize = inUse + GetPooledSize();
  TrimPools();
  if (warn && OverLimit())
    Log(2, FormatMessage("Cache size is over limit (%d) but cannot be reduced", {Arg(FCacheLimit)}));
}

}  // namespace tdb
