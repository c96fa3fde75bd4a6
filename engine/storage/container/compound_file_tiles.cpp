// Tiles of the container: reading and writing them, the cache, the allocation
// table, the free list, and cutting and extending chains.
#include <algorithm>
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
    if (got < 0)
      throw EInOutError(FormatMessage("Cannot read tile %d of %s: %s",
                                      {Arg(tile), Arg(FFileName),
                                       Arg(platform::SystemErrorMessage(
                                           platform::GetLastOSError()))}),
                        platform::GetLastOSError());
    if (got < n) std::memset(data + pieces[i].from + got, 0, std::size_t(n - got));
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

TdwTileSlot* TdwCompoundFileImpl::LoadTile(std::int32_t tile, bool inPlace, bool pin) {
  TdwTileSlot* slot = FCache.Find(tile);
  if (slot == nullptr) {
    slot = FCache.Add(tile);
    try {
      ReadTile(tile, slot->Data.get());
    } catch (...) {
      FCache.Drop(tile);
      throw;
    }
  }
  if (inPlace) slot->Flags |= fpfInPlace;
  if (pin) slot->Flags |= fpfLocked;
  return slot;
}

void TdwCompoundFileImpl::ReadTileInto(std::int32_t tile, std::uint8_t* data) {
  if (const TdwTileSlot* slot = FCache.Find(tile)) {
    std::memcpy(data, slot->Data.get(), kTileSize);
    return;
  }
  ReadTile(tile, data);
}

TdwTileSlot* TdwCompoundFileImpl::NewZeroTile(std::int32_t tile, bool inPlace, bool pin) {
  TdwTileSlot* slot = FCache.Find(tile);
  if (slot == nullptr) slot = FCache.Add(tile);
  std::memset(slot->Data.get(), 0, kTileSize);
  slot->Flags = std::uint8_t(fpfModified | (inPlace ? fpfInPlace : 0) | (pin ? fpfLocked : 0));
  return slot;
}

void TdwCompoundFileImpl::WriteFreshTile(std::int32_t tile, const std::uint8_t* data) {
  FCache.Drop(tile);
  WriteTile(tile, data, tile);
}

void TdwCompoundFileImpl::CopyTile(std::int32_t from, std::int32_t to) {
  TdwTileSlot* slot = NewZeroTile(to, false);
  ReadTileInto(from, slot->Data.get());
  FCache.Drop(from);
}

void TdwCompoundFileImpl::MarkModified(TdwTileSlot* slot) { slot->Flags |= fpfModified; }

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

std::vector<std::int32_t> TdwCompoundFileImpl::WalkChain(std::int32_t start, std::int64_t length,
                                                         bool root) {
  std::vector<std::int32_t> chain;
  if (length <= 0) return chain;
  if (length > TileCount()) ThrowCorrupt(FFileName, "a file is longer than the container");
  chain.reserve(std::size_t(length));
  std::int32_t tile = start;
  for (std::int64_t i = 0; i < length; ++i) {
    if (tile < 0) ThrowCorrupt(FFileName, "a tile chain ends before the file");
    CheckTileNo(tile);
    // Tiles 0 and 1 belong to the table and the root directory.
    if (tile <= kRootTile && !(root && i == 0 && tile == kRootTile))
      ThrowCorrupt(FFileName, "a tile chain runs through tile " + std::to_string(tile));
    chain.push_back(tile);
    tile = NextTile(tile);
  }
  if (tile >= 0 && !root)
    ThrowCorrupt(FFileName, "a tile chain goes on past the end of its file");
  // A tile twice in one chain is a cycle or a crossing.
  std::vector<std::int32_t> sorted(chain);
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
    ThrowCorrupt(FFileName, "a tile chain visits a tile twice");
  return chain;
}

bool TdwCompoundFileImpl::IsFresh(std::int32_t tile) const {
  return tile >= 0 && std::size_t(tile) < FFresh.size() && FFresh[std::size_t(tile)] != 0;
}

void TdwCompoundFileImpl::MarkUsed(std::int32_t tile, bool used) {
  if (FUsed.empty()) return;
  if (std::size_t(tile) >= FUsed.size()) FUsed.resize(std::size_t(tile) + 1, 0);
  FUsed[std::size_t(tile)] = used ? 1 : 0;
}

void TdwCompoundFileImpl::BuildUsedMap() {
  // Every chain that a directory entry, the table or the root directory names; the
  // directories are read through the table, depth first, each chain once.
  const std::int32_t count = TileCount();
  std::vector<std::uint8_t> used(std::size_t(count) + 1, 0);
  auto mark = [&](const std::vector<std::int32_t>& chain) {
    for (std::int32_t t : chain) used[std::size_t(t)] = 1;
  };
  used[kMasterTile] = 1;
  for (std::int64_t i = 0; i < Master().ChainLength(); ++i)
    used[std::size_t(Master().TileAtIndex(i))] = 1;
  std::vector<std::pair<std::vector<std::int32_t>, std::int64_t>> dirs;
  dirs.emplace_back(Root().Chain(), Root().Size());
  mark(dirs.back().first);
  for (std::size_t d = 0; d < dirs.size(); ++d) {
    const std::vector<std::int32_t> chain = dirs[d].first;
    const std::int64_t size = dirs[d].second;
    std::uint8_t entry[kDirEntrySize];
    for (std::int64_t pos = 0; pos + kDirEntrySize <= size; pos += kDirEntrySize) {
      // An entry may cross a tile boundary.
      for (int k = 0; k < kDirEntrySize;) {
        const std::int64_t p = pos + k;
        const std::size_t idx = std::size_t(p / kTileSize);
        if (idx >= chain.size()) ThrowCorrupt(FFileName, "a directory entry is missing");
        const TdwTileSlot* slot = LoadTile(chain[idx], true);
        const int n = int(std::min<std::int64_t>(kDirEntrySize - k, kTileSize - p % kTileSize));
        std::memcpy(entry + k, slot->Data.get() + p % kTileSize, std::size_t(n));
        k += n;
      }
      TdwDirEntry e;
      e.Decode(entry);
      if (e.IsFree() || e.FirstTile < 0) continue;
      if (e.Size < 0 || e.Size > std::int64_t(count) * kTileSize)
        ThrowCorrupt(FFileName, "the size of \"" + e.Name + "\" exceeds the container");
      if (e.FirstTile < count && used[std::size_t(e.FirstTile)]) continue;  // seen: no loop
      std::vector<std::int32_t> c = WalkChain(e.FirstTile, TilesFor(e.Size), false);
      mark(c);
      if (e.IsDirectory()) dirs.emplace_back(std::move(c), e.Size);
    }
  }
  // Chains of this session that no entry names yet.
  for (const auto& pending : FFreeLater) mark(pending);
  for (std::int32_t t : FFreshList) used[std::size_t(t)] = 1;
  FUsed = std::move(used);
}

std::vector<std::int32_t> TdwCompoundFileImpl::AllocateTiles(std::int32_t lastTile,
                                                             std::int64_t n) {
  TdwMasterFile& m = Master();
  std::vector<std::int32_t> tiles;
  std::int32_t prev = lastTile;
  if (FUsed.empty()) BuildUsedMap();
  for (std::int64_t k = 0; k < n; ++k) {
    std::int32_t tile;
    const std::int32_t head = FreeListHead();
    if (head >= 0) {
      // The head of the free list; the list advances to its next tile. A listed tile
      // that some chain uses is damage, never handed out.
      if (head <= kRootTile || head >= TileCount() ||
          (std::size_t(head) < FUsed.size() && FUsed[std::size_t(head)] != 0))
        ThrowCorrupt(FFileName, "the free list hands out tile " + std::to_string(head) +
                                    ", which is in use");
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
        MarkUsed(masterTile, true);
      }
      tile = count;
      m.SetTileCount(count + 1);
    }
    if (prev >= 0) SetNextTile(prev, tile);
    SetNextTile(tile, kEndOfChain);
    MarkUsed(tile, true);
    if (std::size_t(tile) >= FFresh.size()) FFresh.resize(std::size_t(tile) + 1, 0);
    FFresh[std::size_t(tile)] = 1;
    FFreshList.push_back(tile);
    // A tile that held something else before: its cached contents are gone.
    FCache.Drop(tile);
    tiles.push_back(tile);
    prev = tile;
  }
  return tiles;
}

void TdwCompoundFileImpl::FreeLater(std::vector<std::int32_t> chain) {
  if (chain.empty()) return;
  for (std::int32_t t : chain) FCache.Drop(t);
  FFreeLater.push_back(std::move(chain));
}

void TdwCompoundFileImpl::ShrinkAtEnd() {
  // While the last tile is the head of the free list, it leaves the container.
  TdwMasterFile& m = Master();
  for (;;) {
    const std::int32_t count = TileCount();
    const std::int32_t head = FreeListHead();
    if (count <= 2 || head != count - 1) return;
    if (std::size_t(head) < FUsed.size() && FUsed[std::size_t(head)] != 0)
      ThrowCorrupt(FFileName, "the free list holds tile " + std::to_string(head) +
                                  ", which is in use");
    const std::int32_t next = NextTile(head);
    m.WriteInt(kHdrFreeList, next < 0 ? kNoTile : next);
    m.SetTileCount(count - 1);
    FCache.Drop(count - 1);
    MarkUsed(count - 1, false);
  }
}

void TdwCompoundFileImpl::ChangeFileSize(TdwVirtualFile& file, std::int64_t newSize) {
  if (newSize < 0 || newSize > std::int64_t(INT32_MAX) * kTileSize)
    throw EInOutError(container_msg::kInvalidPosition);
  std::vector<std::int32_t> chain = file.Chain();
  const std::int64_t oldTiles = std::int64_t(chain.size());
  const std::int64_t newTiles = TilesFor(newSize);
  if (newTiles < oldTiles) {
    // The cut part is freed at the commit (to the front of the free list then).
    std::vector<std::int32_t> cut(chain.begin() + newTiles, chain.end());
    chain.resize(std::size_t(newTiles));
    if (!chain.empty()) SetNextTile(chain.back(), kEndOfChain);
    FreeLater(std::move(cut));
  } else if (newTiles > oldTiles) {
    const std::int32_t last = chain.empty() ? kEndOfChain : chain.back();
    // New tiles may be old tiles of deleted files: they read as zeros.
    for (std::int32_t t : AllocateTiles(last, newTiles - oldTiles)) {
      chain.push_back(t);
      NewZeroTile(t, file.InPlace());
    }
  }
  // Past the smaller of the two sizes the tile that holds it reads as zeros, so that
  // nothing of earlier contents shows when the file grows again. A committed data
  // tile is copied first (copy-on-write).
  const std::int64_t oldSize = file.Size();
  const std::int64_t boundary = std::min(oldSize, newSize);
  const std::int64_t index = boundary / kTileSize;
  if (boundary != oldSize || newSize != oldSize) {
    if (boundary % kTileSize != 0 && index < std::int64_t(chain.size())) {
      const std::int32_t tile = chain[std::size_t(index)];
      std::int32_t target = tile;
      if (!file.InPlace() && !IsFresh(tile)) {
        target = AllocateTiles(kEndOfChain, 1).front();
        CopyTile(tile, target);
        const std::int32_t next =
            index + 1 < std::int64_t(chain.size()) ? chain[std::size_t(index + 1)] : kEndOfChain;
        SetNextTile(target, next);
        if (index > 0) SetNextTile(chain[std::size_t(index - 1)], target);
        chain[std::size_t(index)] = target;
        FreeLater({tile});
      }
      TdwTileSlot* slot = LoadTile(target, file.InPlace());
      const std::int64_t keep = boundary % kTileSize;
      std::memset(slot->Data.get() + keep, 0, std::size_t(kTileSize - keep));
      MarkModified(slot);
    }
  }
  file.SetChain(std::move(chain), newSize);
}

}  // namespace tdb
