/*
 * Keeps tile slots in a map keyed by tile number and on a doubly linked recency list from FOldest
 * to FNewest. Find moves a hit to the newest end. Add trims first and reuses the last dropped
 * buffer. Trim walks from the oldest end, dropping clean slots and writing back modified data
 * slots through the callback, while pinned slots and modified in-place slots stay. Modified hands
 * the commit every changed slot in tile order.
 */
#include "engine/storage/container/tile_cache.h"

#include <algorithm>

namespace tdb {

TdwTileCache::TdwTileCache(WriteBack writeBack)
    : FWriteBack(std::move(writeBack)), FBudget(kDefaultContainerCacheBytes) {}

void TdwTileCache::SetBudget(std::size_t bytes) {
  // The floor keeps room for four slots however small the requested budget. Trimming at once
  // applies a lowered budget.
  FBudget = std::max<std::size_t>(bytes, std::size_t(kTileSize) * 4);
  Trim();
}

void TdwTileCache::Unlink(TdwTileSlot* s) {
  // The FOldest == s guard lets an already unlinked slot pass without clearing the list ends.
  if (s->Older) s->Older->Newer = s->Newer; else if (FOldest == s) FOldest = s->Newer;
  if (s->Newer) s->Newer->Older = s->Older; else if (FNewest == s) FNewest = s->Older;
  s->Newer = s->Older = nullptr;
}

void TdwTileCache::PushNewest(TdwTileSlot* s) {
  s->Older = FNewest;
  s->Newer = nullptr;
  if (FNewest) FNewest->Newer = s; else FOldest = s;
  FNewest = s;
}

TdwTileSlot* TdwTileCache::Find(std::int32_t tile) {
  auto it = FSlots.find(tile);
  if (it == FSlots.end()) return nullptr;
  TdwTileSlot* s = it->second.get();
  if (s != FNewest) {
    Unlink(s);
    PushNewest(s);
  }
  return s;
}

std::unique_ptr<TdwTileSlot> TdwTileCache::Take() {
  // Reuses the buffer kept by the last Drop, saving one tile-sized allocation when an eviction is
  // followed by an add.
  if (FSpare) return std::move(FSpare);
  return std::make_unique<TdwTileSlot>();
}

TdwTileSlot* TdwTileCache::Add(std::int32_t tile) {
  // Trim keeps Bytes() + kTileSize within the budget, so the cache is within budget after this
  // add. With a four-tile budget and four clean slots, the oldest is dropped and the new slot
  // makes four again.
  Trim();
  std::unique_ptr<TdwTileSlot> slot = Take();
  slot->TileNo = tile;
  // A reused slot may carry the flags of its previous tile.
  slot->Flags = 0;
  TdwTileSlot* s = slot.get();
  FSlots[tile] = std::move(slot);
  PushNewest(s);
  return s;
}

void TdwTileCache::Drop(std::int32_t tile) {
  auto it = FSlots.find(tile);
  if (it == FSlots.end()) return;
  Unlink(it->second.get());
  // Only Drop keeps a spare; DropUnpinned and Clear free their buffers.
  FSpare = std::move(it->second);
  FSlots.erase(it);
}

// Modified unpinned slots are discarded here too, without write-back.
void TdwTileCache::DropUnpinned() {
  for (auto it = FSlots.begin(); it != FSlots.end();) {
    if (it->second->Has(fpfLocked)) {
      ++it;
      continue;
    }
    Unlink(it->second.get());
    it = FSlots.erase(it);
  }
}

void TdwTileCache::Clear() {
  FSlots.clear();
  FOldest = FNewest = nullptr;
}

std::vector<TdwTileSlot*> TdwTileCache::Modified() const {
  std::vector<TdwTileSlot*> out;
  for (const auto& [tile, s] : FSlots)
    if (s->Has(fpfModified)) out.push_back(s.get());
  // The unordered map has no order, so the slots are sorted by tile number.
  std::sort(out.begin(), out.end(),
            [](const TdwTileSlot* a, const TdwTileSlot* b) { return a->TileNo < b->TileNo; });
  return out;
}

void TdwTileCache::Trim() {
  TdwTileSlot* s = FOldest;
  while (Bytes() + kTileSize > FBudget && s != nullptr) {
    // next is taken before Drop, which unlinks the slot and moves its buffer into FSpare.
    TdwTileSlot* next = s->Newer;
    const bool stays = s->Has(fpfLocked) || (s->Has(fpfModified) && s->Has(fpfInPlace));
    if (!stays) {
      // A modified data tile is fresh and may go to the file now.
      if (s->Has(fpfModified)) FWriteBack(*s);
      Drop(s->TileNo);
    }
    s = next;
  }
}

}  // namespace tdb
