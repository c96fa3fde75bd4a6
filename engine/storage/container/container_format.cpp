/*
 * Converts directory entries between TdwDirEntry and their packed 109-byte little-endian form, and
 * builds the bytes of an empty container.
 */
#include "engine/storage/container/container_format.h"

namespace tdb {

void TdwDirEntry::Decode(const std::uint8_t* p) {
  // The name is NUL-terminated within its 80 bytes; a missing terminator is cut at 79.
  std::size_t len = 0;
  while (len < kMaxNameLength && p[kEntryName + len] != 0) ++len;
  Name.assign(reinterpret_cast<const char*>(p + kEntryName), len);
  Attr = p[kEntryAttr];
  Size = GetLE64(p + kEntrySize);
  Created = GetLEDouble(p + kEntryCreated);
  Modified = GetLEDouble(p + kEntryModified);
  FirstTile = GetLE32(p + kEntryFirstTile);
}

void TdwDirEntry::Encode(std::uint8_t* p) const {
  // Zeroing first leaves the name NUL-padded: at most 79 bytes are copied into the 80-byte field,
  // so a terminator always remains.
  std::memset(p, 0, kDirEntrySize);
  std::size_t len = Name.size() < kMaxNameLength ? Name.size() : kMaxNameLength;
  std::memcpy(p + kEntryName, Name.data(), len);
  p[kEntryAttr] = Attr;
  PutLE64(p + kEntrySize, Size);
  PutLEDouble(p + kEntryCreated, Created);
  PutLEDouble(p + kEntryModified, Modified);
  PutLE32(p + kEntryFirstTile, FirstTile);
}

TdwDirEntry TdwDirEntry::Cleared() {
  TdwDirEntry e;
  e.FirstTile = kNoTile;
  return e;
}

std::vector<std::uint8_t> NewContainerImage() {
  std::vector<std::uint8_t> image(kTileSize + kDirEntrySize, 0);
  std::uint8_t* h = image.data();
  PutLE32(h + kHdrMagic, static_cast<std::int32_t>(kCompoundMagic));
  PutLE32(h + kHdrVersion, kCompoundVersion);
  PutLE32(h + kHdrTileSize, kTileSize);
  // Two tiles: tile 0 for header and table, tile 1 for the root directory; both table entries end
  // their chains at once.
  PutLE32(h + kHdrTileCount, 2);
  PutLE32(h + kHdrRootDirSize, kDirEntrySize);
  PutLE32(h + kHdrFreeList, kNoTile);
  PutLE32(h + kHdrChangeCounter, 0);
  PutLE32(h + kTableOffset, kEndOfChain);
  PutLE32(h + kTableOffset + 4, kEndOfChain);
  TdwDirEntry freeEntry;  // empty name, attribute 0, size 0, first tile -1
  // The free entry lands at byte 8192, the start of tile 1, so the image is one tile plus 109
  // bytes.
  freeEntry.Encode(h + kTileSize);
  return image;
}

}  // namespace tdb
