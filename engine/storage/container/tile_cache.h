#pragma once
// The container's tile cache: one slot per physical tile, shared by every file of
// the container, bounded by a byte budget.
//
// Which slots may leave the cache:
// - clean slots: dropped, least recently used first, whenever the cache is over its
//   budget;
// - modified data tiles: written back first. They are always fresh tiles (allocated
//   since the last commit, so no committed state refers to them), hence writing
//   them early is safe;
// - modified table and directory tiles (fpfInPlace) and the master file's pinned
//   tiles stay until the commit writes them through the journal.
// The budget thus bounds clean and data tiles; what stays over it is the metadata of
// one commit, and the whole allocation table (4 bytes per tile, 1/2048 of the
// container), which is pinned.
//
// Not thread-safe: used under the container's critical section.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/storage/container/tile_slot.h"

namespace tdb {

class TdwTileCache {
 public:
  // Writes a modified data tile back before its slot is reused.
  using WriteBack = std::function<void(TdwTileSlot&)>;

  explicit TdwTileCache(WriteBack writeBack);

  std::size_t Budget() const { return FBudget; }
  void SetBudget(std::size_t bytes);
  std::size_t Bytes() const { return FSlots.size() * std::size_t(kTileSize); }

  // The slot of `tile`, marked most recently used; nullptr when not cached.
  TdwTileSlot* Find(std::int32_t tile);
  // A new slot for `tile` (which must not be cached); its data is undefined.
  // May evict other slots first.
  TdwTileSlot* Add(std::int32_t tile);
  // Forgets the slot of `tile`, modified or not (the tile was freed or replaced).
  void Drop(std::int32_t tile);
  // Forgets every slot but the pinned ones.
  void DropUnpinned();
  // Forgets everything.
  void Clear();
  // Every modified slot, in tile order.
  std::vector<TdwTileSlot*> Modified() const;
  // Evicts until the cache is within its budget (as far as slots may leave).
  void Trim();

 private:
  void Unlink(TdwTileSlot* s);
  void PushNewest(TdwTileSlot* s);
  std::unique_ptr<TdwTileSlot> Take();

  WriteBack FWriteBack;
  std::size_t FBudget;
  std::unordered_map<std::int32_t, std::unique_ptr<TdwTileSlot>> FSlots;
  TdwTileSlot* FOldest = nullptr;
  TdwTileSlot* FNewest = nullptr;
  std::unique_ptr<TdwTileSlot> FSpare;  // one evicted buffer kept for reuse
};

// The default budget of a container's tile cache, in bytes.
constexpr std::size_t kDefaultContainerCacheBytes = std::size_t(8) << 20;

}  // namespace tdb
