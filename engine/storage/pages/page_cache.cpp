// Buffers: the size-class pools, loading a page's buffer, change marks, eviction and
// the cache limit.
#include <algorithm>
#include <cstring>

#include "engine/storage/crypto/encryption.h"
#include "engine/storage/errors/format.h"
#include "engine/storage/fs/file_system.h"
#include "engine/storage/pages/page_manager.h"

namespace tdb {

TTdbStoragePage* TTdbPageManager::TakeBuffer(int size) {
  std::vector<std::unique_ptr<TTdbStoragePage>>& pool = FTileCaches[size];
  if (OverLimit()) {
    if (pool.empty() && FFirstUnpinned != nullptr && FFirstUnpinned->FMemorySize == size) {
      // At the limit with no free buffer of this size, the least recently used buffer
      // is evicted and its memory taken over, instead of freeing it and allocating
      // anew: a scan larger than the cache then neither allocates nor frees.
      ReturnBuffer(DetachLeastRecentlyUsed());
    } else {
      ReduceCache(true);
    }
  }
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
  RemoveUnpinned(page);
  page->FStorageHdl = 0;
  page->FTileNo = -1;
  page->FClientHdl.store(kPageClean, std::memory_order_release);
  page->FLocks = 0;
  page->FNextInHash = nullptr;
  page->FInHash = false;
  page->FOnModifiedList = false;
  FTileCaches[page->FMemorySize].emplace_back(page);
}

void TTdbPageManager::AddUnpinned(TTdbStoragePage* page) {
  if (page->FOnUnpinnedList) return;
  page->FPrevUnpinned = FLastUnpinned;
  page->FNextUnpinned = nullptr;
  if (FLastUnpinned != nullptr) FLastUnpinned->FNextUnpinned = page;
  else FFirstUnpinned = page;
  FLastUnpinned = page;
  page->FOnUnpinnedList = true;
}

void TTdbPageManager::RemoveUnpinned(TTdbStoragePage* page) {
  if (!page->FOnUnpinnedList) return;
  if (page->FPrevUnpinned != nullptr) page->FPrevUnpinned->FNextUnpinned = page->FNextUnpinned;
  else FFirstUnpinned = page->FNextUnpinned;
  if (page->FNextUnpinned != nullptr) page->FNextUnpinned->FPrevUnpinned = page->FPrevUnpinned;
  else FLastUnpinned = page->FPrevUnpinned;
  page->FPrevUnpinned = page->FNextUnpinned = nullptr;
  page->FOnUnpinnedList = false;
}

void TTdbPageManager::Pin(TTdbStoragePage* page) {
  RemoveUnpinned(page);
  ++page->FLocks;
}

void TTdbPageManager::DropOrStale(TTdbStorage& storage, TTdbStoragePage* page) {
  storage.Remove(page);
  if (page->FLocks > 0) {
    // A page site still points at it: it is freed when the last site lets go, and
    // every site binds its page anew before its next access.
    page->FClientHdl.store(kPageStale, std::memory_order_release);
    return;
  }
  ReturnBuffer(page);
}

void TTdbPageManager::DropSpilled(TTdbStorage& storage, int firstTile) {
  for (auto it = storage.FSpilled.lower_bound(firstTile); it != storage.FSpilled.end();) {
    // A copy read back from the slot and not changed since holds the same unflushed
    // change and goes with it.
    if (TTdbStoragePage* page = storage.Find(it->first, it->second.Size);
        page != nullptr && !page->IsChanged())
      DropOrStale(storage, page);
    FSpillFile.Release(it->second.Offset, it->second.Size);
    it = storage.FSpilled.erase(it);
  }
}

std::int64_t TTdbPageManager::GetSpilledSize() {
  TTdbPMGuard guard(*this);
  return FSpillFile.UsedBytes();
}

void TTdbPageManager::ReadTiles(TdwFileSystem& fs, int fileHdl, const std::string& name,
                                const std::shared_ptr<TTdbEncryption>& encryption, int tileSize,
                                TTdbStoragePage* page, const char* context) {
  const std::int64_t pos = static_cast<std::int64_t>(page->FTileNo) * tileSize;
  const std::string reason = "Cannot read tile from storage";
  std::int64_t got = CallFileSystem(context, reason, [&] {
    return fs.FileRead(fileHdl, page->FMemory.get(), page->FMemorySize, pos);
  });
  if (got < 0 || got > page->FMemorySize)
    RaiseIOError(context, reason, fs.GetLastError(), "\"" + name + "\"");
  // The last tile of a file may be short, and tiles the file has not reached yet
  // (pages made but never written) read as zeros. The buffer may come from a pool, so
  // whatever the read did not fill is cleared.
  std::memset(page->FMemory.get() + got, 0, static_cast<std::size_t>(page->FMemorySize - got));
  if (encryption) {
    for (int off = 0; off < page->FMemorySize && off < got; off += tileSize)
      encryption->DecryptBlock(page->FMemory.get() + off, tileSize);
  }
}

TTdbStoragePage* TTdbPageManager::ReadStorageTile(int storageHdl, std::int64_t pageNo,
                                                  TTdbStoragePage* held, bool mayCreate,
                                                  int clientHdl, TdwPageGeometry* geometry) {
  for (;;) {
    TTdbStoragePage* loading = nullptr;
    TdwFileSystem* fs = nullptr;
    int fileHdl = -1;
    std::string name;
    std::shared_ptr<TTdbEncryption> encryption;
    int tileSize = 0;
    std::uint64_t generation = 0;
    {
      TTdbPMGuard guard(*this);
      TTdbStorage& storage = StorageLocked(storageHdl);
      const TdwPageGeometry geom = storage.Geometry();
      if (geometry != nullptr) *geometry = geom;
      const int size = geom.BufferSize();
      const std::int64_t tile64 = pageNo >= 0 ? geom.TileOfPage(pageNo) : -1;

      if (held != nullptr) {
        if (held->FStorageHdl == storageHdl && held->FTileNo == tile64 &&
            held->FMemorySize == size && !held->IsStale() && held->FInHash)
          return held;
        UnpinLocked(held);
        held = nullptr;
      }

      const bool exists = pageNo >= 0 && pageNo < storage.PageCount();
      // Page numbers are 32-bit; a made page must stay addressable.
      const bool creatable = mayCreate && pageNo >= 0 && pageNo <= INT32_MAX &&
                             tile64 + geom.TilesPerBuffer() <= INT32_MAX;
      if (!exists && !creatable)
        RaiseError(FormatMessage("Loading page %d of storage \"%s\"", {Arg(pageNo), Arg(storage.FName)}),
                   "Page no is invalid");
      const int tile = static_cast<int>(tile64);

      if (TTdbStoragePage* page = storage.Find(tile, size)) {
        Pin(page);
        return page;
      }
      auto spilled = storage.FSpilled.find(tile);
      if (spilled != storage.FSpilled.end() && spilled->second.Size == size) {
        // A changed tile that was evicted comes back unmarked while its slot keeps the
        // change: evicted again without a further change it is dropped, as its bytes
        // are still in the slot; its next change takes the slot's mark over and frees
        // the slot (MarkModified). So a tile that is only read is written to the spill
        // file once, not at every eviction.
        const TTdbSpilledTile slot = spilled->second;
        TTdbStoragePage* page = TakeBuffer(size);
        try {
          FSpillFile.Load(slot.Offset, page->FMemory.get(), size);
        } catch (...) {
          ReturnBuffer(page);
          throw;
        }
        page->FTileNo = tile;
        storage.Insert(page);
        Pin(page);
        return page;
      }
      if (!exists) {
        TTdbStoragePage* page = TakeBuffer(size);
        page->FTileNo = tile;
        std::memset(page->FMemory.get(), 0, static_cast<std::size_t>(size));
        storage.Insert(page);
        storage.FTileCount = std::max(storage.FTileCount, tile + geom.TilesPerBuffer());
        // A page that is made is a change: it must reach the file at the next flush.
        MarkModified(page, clientHdl);
        Pin(page);
        return page;
      }
      loading = TakeBuffer(size);
      loading->FTileNo = tile;
      fs = storage.FFileSystem;
      fileHdl = storage.FFileHdl;
      name = storage.FName;
      encryption = storage.FEncryption;
      tileSize = storage.FTileSize;
      generation = storage.FGeneration;
    }

    // The file is read without the manager's lock; nobody else sees the buffer yet.
    try {
      RequireUnlocked("Loading tile");
      ReadTiles(*fs, fileHdl, name, encryption, tileSize, loading, "Loading tile");
    } catch (...) {
      TTdbPMGuard guard(*this);
      ReturnBuffer(loading);
      throw;
    }

    TTdbPMGuard guard(*this);
    TTdbStorage& storage = StorageLocked(storageHdl);
    if (storage.FGeneration != generation || storage.FFileHdl != fileHdl) {
      // An Undo, Invalidate, direct write or cut happened meanwhile: read again.
      ReturnBuffer(loading);
      continue;
    }
    if (TTdbStoragePage* other = storage.Find(loading->FTileNo, loading->FMemorySize)) {
      // Another thread loaded the same tile first.
      ReturnBuffer(loading);
      Pin(other);
      return other;
    }
    storage.Insert(loading);
    Pin(loading);
    return loading;
  }
}

void TTdbPageManager::UnpinTile(TTdbStoragePage* page) {
  TTdbPMGuard guard(*this);
  UnpinLocked(page);
}

void TTdbPageManager::UnpinLocked(TTdbStoragePage* page) {
  if (page->FLocks > 0) --page->FLocks;
  if (page->FLocks > 0) return;
  if (!page->FInHash) {
    // Dropped while pinned (stale): it left the hash table then and is free now.
    if (page->FStorageHdl > 0) ReturnBuffer(page);
    return;
  }
  TTdbStorage& storage = StorageLocked(page->FStorageHdl);
  // A buffer left from an earlier page size is never found again: it leaves the cache
  // when the last site lets go (a changed one stays until it is flushed).
  if (!page->IsChanged() && page->FMemorySize != storage.Geometry().BufferSize()) {
    storage.Remove(page);
    ReturnBuffer(page);
    return;
  }
  AddUnpinned(page);
}

void TTdbPageManager::MarkModified(TTdbStoragePage* page, int clientHdl) {
  TTdbPMGuard guard(*this);
  // Only the first change of a clean buffer marks it; a stale buffer has been
  // dropped by Undo or Invalidate and takes no mark.
  if (page->FClientHdl.load(std::memory_order_acquire) != kPageClean || !page->FInHash) return;
  TTdbStorage& storage = Storage(page->FStorageHdl);
  int mark = clientHdl;
  auto spilled = storage.FSpilled.find(page->FTileNo);
  if (spilled != storage.FSpilled.end() && spilled->second.Size == page->FMemorySize) {
    // A buffer read back from the spill file: it holds the tile's unflushed change,
    // which keeps the mark of the session that made it. From now on the buffer is the
    // only current copy, so the slot goes.
    mark = spilled->second.ClientHdl;
    FSpillFile.Release(spilled->second.Offset, spilled->second.Size);
    storage.FSpilled.erase(spilled);
  }
  page->FClientHdl.store(mark, std::memory_order_release);
  storage.AddModified(page);
}

TTdbStoragePage* TTdbPageManager::DetachLeastRecentlyUsed() {
  TTdbStoragePage* page = FFirstUnpinned;
  if (page == nullptr) return nullptr;
  TTdbStorage& storage = Storage(page->FStorageHdl);
  if (page->IsChanged()) {
    // The change goes to the spill file until its session flushes or undoes it.
    TTdbSpilledTile slot;
    slot.Size = page->FMemorySize;
    slot.ClientHdl = page->FClientHdl.load(std::memory_order_acquire);
    slot.Offset = FSpillFile.Store(page->FMemory.get(), page->FMemorySize);
    auto [it, fresh] = storage.FSpilled.try_emplace(page->FTileNo, slot);
    if (!fresh) {
      FSpillFile.Release(it->second.Offset, it->second.Size);
      it->second = slot;
    }
  }
  // An unmarked buffer is dropped: its bytes are in its file, or still in its slot
  // when it was read back from the spill file and not changed since.
  RemoveUnpinned(page);
  storage.Remove(page);
  return page;
}

bool TTdbPageManager::EvictOne() {
  TTdbStoragePage* page = DetachLeastRecentlyUsed();
  if (page == nullptr) return false;
  FCacheSize -= page->FMemorySize;
  delete page;
  return true;
}

std::int64_t TTdbPageManager::PooledBytes() const {
  std::int64_t bytes = 0;
  for (const auto& [size, pool] : FTileCaches) bytes += static_cast<std::int64_t>(size) * pool.size();
  return bytes;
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
  // The least recently used buffers that no page site pins leave the cache (changed
  // ones through the spill file), down to nine tenths of the limit so that the next
  // loads do not evict one by one. Only those buffers are visited.
  const std::int64_t target = FCacheLimit - FCacheLimit / 10;
  while (FCacheSize > 0 && FCacheSize >= target && EvictOne()) {
  }
  TrimPools();
  if (warn && OverLimit())
    Log(2, FormatMessage("Cache size is over limit (%d) but cannot be reduced", {Arg(FCacheLimit)}));
}

}  // namespace tdb
