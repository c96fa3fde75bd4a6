#pragma once
// The master file: bytes 0..1023 of tile 0 (the header) followed by the tile
// allocation table, one 32-bit entry per tile at position 1024 + 4 * n. Its chain
// starts at tile 0 and grows through its own table entries; its size is
// 1024 + 4 * tile count. All its tiles stay cached and pinned while the container
// is open, and are changed in place through the journal of each commit.
#include <cstdint>
#include <vector>

#include "engine/storage/container/virtual_file.h"

namespace tdb {

class TdwMasterFile : public TdwVirtualFile {
 public:
  explicit TdwMasterFile(TdwCompoundFileImpl& compoundFile);

  bool InPlace() const override { return true; }
  // Reads tile 0, checks the header, follows the master chain and pins its tiles.
  void Load();
  std::int32_t ReadInt(std::int64_t pos);
  void WriteInt(std::int64_t pos, std::int32_t value);
  // Header bytes as cached (tile 0).
  const std::uint8_t* HeaderBytes();

  std::int32_t TileCount() const { return FTileCount; }
  // Sets the tile count in the header; the size follows (grows by 4 per tile).
  void SetTileCount(std::int32_t count);
  // Tiles the master file needs for `tileCount` tiles in the container.
  static std::int64_t TilesNeeded(std::int64_t tileCount);
  std::int64_t ChainLength() const { return static_cast<std::int64_t>(FChain.size()); }
  std::int32_t LastChainTile() const { return FChain.back(); }
  // Adds `tile` at the end of the master chain: a zero-filled, pinned, modified tile.
  void AppendChainTile(std::int32_t tile);

  void InvalidateCache() override;
  void UpdateEntry() override {}

 protected:
  void LoadSizeAndStart() override;
  void LoadChain() override {}

 private:
  std::int32_t FTileCount = 0;
};

}  // namespace tdb
