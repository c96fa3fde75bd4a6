#pragma once
// A file inside the container: a chain of tiles. The chain is read once into an
// index (tile number by position), so that any tile of the file is found without
// walking the table; tiles are read and written through the container's tile cache.
//
// Data files are copy-on-write: a tile that the last commit wrote is never
// overwritten; the write goes to a fresh tile that takes its place in the chain, and
// the old tile is freed at the commit. Directories and the master file (InPlace())
// are changed in place, through the journal of the commit.
//
// Invariants: FChain holds exactly TilesFor(FSize) tiles (the root directory at least
// its tile 1) once loaded; FChain[0] == FStartPageNo.
#include <cstdint>
#include <string>
#include <vector>

namespace tdb {

class TdwCompoundFileImpl;
class TdwVirtualDirectory;

class TdwVirtualFile {
 public:
  TdwVirtualFile(TdwCompoundFileImpl& compoundFile, TdwVirtualDirectory* directory,
                 std::int32_t dirIndex);
  virtual ~TdwVirtualFile();
  TdwVirtualFile(const TdwVirtualFile&) = delete;
  TdwVirtualFile& operator=(const TdwVirtualFile&) = delete;

  TdwVirtualDirectory* Directory() const { return FDirectory; }
  std::int32_t DirIndex() const { return FDirIndex; }
  virtual bool IsDirectory() const { return false; }
  // Changed in place through the journal (directories, the master file).
  virtual bool InPlace() const { return false; }

  // Size and first tile, read again from the entry when not known.
  std::int64_t Size();
  std::int32_t StartPageNo();
  std::int64_t ChainTiles();

  // Reads up to count bytes at pos; 0 at or past the end.
  std::int64_t Read(void* data, std::int64_t count, std::int64_t pos);
  // Writes count bytes at pos <= Size(); raises the size when writing past it.
  std::int64_t Write(const void* data, std::int64_t count, std::int64_t pos);

  // Whether the directory entry (or the header) lags behind size or first tile.
  virtual bool IsDirty();
  // Brings the directory entry (or the header) up to date.
  virtual void UpdateEntry();
  // Forgets size, first tile and chain (another process changed the container).
  virtual void InvalidateCache();

  // The physical tile of the index-th tile of the chain.
  virtual std::int32_t TileAtIndex(std::int64_t index);
  // The whole chain (loaded when needed).
  const std::vector<std::int32_t>& Chain();
  // The chain after a size change by the container.
  void SetChain(std::vector<std::int32_t> chain, std::int64_t size);

  int FRefCount = 0;
  int FHolders = 0;  // files below a directory that keep it in memory

 protected:
  // Reads size and first tile from the entry (directories: the header for the root).
  virtual void LoadSizeAndStart();
  // Reads the chain from the table, checking every link.
  virtual void LoadChain();
  // The tile that holds position pos for writing: a new tile at the end, or a fresh
  // copy of a committed data tile.
  std::int32_t TileForWrite(std::int64_t index, bool wholeTile);

  TdwCompoundFileImpl& FCompoundFile;
  TdwVirtualDirectory* FDirectory;
  std::int32_t FDirIndex;
  std::int32_t FStartPageNo = -1;
  std::int64_t FSize = -1;
  std::vector<std::int32_t> FChain;
  bool FChainLoaded = false;
  // Entry values as last read or written, to see whether the entry needs an update.
  std::int32_t FEntryStart = -1;
  std::int64_t FEntrySize = 0;
};

}  // namespace tdb
