/*
 * Checks a container's tile table by building an in-memory picture of it: each tile's next and
 * previous tile, the chain named at it, and the chain that owns it. Run reads the whole table into
 * FNext. It then names the chains of the table, the root directory, the free list and every
 * directory entry, with WalkDirectory recursing through subdirectories. LinkChains derives FPrev,
 * each named chain claims the tiles it reaches, chains that nothing names get invented names, and
 * CheckChain judges each chain once. Every defect goes through Defect, which counts it and passes
 * it to the callback; Run returns that count.
 */
#include "engine/storage/container/compound_file_checker.h"

#include "engine/storage/container/compound_file_impl.h"
#include "engine/storage/container/container_errors.h"
#include "engine/storage/container/container_format.h"
#include "engine/storage/container/master_file.h"
#include "engine/storage/errors/format.h"

namespace tdb {

namespace {
// A directory nested deeper than this is reported as unreadable and is not read.
constexpr int kMaxDirectoryDepth = 256;
const char* const kFatName = "<FAT>";
const char* const kFreeListName = "<Free list>";
}  // namespace

TdwCompoundFileChecker::TdwCompoundFileChecker(TdwCompoundFileImpl& impl,
                                               TdwCompoundFileDefectEvent onDefect)
    : FImpl(impl), FOnDefect(std::move(onDefect)) {}

void TdwCompoundFileChecker::Defect(const std::string& path, const std::string& message) {
  ++FDefects;
  if (FOnDefect) FOnDefect(path, message);
}

bool TdwCompoundFileChecker::NameTile(std::int32_t tile, const std::string& name,
                                      std::int64_t size, bool freeList) {
  // A tile can start only one named chain; when a second name arrives for the same tile it is
  // refused, and the caller reports it.
  if (FChainOf[tile] != kNone) return false;
  FChainOf[tile] = static_cast<std::int32_t>(FChains.size());
  FChains.push_back({name, size, tile, freeList});
  return true;
}

void TdwCompoundFileChecker::WalkDirectory(std::int32_t start, std::int64_t size,
                                           const std::string& path) {
  // Depth of the recursion: every level names a new tile, and the depth is capped
  // so that a damaged container cannot exhaust the stack.
  static thread_local int depth = 0;
  if (depth >= kMaxDirectoryDepth) {
    Defect(path, FormatMessage(container_msg::kDefectUnreadableDir, {Arg("nested too deeply")}));
    return;
  }
  struct Depth {
    Depth() { ++depth; }
    ~Depth() { --depth; }
  } guard;

  // The directory's bytes, along its chain as far as it goes.
  std::vector<std::uint8_t> bytes;
  // The loop stops at the number of tiles the size needs, after at most FTileCount steps even when
  // the chain loops, or at a next value outside the table (kNone is -1).
  const std::int64_t tiles = TilesFor(size < 0 ? 0 : size);
  std::int32_t cur = start;
  for (std::int64_t k = 0; k < tiles && k < FTileCount && cur >= 0 && cur < FTileCount; ++k) {
    const std::size_t at = bytes.size();
    bytes.resize(at + kTileSize);
    FImpl.ReadTile(cur, bytes.data() + at);
    cur = FNext[cur];
  }
  // Only whole entries that lie within both the stated size and the bytes actually read are
  // decoded, so a partial entry at the end is ignored.
  const std::int64_t avail = std::min<std::int64_t>(size, std::int64_t(bytes.size()));
  const std::int64_t n = avail < 0 ? 0 : avail / kDirEntrySize;
  // The root's path is the delimiter alone; emptying it keeps its children from getting a double
  // delimiter.
  const std::string prefix = path == std::string(1, kDelimiter) ? "" : path;
  for (std::int64_t i = 0; i < n; ++i) {
    TdwDirEntry e;
    e.Decode(bytes.data() + i * kDirEntrySize);
    if (e.IsFree()) continue;
    const std::string full = prefix + kDelimiter + e.Name;
    // An entry without a first tile has no chain, so its size may only be 0.
    if (e.FirstTile < 0) {
      if (e.Size > 0)
        Defect(full, FormatMessage(container_msg::kDefectSize, {Arg(e.Size), Arg(0)}));
      continue;
    }
    if (e.FirstTile >= FTileCount) {
      Defect(full, FormatMessage(container_msg::kDefectTileOutside, {Arg(e.FirstTile)}));
      continue;
    }
    if (!NameTile(e.FirstTile, full, e.Size, false)) {
      Defect(full, container_msg::kDefectSameStart);
      continue;
    }
    // A directory is named before it is walked, so a directory that lists itself or an ancestor
    // fails NameTile and is not walked again.
    if (e.IsDirectory()) WalkDirectory(e.FirstTile, e.Size, full);
  }
}

void TdwCompoundFileChecker::LinkChains() {
  // Each tile learns its previous tile, the first chain to reach it winning: the
  // named chains first, then every tile in order.
  auto follow = [this](std::int32_t t) {
    // Named chains are followed first, so a tile reached by both a named chain and a stray chain
    // gets the named one as its previous tile. Each walk stops at a tile that already has a
    // previous tile, which also ends cycles.
    for (std::int64_t steps = 0; steps < FTileCount; ++steps) {
      const std::int32_t nx = FNext[t];
      if (nx < 0 || FPrev[nx] != kNone) return;
      FPrev[nx] = t;
      t = nx;
    }
  };
  for (const Chain& c : FChains) follow(c.Start);
  // Every link left over fills a previous tile that is still unset; where two tiles point at one,
  // the lower-numbered tile wins.
  for (std::int32_t t = 0; t < FTileCount; ++t)
    if (FNext[t] >= 0 && FPrev[FNext[t]] == kNone) FPrev[FNext[t]] = t;
}

std::string TdwCompoundFileChecker::OwnerName(std::int32_t tile) const {
  const std::int32_t c = FOwner[tile];
  // Gives "?" when no chain reached the tile.
  return c == kNone ? std::string("?") : FChains[c].Name;
}

void TdwCompoundFileChecker::CheckChain(std::int32_t start, const std::string& name,
                                        std::int64_t size, bool freeList, bool named) {
  // A chain that was never named lacks an entry. A named chain whose start is another tile's
  // successor begins inside some other chain.
  if (!named)
    Defect(name, FormatMessage(container_msg::kDefectNoEntry, {Arg(start)}));
  else if (FPrev[start] != kNone)
    Defect(name, FormatMessage(container_msg::kDefectStartsWithin, {Arg(OwnerName(FPrev[start]))}));
  std::int64_t tiles = 1;
  std::int32_t cur = start;
  FVisited[cur] = true;
  for (;;) {
    const std::int32_t nx = FNext[cur];
    if (nx < 0) break;
    // Only the link LinkChains kept counts as this chain's; any other means nx is shared, and the
    // walk stops there.
    if (FPrev[nx] != cur) {
      Defect(name, FormatMessage(container_msg::kDefectShares, {Arg(nx), Arg(OwnerName(nx))}));
      break;
    }
    // A tile already visited, by this chain or an earlier one, ends the walk, so a cycle is
    // counted once.
    if (FVisited[nx]) break;
    FVisited[nx] = true;
    ++tiles;
    cur = nx;
  }
  if (freeList) return;
  // A one-tile chain fits any size from 0 to kTileSize. A longer chain must need all its tiles:
  // with 3 tiles the size must be more than 2 * kTileSize and at most 3 * kTileSize.
  const bool fits = tiles == 1 ? (size >= 0 && size <= kTileSize)
                               : ((tiles - 1) * kTileSize < size && size <= tiles * kTileSize);
  if (!fits)
    Defect(name, FormatMessage(container_msg::kDefectSize, {Arg(size), Arg(tiles * kTileSize)}));
}

int TdwCompoundFileChecker::Run() {
  FTileCount = FImpl.TileCount();
  const std::size_t n = static_cast<std::size_t>(FTileCount);
  // A next value that is negative or points past the table is left as kNone, so that every later
  // walk ends there.
  FNext.assign(n, kNone);
  FPrev.assign(n, kNone);
  FChainOf.assign(n, kNone);
  FOwner.assign(n, kNone);
  FVisited.assign(n, false);
  for (std::int32_t t = 0; t < FTileCount; ++t) {
    const std::int32_t next = FImpl.NextTile(t);
    if (next >= FTileCount) {
      Defect(kFatName, FormatMessage(container_msg::kDefectTileOutside, {Arg(next)}));
      continue;
    }
    FNext[t] = next < 0 ? kNone : next;
  }

  // The table, the root and the free list are named before the directories, so an entry starting
  // at one of their tiles is reported as sharing a start.
  NameTile(kMasterTile, kFatName, MasterFileSize(FTileCount), false);
  const std::int32_t rootSize = FImpl.Master().ReadInt(kHdrRootDirSize);
  const std::string rootName(1, kDelimiter);
  NameTile(kRootTile, rootName, rootSize, false);
  const std::int32_t head = FImpl.FreeListHead();
  if (head >= FTileCount)
    Defect(kFreeListName, FormatMessage(container_msg::kDefectTileOutside, {Arg(head)}));
  else if (head >= 0 && !NameTile(head, kFreeListName, 0, true))
    Defect(kFreeListName, container_msg::kDefectSameStart);
  WalkDirectory(kRootTile, rootSize, rootName);
  LinkChains();

  // Owners: each chain claims the tiles it reaches first.
  auto claim = [this](std::int32_t start, std::int32_t chain) {
    // Claiming follows only links that LinkChains kept (FPrev[nx] == t) and stops at a tile
    // already owned; the start tile is claimed only if it is still unowned.
    if (FOwner[start] == kNone) FOwner[start] = chain;
    std::int32_t t = start;
    for (std::int64_t steps = 0; steps < FTileCount; ++steps) {
      const std::int32_t nx = FNext[t];
      if (nx < 0 || FPrev[nx] != t || FOwner[nx] != kNone) return;
      FOwner[nx] = chain;
      t = nx;
    }
  };
  const std::size_t named = FChains.size();
  for (std::size_t c = 0; c < named; ++c) claim(FChains[c].Start, std::int32_t(c));
  // Chains that nothing names: those starting at a tile without a previous tile,
  // then the rest (closed cycles).
  for (int pass = 0; pass < 2; ++pass)
    for (std::int32_t t = 0; t < FTileCount; ++t) {
      // Pass 0 takes tiles where no chain is named and no tile points in; pass 1 takes any tile
      // still unowned. Each becomes a new chain and claims what it reaches, in ascending tile
      // order.
      const bool candidate = pass == 0 ? (FChainOf[t] == kNone && FPrev[t] == kNone)
                                       : FOwner[t] == kNone;
      if (!candidate) continue;
      const std::string name =
          FormatMessage("<UnassignedFile%d>", {Arg(++FUnassigned)});
      FChainOf[t] = std::int32_t(FChains.size());
      FChains.push_back({name, 0, t, false});
      claim(t, FChainOf[t]);
    }
  for (std::size_t c = 0; c < FChains.size(); ++c) {
    const Chain& ch = FChains[c];
    // Only the first `named` chains came from entries; those invented above are reported as having
    // no entry.
    CheckChain(ch.Start, ch.Name, ch.Size, ch.FreeList, c < named);
  }
  return FDefects;
}

}  // namespace tdb
