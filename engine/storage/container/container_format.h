#pragma once
// On-disk layout of the single-file container (compound file).
//
// The container is a sequence of tiles of kTileSize bytes; tile n occupies bytes
// n * 8192 .. n * 8192 + 8191. All integers are little-endian, signed 32-bit unless
// noted.
//
// Tile 0 starts with the header:
//   0   4  magic 0x39E47581 (bytes 81 75 E4 39)
//   4   4  format version (1)
//   8   4  tile size (8192; written, never read back)
//   12  4  tile count
//   16  4  size in bytes of the root directory
//   20  4  first tile of the free list (kNoTile when empty)
//   24  4  change counter (raised whenever a process newly takes the write lock)
//   28  740 zero
//   768 10 lock area: only ever locked, never read
//   778 246 zero (768..1023 are skipped when tile 0 is read)
//   1024    tile allocation table: one entry per tile, the next tile of its chain
// Header and table together are the master file (chain starting at tile 0, size
// 1024 + 4 * tile count). A negative table entry ends a chain (-1 is written);
// kNoTile also stands for "no tile at all".
//
// The root directory's chain starts at tile 1. A directory is an array of
// kDirEntrySize-byte entries (see TdwDirEntry).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tdb {

constexpr std::int32_t kTileSize = 8192;
constexpr std::uint32_t kCompoundMagic = 0x39E47581u;
constexpr std::int32_t kCompoundVersion = 1;

constexpr std::int32_t kHdrMagic = 0;
constexpr std::int32_t kHdrVersion = 4;
constexpr std::int32_t kHdrTileSize = 8;
constexpr std::int32_t kHdrTileCount = 12;
constexpr std::int32_t kHdrRootDirSize = 16;
constexpr std::int32_t kHdrFreeList = 20;
constexpr std::int32_t kHdrChangeCounter = 24;
constexpr std::int32_t kHeaderSize = 28;

constexpr std::int32_t kLockAreaStart = 768;
constexpr std::int32_t kLockAreaBytes = 10;       // bytes 768..777
constexpr std::int32_t kSkippedAreaEnd = 1024;    // 768..1023 are not read
constexpr std::int32_t kTableOffset = 1024;

constexpr std::int32_t kEndOfChain = -1;
constexpr std::int32_t kNoTile = INT32_MIN;       // 0x80000000

constexpr std::int32_t kMasterTile = 0;
constexpr std::int32_t kRootTile = 1;

constexpr char kDelimiter = '\\';
constexpr std::size_t kMaxNameLength = 79;

// Directory entry, 109 bytes, packed:
//   0   80 name, 8-bit, NUL-terminated, at most 79 characters; empty = free entry
//   80  1  attributes, bit 0 = directory
//   81  8  size in bytes, signed 64-bit
//   89  8  creation time (double, days since 30 Dec 1899)
//   97  8  modification time, same encoding
//   105 4  first tile of the chain; negative = no tiles
constexpr std::int32_t kDirEntrySize = 109;
constexpr std::int32_t kEntryName = 0;
constexpr std::int32_t kEntryNameBytes = 80;
constexpr std::int32_t kEntryAttr = 80;
constexpr std::int32_t kEntrySize = 81;
constexpr std::int32_t kEntryCreated = 89;
constexpr std::int32_t kEntryModified = 97;
constexpr std::int32_t kEntryFirstTile = 105;
constexpr std::uint8_t kAttrDirectory = 0x01;

inline std::int32_t GetLE32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) |
                                   (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24));
}
inline void PutLE32(std::uint8_t* p, std::int32_t v) {
  auto u = static_cast<std::uint32_t>(v);
  p[0] = std::uint8_t(u);
  p[1] = std::uint8_t(u >> 8);
  p[2] = std::uint8_t(u >> 16);
  p[3] = std::uint8_t(u >> 24);
}
inline std::int64_t GetLE64(const std::uint8_t* p) {
  std::uint64_t u = 0;
  for (int i = 7; i >= 0; --i) u = (u << 8) | p[i];
  return static_cast<std::int64_t>(u);
}
inline void PutLE64(std::uint8_t* p, std::int64_t v) {
  auto u = static_cast<std::uint64_t>(v);
  for (int i = 0; i < 8; ++i) p[i] = std::uint8_t(u >> (8 * i));
}
inline double GetLEDouble(const std::uint8_t* p) {
  std::int64_t bits = GetLE64(p);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}
inline void PutLEDouble(std::uint8_t* p, double d) {
  std::int64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  PutLE64(p, bits);
}

// Number of tiles needed for `bytes` bytes.
inline std::int64_t TilesFor(std::int64_t bytes) { return (bytes + kTileSize - 1) / kTileSize; }

// Size of the master file for a container of `tileCount` tiles.
inline std::int64_t MasterFileSize(std::int64_t tileCount) { return kTableOffset + 4 * tileCount; }

struct TdwDirEntry {
  std::string Name;  // empty for a free entry
  std::uint8_t Attr = 0;
  std::int64_t Size = 0;
  double Created = 0;
  double Modified = 0;
  std::int32_t FirstTile = kEndOfChain;

  bool IsFree() const { return Name.empty(); }
  bool IsDirectory() const { return (Attr & kAttrDirectory) != 0; }

  void Decode(const std::uint8_t* p);
  void Encode(std::uint8_t* p) const;
  // The entry a deleted file or directory leaves behind.
  static TdwDirEntry Cleared();
};

// The bytes of a new, empty container: the header with tile count 2, the table
// entries -1, -1 and one free entry of the root directory at tile 1. The file ends
// after that entry.
std::vector<std::uint8_t> NewContainerImage();

}  // namespace tdb
