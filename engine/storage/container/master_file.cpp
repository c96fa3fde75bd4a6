/*
 * Opens and maintains the master file. Load reads tile 0, checks magic, version and the tile count
 * against the OS file size, and then extends the chain tile by tile. Each next tile comes from a
 * table entry that lies in a tile the chain already holds, and every tile is loaded pinned so that
 * later reads and writes never miss. SetTileCount and AppendChainTile are the growth path: the
 * header count and the chain change together, and both reach the file only through the cached,
 * modified tiles.
 */
#include "engine/storage/container/master_file.h"

#include <cstring>
#include <unordered_set>

#include "engine/storage/container/compound_file_impl.h"
#include "engine/storage/container/container_errors.h"
#include "engine/storage/errors/exceptions.h"

namespace tdb {

TdwMasterFile::TdwMasterFile(TdwCompoundFileImpl& compoundFile)
    : TdwVirtualFile(compoundFile, nullptr, -1) {}

std::int64_t TdwMasterFile::TilesNeeded(std::int64_t tileCount) {
  return TilesFor(MasterFileSize(tileCount));
}

void TdwMasterFile::Load() {
  // Before the header is read, the chain is just tile 0 and FChainLoaded is set, so that Read
  // reaches tile 0 without LoadChain (which does nothing here).
  FChain.assign(1, kMasterTile);
  FChainLoaded = true;
  FStartPageNo = kMasterTile;
  FTileCount = 2;
  FSize = kTileSize;  // tile 0 readable while the header is checked
  const std::uint8_t* h = FCompoundFile.LoadTile(kMasterTile, true, true)->Data.get();
  const std::string& name = FCompoundFile.FileName();
  if (static_cast<std::uint32_t>(GetLE32(h + kHdrMagic)) != kCompoundMagic)
    ThrowInOut(container_msg::kNotValid, name);
  const std::int32_t version = GetLE32(h + kHdrVersion);
  if (version != kCompoundVersion)
    throw EInOutError(FormatMessage(container_msg::kBadVersion, {Arg(version), Arg(name)}));
  const std::int32_t count = GetLE32(h + kHdrTileCount);
  // The file holds every tile but possibly the last ones of an unfinished growth.
  const std::int64_t fileTiles = FCompoundFile.OsFileSize() / kTileSize;
  // At most two tiles may be missing from the file: a 10-tile file accepts counts 2 to 12.
  if (count < 2 || count > fileTiles + 2)
    ThrowCorrupt(name, "the tile count " + std::to_string(count) + " does not fit the file");
  FTileCount = count;
  FSize = MasterFileSize(count);
  // Follow the master chain through its own table entries.
  const std::int64_t needed = TilesNeeded(count);
  std::unordered_set<std::int32_t> seen{kMasterTile};
  // Each pass reads the entry of the current last chain tile. The entry for tile t lies at
  // kTableOffset + 4t.
  while (ChainLength() < needed) {
    const std::int64_t entryPos = kTableOffset + 4 * std::int64_t(FChain.back());
    // The entry must lie in a tile already in the chain; otherwise reading it would need the very
    // tile being looked for.
    if (entryPos / kTileSize >= ChainLength())
      ThrowCorrupt(name, "the tile allocation table is not reachable");
    const std::int32_t next = ReadInt(entryPos);
    // Rejects the master and root tiles and anything below, tiles past the count, and repeats,
    // which would form a cycle.
    if (next <= kRootTile || next >= count || !seen.insert(next).second)
      ThrowCorrupt(name, "the chain of the tile allocation table is broken");
    FChain.push_back(next);
    FCompoundFile.LoadTile(next, true, true);
  }
}

void TdwMasterFile::LoadSizeAndStart() { Load(); }

// The master file must stay loaded, so invalidating it rereads the header and chain instead of
// forgetting them.
void TdwMasterFile::InvalidateCache() { Load(); }

const std::uint8_t* TdwMasterFile::HeaderBytes() {
  return FCompoundFile.LoadTile(kMasterTile, true, true)->Data.get();
}

std::int32_t TdwMasterFile::ReadInt(std::int64_t pos) {
  std::uint8_t b[4];
  if (Read(b, 4, pos) != 4) ThrowCorrupt(FCompoundFile.FileName(), "table entry out of range");
  return GetLE32(b);
}

void TdwMasterFile::WriteInt(std::int64_t pos, std::int32_t value) {
  std::uint8_t b[4];
  PutLE32(b, value);
  Write(b, 4, pos);
}

void TdwMasterFile::SetTileCount(std::int32_t count) {
  FTileCount = count;
  FSize = MasterFileSize(count);
  // The header field goes through Write, which changes the cached tile 0 and marks it modified for
  // the commit.
  WriteInt(kHdrTileCount, count);
}

void TdwMasterFile::AppendChainTile(std::int32_t tile) {
  FChain.push_back(tile);
  FCompoundFile.NewZeroTile(tile, true, true);
}

}  // namespace tdb
