#pragma once
// A cached tile of the container.
#include <cstdint>
#include <memory>

#include "engine/storage/container/container_format.h"

namespace tdb {

enum TdwTileFlag : std::uint8_t {
  fpfModified = 0x04,  // Data differs from the container file
  fpfLocked = 0x08,    // pinned: never evicted (the tiles of the master file)
  fpfInPlace = 0x10,   // a tile of the table or a directory: written in place through
                       // the journal at the commit, never before (see tile_cache.h)
};

struct TdwTileSlot {
  std::int32_t TileNo = kEndOfChain;
  std::uint8_t Flags = 0;
  std::unique_ptr<std::uint8_t[]> Data{new std::uint8_t[kTileSize]};
  TdwTileSlot* Newer = nullptr;  // least-recently-used list, towards the newest
  TdwTileSlot* Older = nullptr;

  bool Has(TdwTileFlag f) const { return (Flags & f) != 0; }
};

}  // namespace tdb
