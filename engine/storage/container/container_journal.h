#pragma once
// The commit journal of a container: the tiles of the table and the directories
// that one commit changes, written past the container's last tile before any of
// them is overwritten in place.
//
// Layout, at tile J (J >= the tile count before and after the commit) up to the end
// of the file:
//   J .. J+n-1       the n tile images, in the order of the index
//   J+n .. J+n+m-1   index: the tile numbers, 32-bit each, 2048 per tile (m tiles)
//   J+n+m            trailer tile (the last tile of the file):
//     0  8  magic "TDBJRNL1"
//     8  4  n, number of tile images
//     12 4  m, number of index tiles
//     16 4  J, first tile of the journal
//     20 4  tile count of the container after the commit
//     24 8  checksum (FNV-1a, 64-bit) of the index tiles and the images
//     32 8  checksum of bytes 0..31 of the trailer
//     rest zero
// A journal counts only when the trailer is the file's last tile and both checksums
// hold; otherwise it is a leftover of an unfinished commit and ignored (the commit
// changed nothing in place yet). Recovery writes the images in place, syncs, and cuts
// the file to the tile count of the trailer, which removes the journal.
//
// Older containers never carry one: their file ends at the last tile (or inside
// tile 1 when new), so nothing of the format changes for them.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/platform/os_file.h"

namespace tdb {

struct TdwJournalTile {
  std::int32_t TileNo;
  const std::uint8_t* Data;  // kTileSize bytes
};

// Writes the journal at tile `start` and makes it durable (sync before and after
// the trailer, so that a trailer never outlives the tiles it vouches for). Raises
// EdwCompoundFileError when a write fails.
void WriteJournal(platform::OsFile& file, const std::string& fileName, std::int32_t start,
                  const std::vector<TdwJournalTile>& tiles, std::int32_t newTileCount);

// Whether the file ends with the trailer of a complete journal (magic and the
// trailer's own checksum; the images are checked by ReplayJournal).
bool HasJournal(platform::OsFile& file);

// Applies a complete journal and removes it; true when one was applied. A journal
// whose images do not match their checksum is removed without being applied.
bool ReplayJournal(platform::OsFile& file, const std::string& fileName);

}  // namespace tdb
