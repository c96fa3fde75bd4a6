#pragma once
// One cached buffer of the page manager: one tile of a file, or several consecutive
// tiles when the file's page size is larger than a tile.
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
  int FLocks = 0;  // page sites that pin this buffer; a pinned buffer is never recycled
  TTdbStoragePage* FNextInHash = nullptr;
  TTdbStoragePage* FNextModified = nullptr;
  bool FOnModifiedList = false;
};

}  // namespace tdb
