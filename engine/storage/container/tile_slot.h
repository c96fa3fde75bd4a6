#pragma once
// A cached tile of a virtual file.
#include <cstdint>
#include <memory>

#include "engine/storage/container/container_format.h"

namespace tdb {

enum TdwTileFlag : std::uint8_t {
  fpfUnused = 0x01,    // free for reuse; in no hash bucket
  fpfNew = 0x02,       // no tile allocated yet (TileNo negative)
  fpfModified = 0x04,  // Data differs from the container
  fpfLocked = 0x08,    // pinned: never released (the master file's tile 0)
};

struct TdwTileSlot {
  std::int32_t TileNo = kEndOfChain;  // physical tile, negative while not yet allocated
  std::int64_t StartPos = 0;          // position of Data[0] in the file, a multiple of 8192
  std::uint8_t Flags = 0;
  std::unique_ptr<std::uint8_t[]> Data{new std::uint8_t[kTileSize]()};
  TdwTileSlot* Next = nullptr;   // towards the newest slot
  TdwTileSlot* Prev = nullptr;   // towards the oldest slot
  TdwTileSlot* Other = nullptr;  // next slot of the same hash bucket

  bool Has(TdwTileFlag f) const { return (Flags & f) != 0; }
};

}  // namespace tdb
