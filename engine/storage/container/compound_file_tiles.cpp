// Tiles of the container: reading and writing them, the allocation table, the free
// list, and cutting and extending chains.
#include <cstring>
#include <vector>

#include "engine/storage/container/compound_file_impl.h"
#include "engine/storage/container/container_errors.h"
#include "engine/storage/container/master_file.h"
#include "engine/storage/container/virtual_directory.h"
#include "engine/storage/errors/exceptions.h"
#include "engine/storage/fs/file_system.h"

namespace tdb {

void TdwCompoundFileImpl::ReadTile(std::int32_t tile, std::uint8_t* data) {
  const std::int64_t off = std::int64_t(tile) * kTileSize;
  // Tile 0 is read around the lock area (768..1023), which is never read. Bytes past
  // the end of the file (a tile not yet filled up) read as zero.
  struct Piece {
    std::int64_t from, to;
  };
  const Piece whole[] = {{0, kTileSize}};
  const Piece header[] = {{0, kLockAreaStart}, {kSkippedAreaEnd, kTileSize}};
  const Piece* pieces = tile == kMasterTile ? header : whole;
  const int count = tile == kMasterTile ? 2 : 1;
  if (tile == kMasterTile) std::memset(data + kLockAreaStart, 0, kSkippedAreaEnd - kLockAreaStart);
  for (int i = 0; i < count; ++i) {
    const std::int64_t n = pieces[i].to - pieces[i].from;
    const std::int64_t got = FHandle.ReadAt(data + pieces[i].from, n, off + pieces[i].from);
    if (got >= 0 && got < n) std::memset(data + pieces[i].from + got, 0, std::size_t(n - got));
    if (got < 0)
      throw EInOutError(FormatMessage("Cannot read tile %d of %s: %s",
                                      {Arg(tile), Arg(FFileName),
                                       Arg(platform::SystemErrorMessage(
                                           platform::GetLastOSError()))}),
                        platform::GetLastOSError());
  }
}

void TdwCompoundFileImpl::WriteTile(std::int32_t tile, const std::uint8_t* data,
                                    std::int32_t fileStartTile) {
  if (FTileSize < kTileSize) ThrowCompound(container_msg::kTileSizeCorrupt);
  if (tile == kMasterTile && GetLE32(data) == 0) ThrowCompound(container_msg::kCorruptHeaderTile);
  const std::int64_t written = FHandle.WriteAt(data, kTileSize, std::int64_t(tile) * kTileSize);
  if (written != kTileSize) {
    const int err = written < 0 ? platform::GetLastOSError() : oserr::kDiskFull;
    throw EdwCompoundFileError(FormatMessage(container_msg::kCannotCommit,
                                             {Arg(tile), Arg(fileStartTile),
                                              Arg(platform::SystemErrorMessage(err))}));
  }
}

std::int32_t TdwCompoundFileImpl::TileCount() const { return FMasterFile->TileCount(); }

void TdwCompoundFileImpl::CheckTileNo(std::int32_t tile) {
  if (tile < 0 || tile >= TileCount())
    ThrowCorrupt(FFileName, "reference to tile " + std::to_string(tile) + " outside the file");
}

std::int32_t TdwCompoundFileImpl::NextTile(std::int32_t tile) {
  CheckTileNo(tile);
  return Master().ReadInt(kTableOffset + 4 * std::int64_t(tile));
}

void TdwCompoundFileImpl::SetNextTile(std::int32_t tile, std::int32_t next) {
  CheckTileNo(tile);
  Master().WriteInt(kTableOffset + 4 * std::int64_t(tile), next);
}

std::int32_t TdwCompoundFileImpl::FreeListHead() { return Master().ReadInt(kHdrFreeList); }

std::int64_t TdwCompoundFileImpl::FreeTileCount() {
  // Bounded by the tile count, so that a cyclic free list cannot hang the count.
  std::int64_t n = 0;
  for (std::int32_t t = FreeListHead(); t >= 0; t = NextTile(t)) {
    CheckTileNo(t);
    if (++n > TileCount()) ThrowCorrupt(FFileName, "the free list is cyclic");
  }
  return n;
}

std::int32_t TdwCompoundFileImpl::AllocateTiles(std::int32_t lastTile, std::int64_t n) {
  TdwMasterFile& m = Master();
  std::int32_t first = kEndOfChain;
  std::int32_t prev = lastTile;
  for (std::int64_t k = 0; k < n; ++k) {
    std::int32_t tile;
    const std::int32_t head = FreeListHead();
    if (head >= 0) {
      // The head of the free list; the list advances to its next tile.
      const std::int32_t next = NextTile(head);
      m.WriteInt(kHdrFreeList, next < 0 ? kNoTile : next);
      tile = head;
    } else {
      // The container grows. The table must still fit into the master file's
      // tiles: if not, the master chain first gets new tiles at the end.
      std::int32_t count = TileCount();
      if (count >= INT32_MAX - 2)
        throw EInOutError(FormatMessage("Compound file %s is full.", {Arg(FFileName)}));
      while (TdwMasterFile::TilesNeeded(std::int64_t(count) + 1) > m.ChainLength()) {
        const std::int32_t masterLast = m.LastChainTile();
        const std::int32_t masterTile = count;
        m.AppendChainTile(masterTile);
        m.SetTileCount(++count);
        SetNextTile(masterLast, masterTile);
        SetNextTile(masterTile, kEndOfChain);
      }
      tile = count;
      m.SetTileCount(count + 1);
    }
    if (prev >= 0) SetNextTile(prev, tile);
    SetNextTile(tile, kEndOfChain);
    if (first < 0) first = tile;
    prev = tile;
  }
  return first;
}

void TdwCompoundFileImpl::ShrinkAtEnd() {
  // While the last tile is the head of the free list, it leaves the container.
  TdwMasterFile& m = Master();
  for (;;) {
    const std::int32_t count = TileCount();
    const std::int32_t head = FreeListHead();
    if (count <= 2 || head != count - 1) return;
    const std::int32_t next = NextTile(head);
    m.WriteInt(kHdrFreeList, next < 0 ? kNoTile : next);
    m.SetTileCount(count - 1);
  }
}

void TdwCompoundFileImpl::ChangeFileSize(TdwVirtualFile& file, std::int64_t newSize) {
  if (newSize < 0 || newSize > std::int64_t(INT32_MAX) * kTileSize)
    throw EInOutError(container_msg::kInvalidPosition);
  // Tiles still waiting for allocation get theirs first, so that the chain is whole.
  file.Commit(false);
  file.ReleaseSlotsFrom(newSize);
  const std::int64_t oldTiles = file.ChainTiles();
  const std::int64_t newTiles = TilesFor(newSize);
  std::int32_t start = file.StartPageNo();
  if (newTiles < oldTiles) {
    const std::int32_t cutLast = file.TileAtIndex(oldTiles - 1);
    std::int32_t cutFirst;
    if (newTiles == 0) {
      cutFirst = start;
      start = kEndOfChain;
    } else {
      const std::int32_t keepLast = file.TileAtIndex(newTiles - 1);
      cutFirst = NextTile(keepLast);
      SetNextTile(keepLast, kEndOfChain);
    }
    // The cut part goes to the front of the free list.
    const std::int32_t head = FreeListHead();
    SetNextTile(cutLast, head < 0 ? kEndOfChain : head);
    Master().WriteInt(kHdrFreeList, cutFirst);
    ShrinkAtEnd();
  } else if (newTiles > oldTiles) {
    const std::int32_t last = oldTiles > 0 ? file.TileAtIndex(oldTiles - 1) : kEndOfChain;
    const std::int32_t first = AllocateTiles(last, newTiles - oldTiles);
    if (oldTiles == 0) start = first;
    // New tiles may be old tiles of deleted files: they are cleared, so that no
    // stale contents show through the extended file.
    std::vector<std::uint8_t> zero(kTileSize, 0);
    std::int32_t t = first;
    for (std::int64_t k = oldTiles; k < newTiles; ++k) {
      WriteTile(t, zero.data(), start);
      if (k + 1 < newTiles) t = NextTile(t);
    }
  }
  file.SetChain(start, newTiles, newSize);
  if (!FHandle.Truncate(std::int64_t(TileCount()) * kTileSize))
    throw EInOutError(FormatMessage("Cannot set size of compound file %s.", {Arg(FFileName)}),
                      platform::GetLastOSError());
  Master().Commit(false);
  file.Commit(false);
  if (TdwVirtualDirectory* dir = file.Directory(); dir != nullptr && dir != FRootDir)
    dir->Commit(false);
  FRootDir->Commit(false);
}

}  // namespace tdb
