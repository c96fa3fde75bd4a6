#pragma once
// Where the pages of a file lie in its tiles, and back.
//
// A file is read and written in tiles (the file system's unit of I/O, T bytes); the
// layers above see it as pages of P bytes. A page size is valid when it divides the
// tile size or is a whole multiple of it, so that no page straddles a buffer:
//   P <= T: page n lies in tile (n * P) div T at offset (n * P) mod T; a buffer is one
//           tile and holds T div P pages.
//   P >  T: page n covers the P div T consecutive tiles starting at tile n * (P div T);
//           a buffer is P bytes and holds exactly one page.
#include <cstdint>

namespace tdb {

struct TdwPageGeometry {
  int PageSize = 0;
  int TileSize = 0;

  static bool IsValidPageSize(int pageSize, int tileSize) {
    if (pageSize <= 0 || tileSize <= 0) return false;
    return pageSize <= tileSize ? tileSize % pageSize == 0 : pageSize % tileSize == 0;
  }

  // Bytes of one cached buffer.
  int BufferSize() const { return PageSize <= TileSize ? TileSize : PageSize; }
  int TilesPerBuffer() const { return BufferSize() / TileSize; }
  // Pages held by one buffer (1 when the page is larger than the tile).
  int PagesPerBuffer() const { return PageSize <= TileSize ? TileSize / PageSize : 1; }

  // First tile of the buffer that holds page n.
  std::int64_t TileOfPage(std::int64_t pageNo) const {
    return pageNo * PageSize / TileSize;
  }
  // Where page n begins inside its buffer.
  int OffsetOfPage(std::int64_t pageNo) const {
    return PageSize <= TileSize ? static_cast<int>(pageNo * PageSize % TileSize) : 0;
  }
  // The first page that lies in (or starts at) a tile; for P > T the tile must be the
  // first of a buffer.
  std::int64_t FirstPageOfTile(std::int64_t tileNo) const {
    return tileNo * TileSize / PageSize;
  }

  // Pages of a file of tileCount tiles, rounded up.
  std::int64_t PageCount(std::int64_t tileCount) const {
    return (tileCount * TileSize + PageSize - 1) / PageSize;
  }
  // Tiles needed to hold pageCount pages, rounded up.
  std::int64_t TilesForPages(std::int64_t pageCount) const {
    return (pageCount * PageSize + TileSize - 1) / TileSize;
  }
  // Tiles needed to hold byteCount bytes, rounded up.
  std::int64_t TilesForBytes(std::int64_t byteCount) const {
    return (byteCount + TileSize - 1) / TileSize;
  }
};

}  // namespace tdb
