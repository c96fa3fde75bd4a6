#pragma once
// A file inside the container: a chain of tiles, read and written through cached
// tile slots. Slots are kept from oldest to newest in a list and found by position
// through 100 hash buckets (bucket = (position div 8192) mod 100). They are released
// only when the file is committed with release, its cache invalidated, or it is freed.
//
// Invariants: at most one slot is fpfNew, at index FChainTiles (the file only grows
// by whole tiles at its end, and the file is committed before a new tile is begun);
// FChainTiles tiles are linked in the table from FStartPageNo.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/container/tile_slot.h"

namespace tdb {

class TdwCompoundFileImpl;
class TdwVirtualDirectory;

class TdwVirtualFile {
 public:
  static constexpr int kHashBuckets = 100;

  TdwVirtualFile(TdwCompoundFileImpl& compoundFile, TdwVirtualDirectory* directory,
                 std::int32_t dirIndex);
  virtual ~TdwVirtualFile();
  TdwVirtualFile(const TdwVirtualFile&) = delete;
  TdwVirtualFile& operator=(const TdwVirtualFile&) = delete;

  TdwVirtualDirectory* Directory() const { return FDirectory; }
  std::int32_t DirIndex() const { return FDirIndex; }
  virtual bool IsDirectory() const { return false; }

  // Size and first tile, read again from the entry when not known.
  std::int64_t Size();
  std::int32_t StartPageNo();
  std::int64_t ChainTiles();

  // Reads up to count bytes at pos; 0 at or past the end.
  std::int64_t Read(void* data, std::int64_t count, std::int64_t pos);
  // Writes count bytes at pos <= Size(); raises the size when writing past it.
  std::int64_t Write(const void* data, std::int64_t count, std::int64_t pos);

  // Writes new and modified slots; with release, frees every slot not pinned.
  // Then brings the directory entry (or the header) up to date.
  void Commit(bool release);
  bool IsDirty() const;
  // Drops every cached slot and forgets size and first tile.
  virtual void InvalidateCache();
  // Releases clean slots that start at or past pos.
  void ReleaseSlotsFrom(std::int64_t pos);

  // The physical tile of the index-th tile of the chain (follows the table).
  virtual std::int32_t TileAtIndex(std::int64_t index);
  // The chain after a size change by the container.
  void SetChain(std::int32_t startTile, std::int64_t chainTiles, std::int64_t size);

  int FRefCount = 0;
  int FHolders = 0;  // files below a directory that keep it in memory

 protected:
  // Reads size and first tile from the entry (directories: the header for the root).
  virtual void LoadSizeAndStart();
  // Writes size and first tile back when they changed since last read or written.
  virtual void UpdateEntry();
  // The slot holding position pos; forWrite allows beginning a new tile at the end.
  TdwTileSlot* GetSlot(std::int64_t pos, bool forWrite);
  TdwTileSlot* FindSlot(std::int64_t startPos) const;
  TdwTileSlot* TakeSlot(std::int64_t startPos, std::int32_t tileNo);
  void UnhashSlot(TdwTileSlot* slot);
  void WriteSlot(TdwTileSlot* slot);
  void DropAllSlots();
  std::string DisplayName() const;

  TdwCompoundFileImpl& FCompoundFile;
  TdwVirtualDirectory* FDirectory;
  std::int32_t FDirIndex;
  std::int32_t FStartPageNo = kEndOfChain;
  std::int64_t FSize = -1;
  std::int64_t FChainTiles = 0;
  // Entry values as last read or written, to see whether the entry needs an update.
  std::int32_t FEntryStart = kEndOfChain;
  std::int64_t FEntrySize = 0;
  // Last chain position found by TileAtIndex, so that walks continue from there.
  std::int64_t FHintIndex = -1;
  std::int32_t FHintTile = kEndOfChain;

  TdwTileSlot* FFirstSlot = nullptr;     // oldest
  TdwTileSlot* FLastPageSlot = nullptr;  // newest
  std::array<TdwTileSlot*, kHashBuckets> FPageSlotHashList{};
  std::vector<std::unique_ptr<TdwTileSlot>> FSlotStore;
  std::vector<TdwTileSlot*> FUnusedSlots;
  bool FCommitting = false;
};

}  // namespace tdb
