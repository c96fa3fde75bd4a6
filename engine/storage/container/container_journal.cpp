/*
 * Writes tile images past the end of the container so that they can be copied into place
 * afterwards, and again after an interruption. WriteJournal lays out the images from tile `start`,
 * then index tiles that list each image's target tile, then a trailer tile whose sums cover the
 * body and the trailer itself. ReplayJournal, given a trailer that checks out, copies each image
 * to its target and cuts the file back to the tile count stored in the trailer. HasJournal only
 * checks the trailer.
 */
#include "engine/storage/container/container_journal.h"

#include <cstring>
#include <memory>

#include "engine/storage/container/container_errors.h"
#include "engine/storage/container/container_format.h"
#include "engine/storage/errors/exceptions.h"
#include "engine/storage/fs/file_system.h"

namespace tdb {

namespace {

constexpr char kJournalMagic[8] = {'T', 'D', 'B', 'J', 'R', 'N', 'L', '1'};
constexpr int kTrMagic = 0;
constexpr int kTrImages = 8;
constexpr int kTrIndexTiles = 12;
constexpr int kTrStart = 16;
constexpr int kTrTileCount = 20;
constexpr int kTrBodySum = 24;
constexpr int kTrSelfSum = 32;
constexpr int kTrBytes = 40;
// Each index entry is a 4-byte tile number, so one index tile lists 2048 images.
constexpr std::int64_t kEntriesPerIndexTile = kTileSize / 4;

constexpr std::uint64_t kFnvOffset = 1469598103934665603ull;
// The 64-bit FNV-1a hash continued from `h`, so several buffers chain into one sum in the order
// they are fed.
std::uint64_t Fnv(std::uint64_t h, const std::uint8_t* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
  return h;
}

std::int64_t IndexTilesFor(std::int64_t images) {
  return (images + kEntriesPerIndexTile - 1) / kEntriesPerIndexTile;
}

[[noreturn]] void WriteFailed(std::int32_t tile) {
  const int err = platform::GetLastOSError();
  throw EdwCompoundFileError(FormatMessage(
      container_msg::kCannotCommit,
      {Arg(tile), Arg(-1), Arg(platform::SystemErrorMessage(err != 0 ? err : oserr::kDiskFull))}));
}

// A short write counts as a failure; WriteFailed reports the last OS error, or disk full when
// there is none.
void WriteWhole(platform::OsFile& file, std::int32_t tile, const std::uint8_t* data) {
  if (file.WriteAt(data, kTileSize, std::int64_t(tile) * kTileSize) != kTileSize)
    WriteFailed(tile);
}

void SyncOrThrow(platform::OsFile& file, const std::string& fileName) {
  if (!file.Sync()) ThrowNotDurable(fileName);
}

struct Trailer {
  std::int32_t Images = 0;
  std::int32_t IndexTiles = 0;
  std::int32_t Start = 0;
  std::int32_t TileCount = 0;
  std::uint64_t BodySum = 0;
};

// Reads and checks the trailer in the file's last tile.
bool ReadTrailer(platform::OsFile& file, Trailer& t) {
  const std::int64_t size = file.Size();
  if (size < 4 * std::int64_t(kTileSize) || size % kTileSize != 0) return false;
  std::uint8_t b[kTrBytes];
  const std::int64_t at = size - kTileSize;
  if (file.ReadAt(b, kTrBytes, at) != kTrBytes) return false;
  if (std::memcmp(b + kTrMagic, kJournalMagic, 8) != 0) return false;
  // The self-sum covers the trailer's first 32 bytes, so a torn or stale trailer fails here before
  // any of its fields is used.
  if (static_cast<std::uint64_t>(GetLE64(b + kTrSelfSum)) != Fnv(kFnvOffset, b, kTrSelfSum))
    return false;
  t.Images = GetLE32(b + kTrImages);
  t.IndexTiles = GetLE32(b + kTrIndexTiles);
  t.Start = GetLE32(b + kTrStart);
  t.TileCount = GetLE32(b + kTrTileCount);
  t.BodySum = static_cast<std::uint64_t>(GetLE64(b + kTrBodySum));
  // The journal fills the file from its start to the trailer, past every tile.
  return t.Images > 0 && t.IndexTiles == IndexTilesFor(t.Images) && t.TileCount >= 2 &&
         t.Start >= t.TileCount &&
         std::int64_t(t.Start) + t.Images + t.IndexTiles + 1 == size / kTileSize;
}

}  // namespace

void WriteJournal(platform::OsFile& file, const std::string& fileName, std::int32_t start,
                  const std::vector<TdwJournalTile>& tiles, std::int32_t newTileCount) {
  const std::int64_t n = std::int64_t(tiles.size());
  const std::int64_t m = IndexTilesFor(n);
  // A longer leftover would keep an older trailer at the end of the file.
  if (!file.Truncate((std::int64_t(start) + n + m + 1) * kTileSize)) WriteFailed(start);
  std::uint64_t sum = kFnvOffset;
  std::unique_ptr<std::uint8_t[]> index(new std::uint8_t[kTileSize]);
  for (std::int64_t k = 0; k < m; ++k) {
    std::memset(index.get(), 0, kTileSize);
    for (std::int64_t i = 0; i < kEntriesPerIndexTile && k * kEntriesPerIndexTile + i < n; ++i)
      PutLE32(index.get() + 4 * i, tiles[std::size_t(k * kEntriesPerIndexTile + i)].TileNo);
    sum = Fnv(sum, index.get(), kTileSize);
    WriteWhole(file, std::int32_t(start + n + k), index.get());
  }
  for (std::int64_t i = 0; i < n; ++i) {
    sum = Fnv(sum, tiles[std::size_t(i)].Data, kTileSize);
    WriteWhole(file, std::int32_t(start + i), tiles[std::size_t(i)].Data);
  }
  // The body is synced before the trailer is written, so a trailer is only ever written after its
  // body is on disk.
  SyncOrThrow(file, fileName);
  std::memset(index.get(), 0, kTileSize);
  std::uint8_t* t = index.get();
  std::memcpy(t + kTrMagic, kJournalMagic, 8);
  PutLE32(t + kTrImages, std::int32_t(n));
  PutLE32(t + kTrIndexTiles, std::int32_t(m));
  PutLE32(t + kTrStart, start);
  PutLE32(t + kTrTileCount, newTileCount);
  PutLE64(t + kTrBodySum, static_cast<std::int64_t>(sum));
  PutLE64(t + kTrSelfSum, static_cast<std::int64_t>(Fnv(kFnvOffset, t, kTrSelfSum)));
  WriteWhole(file, std::int32_t(start + n + m), t);
  SyncOrThrow(file, fileName);
}

bool HasJournal(platform::OsFile& file) {
  Trailer t;
  return ReadTrailer(file, t);
}

bool ReplayJournal(platform::OsFile& file, const std::string& fileName) {
  Trailer t;
  if (!ReadTrailer(file, t)) return false;
  const std::int64_t n = t.Images;
  const std::int64_t m = t.IndexTiles;
  std::vector<std::uint8_t> index(std::size_t(m) * kTileSize);
  std::vector<std::uint8_t> images(std::size_t(n) * kTileSize);
  auto readAll = [&](std::uint8_t* to, std::int64_t tiles, std::int64_t fromTile) {
    const std::int64_t bytes = tiles * kTileSize;
    return file.ReadAt(to, bytes, fromTile * kTileSize) == bytes;
  };
  bool ok = readAll(index.data(), m, std::int64_t(t.Start) + n) &&
            readAll(images.data(), n, t.Start);
  if (ok) {
    std::uint64_t sum = Fnv(kFnvOffset, index.data(), index.size());
    sum = Fnv(sum, images.data(), images.size());
    ok = sum == t.BodySum;
  }
  for (std::int64_t i = 0; ok && i < n; ++i) {
    const std::int32_t tile = GetLE32(index.data() + 4 * i);
    // Each target must lie inside the tile count recorded in the trailer; one negative or larger
    // number rejects the whole journal.
    ok = tile >= 0 && tile < t.TileCount;
  }
  if (!ok) {
    // Damaged although its trailer was made durable after it: not applied.
    if (!file.Truncate(std::int64_t(t.Start) * kTileSize)) WriteFailed(t.Start);
    SyncOrThrow(file, fileName);
    return false;
  }
  for (std::int64_t i = 0; i < n; ++i)
    WriteWhole(file, GetLE32(index.data() + 4 * i), images.data() + i * kTileSize);
  SyncOrThrow(file, fileName);
  // Truncating to the trailer's tile count drops the journal and any tiles past that count. If
  // this is interrupted, the trailer stays, so a second replay writes the same images again.
  if (!file.Truncate(std::int64_t(t.TileCount) * kTileSize)) WriteFailed(t.TileCount);
  SyncOrThrow(file, fileName);
  return true;
}

}  // namespace tdb
