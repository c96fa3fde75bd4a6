#include "engine/storage/container/virtual_file.h"

#include <algorithm>
#include <cstring>

#include "engine/storage/container/compound_file_impl.h"
#include "engine/storage/container/container_errors.h"
#include "engine/storage/container/virtual_directory.h"
#include "engine/storage/errors/exceptions.h"
#include "engine/storage/platform/clock.h"

namespace tdb {

namespace {
int BucketOf(std::int64_t pos) {
  return static_cast<int>((pos / kTileSize) % TdwVirtualFile::kHashBuckets);
}
}  // namespace

TdwVirtualFile::TdwVirtualFile(TdwCompoundFileImpl& compoundFile, TdwVirtualDirectory* directory,
                               std::int32_t dirIndex)
    : FCompoundFile(compoundFile), FDirectory(directory), FDirIndex(dirIndex) {}

TdwVirtualFile::~TdwVirtualFile() = default;

std::string TdwVirtualFile::DisplayName() const {
  return FCompoundFile.FileName() + " (entry " + std::to_string(FDirIndex) + ")";
}

std::int64_t TdwVirtualFile::Size() {
  if (FSize < 0) LoadSizeAndStart();
  return FSize;
}

std::int32_t TdwVirtualFile::StartPageNo() {
  if (FSize < 0) LoadSizeAndStart();
  return FStartPageNo;
}

std::int64_t TdwVirtualFile::ChainTiles() {
  if (FSize < 0) LoadSizeAndStart();
  return FChainTiles;
}

void TdwVirtualFile::LoadSizeAndStart() {
  TdwDirEntry e = FDirectory->ReadEntry(FDirIndex);
  const std::int64_t limit = std::int64_t(FCompoundFile.TileCount()) * kTileSize;
  if (e.Size < 0 || e.Size > limit)
    ThrowCorrupt(FCompoundFile.FileName(),
                 "the size " + std::to_string(e.Size) + " of \"" + e.Name +
                     "\" exceeds the container");
  FSize = e.Size;
  FStartPageNo = e.FirstTile < 0 ? kEndOfChain : e.FirstTile;
  FChainTiles = TilesFor(FSize);
  if (FChainTiles > 0 && FStartPageNo < 0)
    ThrowCorrupt(FCompoundFile.FileName(), "\"" + e.Name + "\" has a size but no tiles");
  FEntryStart = e.FirstTile;
  FEntrySize = e.Size;
  FHintIndex = -1;
}

void TdwVirtualFile::UpdateEntry() {
  if (FDirectory == nullptr || FSize < 0) return;
  const std::int32_t start = FStartPageNo < 0 ? kEndOfChain : FStartPageNo;
  if (start == FEntryStart && FSize == FEntrySize) return;
  TdwDirEntry e = FDirectory->ReadEntry(FDirIndex);
  e.Size = FSize;
  e.FirstTile = start;
  e.Modified = platform::NowAsDateTime();
  FDirectory->WriteEntry(FDirIndex, e);
  FEntryStart = start;
  FEntrySize = FSize;
}

void TdwVirtualFile::SetChain(std::int32_t startTile, std::int64_t chainTiles, std::int64_t size) {
  FStartPageNo = startTile < 0 ? kEndOfChain : startTile;
  FChainTiles = chainTiles;
  FSize = size;
  FHintIndex = -1;
}

std::int32_t TdwVirtualFile::TileAtIndex(std::int64_t index) {
  // Walks the chain, continuing from the last position found when it lies before.
  // Every tile is checked against the container, so a damaged table gives an error
  // instead of a read elsewhere; the walk is bounded by the index.
  if (index < 0 || index >= FChainTiles)
    ThrowCorrupt(FCompoundFile.FileName(), "tile index outside the chain of a file");
  std::int64_t i = 0;
  std::int32_t tile = FStartPageNo;
  if (FHintIndex >= 0 && FHintIndex <= index) {
    i = FHintIndex;
    tile = FHintTile;
  }
  FCompoundFile.CheckTileNo(tile);
  while (i < index) {
    tile = FCompoundFile.NextTile(tile);
    if (tile < 0) ThrowCorrupt(FCompoundFile.FileName(), "a tile chain ends before the file");
    FCompoundFile.CheckTileNo(tile);
    ++i;
  }
  FHintIndex = index;
  FHintTile = tile;
  return tile;
}

TdwTileSlot* TdwVirtualFile::FindSlot(std::int64_t startPos) const {
  for (TdwTileSlot* s = FPageSlotHashList[BucketOf(startPos)]; s != nullptr; s = s->Other)
    if (s->StartPos == startPos) return s;
  return nullptr;
}

TdwTileSlot* TdwVirtualFile::TakeSlot(std::int64_t startPos, std::int32_t tileNo) {
  TdwTileSlot* slot;
  if (!FUnusedSlots.empty()) {
    slot = FUnusedSlots.back();
    FUnusedSlots.pop_back();
    // Unlink from its place in the list; it becomes the newest below.
    if (slot->Prev) slot->Prev->Next = slot->Next; else FFirstSlot = slot->Next;
    if (slot->Next) slot->Next->Prev = slot->Prev; else FLastPageSlot = slot->Prev;
    slot->Next = slot->Prev = nullptr;
  } else {
    FSlotStore.push_back(std::make_unique<TdwTileSlot>());
    slot = FSlotStore.back().get();
  }
  slot->TileNo = tileNo;
  slot->StartPos = startPos;
  slot->Flags = 0;
  slot->Prev = FLastPageSlot;
  slot->Next = nullptr;
  if (FLastPageSlot) FLastPageSlot->Next = slot; else FFirstSlot = slot;
  FLastPageSlot = slot;
  const int b = BucketOf(startPos);
  slot->Other = FPageSlotHashList[b];
  FPageSlotHashList[b] = slot;
  return slot;
}

void TdwVirtualFile::UnhashSlot(TdwTileSlot* slot) {
  TdwTileSlot** p = &FPageSlotHashList[BucketOf(slot->StartPos)];
  while (*p != nullptr && *p != slot) p = &(*p)->Other;
  if (*p == slot) *p = slot->Other;
  slot->Other = nullptr;
}

TdwTileSlot* TdwVirtualFile::GetSlot(std::int64_t pos, bool forWrite) {
  const std::int64_t start = pos - pos % kTileSize;
  if (pos == FSize && pos % kTileSize == 0) {
    // The file grows by a whole new tile.
    if (!forWrite) throw EInOutError(container_msg::kInvalidPosition);
    Commit(true);
    TdwTileSlot* slot = TakeSlot(start, kEndOfChain);
    std::memset(slot->Data.get(), 0, kTileSize);
    slot->Flags = fpfNew;
    return slot;
  }
  if (TdwTileSlot* hit = FindSlot(start)) return hit;
  const std::int32_t tile = TileAtIndex(start / kTileSize);
  TdwTileSlot* slot = TakeSlot(start, tile);
  try {
    FCompoundFile.ReadTile(tile, slot->Data.get());
  } catch (...) {
    UnhashSlot(slot);
    slot->Flags = fpfUnused;
    FUnusedSlots.push_back(slot);
    throw;
  }
  return slot;
}

std::int64_t TdwVirtualFile::Read(void* data, std::int64_t count, std::int64_t pos) {
  if (pos < 0 || count < 0) throw EInOutError(container_msg::kInvalidPosition);
  const std::int64_t size = Size();
  if (pos >= size) return 0;
  count = std::min(count, size - pos);
  auto* out = static_cast<std::uint8_t*>(data);
  std::int64_t done = 0;
  while (done < count) {
    const std::int64_t p = pos + done;
    const std::int64_t inTile = p % kTileSize;
    const std::int64_t n = std::min<std::int64_t>(count - done, kTileSize - inTile);
    TdwTileSlot* slot = GetSlot(p, false);
    std::memcpy(out + done, slot->Data.get() + inTile, static_cast<std::size_t>(n));
    done += n;
  }
  return done;
}

std::int64_t TdwVirtualFile::Write(const void* data, std::int64_t count, std::int64_t pos) {
  if (pos < 0 || count < 0 || pos > Size()) throw EInOutError(container_msg::kInvalidPosition);
  // Sizes stay within what the tile chain of a signed 32-bit tile count can hold.
  if (pos + count > std::int64_t(INT32_MAX) * kTileSize)
    throw EInOutError(container_msg::kInvalidPosition);
  const auto* in = static_cast<const std::uint8_t*>(data);
  std::int64_t done = 0;
  while (done < count) {
    const std::int64_t p = pos + done;
    const std::int64_t inTile = p % kTileSize;
    const std::int64_t n = std::min<std::int64_t>(count - done, kTileSize - inTile);
    TdwTileSlot* slot = GetSlot(p, true);
    std::memcpy(slot->Data.get() + inTile, in + done, static_cast<std::size_t>(n));
    slot->Flags |= fpfModified;
    done += n;
    if (p + n > FSize) FSize = p + n;
  }
  return done;
}

bool TdwVirtualFile::IsDirty() const {
  for (TdwTileSlot* s = FFirstSlot; s != nullptr; s = s->Next)
    if (s->Flags & (fpfNew | fpfModified)) return true;
  if (FDirectory != nullptr && FSize >= 0) {
    const std::int32_t start = FStartPageNo < 0 ? kEndOfChain : FStartPageNo;
    if (start != FEntryStart || FSize != FEntrySize) return true;
  }
  return false;
}

void TdwVirtualFile::WriteSlot(TdwTileSlot* slot) {
  if (slot->Has(fpfNew)) {
    // Appended to the end of the chain; the first tile when the file had none.
    const std::int32_t last = FChainTiles > 0 ? TileAtIndex(FChainTiles - 1) : kEndOfChain;
    const std::int32_t tile = FCompoundFile.AllocateTiles(last, 1);
    if (FChainTiles == 0) FStartPageNo = tile;
    FHintIndex = FChainTiles;
    FHintTile = tile;
    ++FChainTiles;
    slot->TileNo = tile;
    slot->Flags &= std::uint8_t(~fpfNew);
  }
  FCompoundFile.WriteTile(slot->TileNo, slot->Data.get(), FStartPageNo);
  slot->Flags &= std::uint8_t(~fpfModified);
}

void TdwVirtualFile::Commit(bool release) {
  if (FCompoundFile.FTileSize < kTileSize) ThrowCompound(container_msg::kTileSizeCorrupt);
  if (FCommitting) return;
  FCommitting = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{FCommitting};
  for (TdwTileSlot* s = FFirstSlot; s != nullptr; s = s->Next)
    if (s->Flags & (fpfNew | fpfModified)) WriteSlot(s);
  if (release) {
    for (TdwTileSlot* s = FFirstSlot; s != nullptr; s = s->Next) {
      if (s->Has(fpfLocked) || s->Has(fpfUnused)) continue;
      UnhashSlot(s);
      s->Flags = fpfUnused;
      FUnusedSlots.push_back(s);
    }
  }
  UpdateEntry();
}

void TdwVirtualFile::DropAllSlots() {
  FPageSlotHashList.fill(nullptr);
  FUnusedSlots.clear();
  for (TdwTileSlot* s = FFirstSlot; s != nullptr; s = s->Next) {
    s->Flags = fpfUnused;
    s->Other = nullptr;
    FUnusedSlots.push_back(s);
  }
}

void TdwVirtualFile::InvalidateCache() {
  DropAllSlots();
  FSize = -1;
  FHintIndex = -1;
}

void TdwVirtualFile::ReleaseSlotsFrom(std::int64_t pos) {
  for (TdwTileSlot* s = FFirstSlot; s != nullptr; s = s->Next) {
    if (s->Has(fpfUnused) || s->Has(fpfLocked) || s->StartPos + kTileSize <= pos) continue;
    if (s->StartPos < pos) continue;  // the tile holding the new end stays
    UnhashSlot(s);
    s->Flags = fpfUnused;
    FUnusedSlots.push_back(s);
  }
}

}  // namespace tdb
