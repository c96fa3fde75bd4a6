#pragma once
// One cached buffer of the page manager: one tile of a file, or several consecutive
// tiles when the file's page size is larger than a tile.
//
// All members but FMemory's bytes and FClientHdl are guarded by the page manager's
// critical section. A buffer is in exactly one place: in a pool (FStorageHdl 0), in
// its storage's hash table (FInHash), in flight (taken from a pool by a load that
// reads the file outside the lock), or left to the page sites that still pin it after
// it was made stale (not in the hash table; freed when the last site lets go).
#include <atomic>
#include <cstdint>
#include <memory>

namespace tdb {

// Values of TTdbStoragePage::FClientHdl besides a session handle (> 0).
constexpr int kPageClean = 0;
constexpr int kPageStale = -1;

struct TTdbStoragePage {
  explicit TTdbStoragePage(int size)
      : FMemory(new std::uint8_t[static_cast<std::size_t>(size)]()), FMemorySize(size) {}
  TTdbStoragePage(const TTdbStoragePage&) = delete;
  TTdbStoragePage& operator=(const TTdbStoragePage&) = delete;

  bool IsChanged() const { return FClientHdl.load(std::memory_order_acquire) > 0; }
  bool IsStale() const { return FClientHdl.load(std::memory_order_acquire) == kPageStale; }

  std::unique_ptr<std::uint8_t[]> FMemory;
  int FMemorySize;
  int FStorageHdl = 0;  // 0 while the buffer is in a pool
  int FTileNo = -1;     // first tile held
  // State: kPageClean, kPageStale (read again before use) or the handle of the session
  // that changed it and has not flushed it. Page sites read it without the manager's
  // lock before each access, so it is atomic; it is only written under the lock.
  std::atomic<int> FClientHdl{kPageClean};
  int FLocks = 0;  // page sites (and flushes) that pin this buffer; never recycled then
  TTdbStoragePage* FNextInHash = nullptr;
  bool FInHash = false;
  bool FOnModifiedList = false;
  // The manager's list of cached buffers that nobody pins, least recently used first:
  // the buffers that may be evicted when the cache is full.
  TTdbStoragePage* FPrevUnpinned = nullptr;
  TTdbStoragePage* FNextUnpinned = nullptr;
  bool FOnUnpinnedList = false;
};

}  // namespace tdb
