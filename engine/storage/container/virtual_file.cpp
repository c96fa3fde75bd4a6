/*
 * Maps byte ranges of a file inside the container onto the physical tiles of its chain. FSize < 0
 * means nothing is loaded: Size, StartPageNo and Chain load size, start and chain on first use,
 * and InvalidateCache resets that state. Read and Write cut a range at tile boundaries. Whole
 * tiles of data files bypass the tile cache, and every other piece goes through LoadTile.
 * TileForWrite grows the chain or swaps in a copy-on-write tile. FEntryStart and FEntrySize
 * remember what the directory entry holds, so UpdateEntry writes only when size or start have
 * moved.
 */
#include "engine/storage/container/virtual_file.h"

#include <algorithm>
#include <cstring>

#include "engine/storage/container/compound_file_impl.h"
#include "engine/storage/container/container_errors.h"
#include "engine/storage/container/container_format.h"
#include "engine/storage/container/virtual_directory.h"
#include "engine/storage/errors/exceptions.h"
#include "engine/storage/platform/clock.h"

namespace tdb {

TdwVirtualFile::TdwVirtualFile(TdwCompoundFileImpl& compoundFile, TdwVirtualDirectory* directory,
                               std::int32_t dirIndex)
    : FCompoundFile(compoundFile), FDirectory(directory), FDirIndex(dirIndex) {}

TdwVirtualFile::~TdwVirtualFile() = default;

std::int64_t TdwVirtualFile::Size() {
  if (FSize < 0) LoadSizeAndStart();
  return FSize;
}

std::int32_t TdwVirtualFile::StartPageNo() {
  if (FSize < 0) LoadSizeAndStart();
  return FStartPageNo;
}

std::int64_t TdwVirtualFile::ChainTiles() { return std::int64_t(Chain().size()); }

const std::vector<std::int32_t>& TdwVirtualFile::Chain() {
  if (FSize < 0) LoadSizeAndStart();
  if (!FChainLoaded) LoadChain();
  return FChain;
}

void TdwVirtualFile::LoadSizeAndStart() {
  TdwDirEntry e = FDirectory->ReadEntry(FDirIndex);
  const std::int64_t limit = std::int64_t(FCompoundFile.TileCount()) * kTileSize;
  // The limit is the bytes of all tiles. A larger size, or a negative one, cannot belong to this
  // container.
  if (e.Size < 0 || e.Size > limit)
    ThrowCorrupt(FCompoundFile.FileName(),
                 "the size " + std::to_string(e.Size) + " of \"" + e.Name +
                     "\" exceeds the container");
  FSize = e.Size;
  // Any negative first tile becomes kEndOfChain. A file with a non-zero size must then name a real
  // start tile.
  FStartPageNo = e.FirstTile < 0 ? kEndOfChain : e.FirstTile;
  if (TilesFor(FSize) > 0 && FStartPageNo < 0)
    ThrowCorrupt(FCompoundFile.FileName(), "\"" + e.Name + "\" has a size but no tiles");
  FEntryStart = e.FirstTile < 0 ? kEndOfChain : e.FirstTile;
  FEntrySize = e.Size;
  FChainLoaded = false;
  FChain.clear();
}

void TdwVirtualFile::LoadChain() {
  // The chain length follows from the size. The last argument is false here, unlike the root
  // directory's.
  FChain = FCompoundFile.WalkChain(FStartPageNo, TilesFor(FSize), false);
  FChainLoaded = true;
}

bool TdwVirtualFile::IsDirty() {
  if (FDirectory == nullptr || FSize < 0) return false;
  // The start is normalised as in LoadSizeAndStart, so a file with no tiles compares equal to the
  // kEndOfChain recorded for it.
  const std::int32_t start = FStartPageNo < 0 ? kEndOfChain : FStartPageNo;
  return start != FEntryStart || FSize != FEntrySize;
}

void TdwVirtualFile::UpdateEntry() {
  if (!IsDirty()) return;
  const std::int32_t start = FStartPageNo < 0 ? kEndOfChain : FStartPageNo;
  // The entry is read first so that name and other fields survive; only size, first tile and the
  // modified time change.
  TdwDirEntry e = FDirectory->ReadEntry(FDirIndex);
  e.Size = FSize;
  e.FirstTile = start;
  e.Modified = platform::NowAsDateTime();
  FDirectory->WriteEntry(FDirIndex, e);
  FEntryStart = start;
  FEntrySize = FSize;
}

void TdwVirtualFile::InvalidateCache() {
  // The next Size, StartPageNo or Chain call rereads the entry.
  FSize = -1;
  FChainLoaded = false;
  FChain.clear();
}

void TdwVirtualFile::SetChain(std::vector<std::int32_t> chain, std::int64_t size) {
  FChain = std::move(chain);
  FChainLoaded = true;
  // FEntryStart and FEntrySize are left alone, so IsDirty reports the new chain until UpdateEntry
  // writes it.
  FStartPageNo = FChain.empty() ? kEndOfChain : FChain.front();
  FSize = size;
}

std::int32_t TdwVirtualFile::TileAtIndex(std::int64_t index) {
  const std::vector<std::int32_t>& chain = Chain();
  if (index < 0 || index >= std::int64_t(chain.size()))
    ThrowCorrupt(FCompoundFile.FileName(), "tile index outside the chain of a file");
  return chain[std::size_t(index)];
}

std::int64_t TdwVirtualFile::Read(void* data, std::int64_t count, std::int64_t pos) {
  if (pos < 0 || count < 0) throw EInOutError(container_msg::kInvalidPosition);
  const std::int64_t size = Size();
  // The count is clipped to the end: 100 bytes at position 50 of a 120-byte file give 70.
  if (pos >= size) return 0;
  count = std::min(count, size - pos);
  auto* out = static_cast<std::uint8_t*>(data);
  std::int64_t done = 0;
  while (done < count) {
    const std::int64_t p = pos + done;
    // Pieces never cross a tile boundary. With tile size T, 30 bytes at T - 10 become 10 bytes
    // from tile index 0 and 20 from tile index 1.
    const std::int64_t inTile = p % kTileSize;
    const std::int64_t n = std::min<std::int64_t>(count - done, kTileSize - inTile);
    const std::int32_t tile = TileAtIndex(p / kTileSize);
    // In-place files always read through the cache, where their uncommitted changes live.
    if (n == kTileSize && !InPlace()) {
      // A whole tile: straight into the caller's buffer unless it is cached.
      FCompoundFile.ReadTileInto(tile, out + done);
    } else {
      const TdwTileSlot* slot = FCompoundFile.LoadTile(tile, InPlace());
      std::memcpy(out + done, slot->Data.get() + inTile, std::size_t(n));
    }
    done += n;
  }
  return done;
}

std::int32_t TdwVirtualFile::TileForWrite(std::int64_t index, bool wholeTile) {
  Chain();
  // Write only accepts pos <= Size() and advances tile by tile, so the chain grows by at most one
  // tile per call.
  if (index == std::int64_t(FChain.size())) {
    // The file grows by a new tile at its end.
    const std::int32_t last = FChain.empty() ? kEndOfChain : FChain.back();
    // The new tile is linked after the current last tile, or starts a new chain when there is
    // none.
    const std::int32_t tile = FCompoundFile.AllocateTiles(last, 1).front();
    FChain.push_back(tile);
    if (FChain.size() == 1) FStartPageNo = tile;
    // A partially written new tile is zeroed, so bytes not written read as zero. A whole-tile
    // write overwrites every byte, so zeroing is skipped.
    if (!wholeTile) FCompoundFile.NewZeroTile(tile, InPlace());
    return tile;
  }
  const std::int32_t tile = FChain[std::size_t(index)];
  // In-place tiles, and data tiles allocated since the last commit, are written where they are.
  if (InPlace() || FCompoundFile.IsFresh(tile)) return tile;
  // A committed data tile: its new contents go to a fresh tile in its place.
  const std::int32_t copy = FCompoundFile.AllocateTiles(kEndOfChain, 1).front();
  // For a partial write, the old contents are copied first so that the untouched bytes survive.
  if (!wholeTile) FCompoundFile.CopyTile(tile, copy);
  const std::int32_t next =
      index + 1 < std::int64_t(FChain.size()) ? FChain[std::size_t(index + 1)] : kEndOfChain;
  // Relinks around the copy: chain [5, 8, 9] writing index 1 with copy 12 sets 12 -> 9 and 5 ->
  // 12, giving [5, 12, 9].
  FCompoundFile.SetNextTile(copy, next);
  if (index == 0) FStartPageNo = copy;
  else FCompoundFile.SetNextTile(FChain[std::size_t(index - 1)], copy);
  FChain[std::size_t(index)] = copy;
  // The committed state still refers to the old tile, so it is freed only at the commit.
  FCompoundFile.FreeLater({tile});
  return copy;
}

std::int64_t TdwVirtualFile::Write(const void* data, std::int64_t count, std::int64_t pos) {
  // Positions past the end are rejected, so a file never has holes; pos == Size() appends.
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
    const bool whole = n == kTileSize;
    const std::int32_t tile = TileForWrite(p / kTileSize, whole);
    if (whole && !InPlace()) {
      // A whole fresh data tile: straight to the file, never read or zeroed first.
      FCompoundFile.WriteFreshTile(tile, in + done);
    } else {
      TdwTileSlot* slot = FCompoundFile.LoadTile(tile, InPlace());
      std::memcpy(slot->Data.get() + inTile, in + done, std::size_t(n));
      FCompoundFile.MarkModified(slot);
    }
    done += n;
    // The size grows with each piece, so the chain always covers FSize when the next piece asks
    // TileForWrite for index == FChain.size().
    if (p + n > FSize) FSize = p + n;
  }
  // Every byte is written or an exception is raised, so the result is always count.
  return done;
}

}  // namespace tdb
