#pragma once
// One open file of the page manager, shared by every client storage that opens it.
//
// All members are guarded by the page manager's critical section. The storage holds
// the cached buffers of its file in a hash table by tile number (buffers are owned by
// the storage while they are in it and go back to the manager's pools when dropped),
// the buffers that sessions have changed and not yet flushed (by tile number, so a
// flush writes them in file order), and the changed tiles that were evicted from
// memory into the manager's spill file (see spill_file.h).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/pages/page_geometry.h"
#include "engine/storage/pages/storage_page.h"

namespace tdb {

class TdwFileSystem;
class TTdbEncryption;

// A changed buffer that was evicted: its bytes lie in the spill file at Offset.
struct TTdbSpilledTile {
  std::int64_t Offset = 0;
  int Size = 0;
  int ClientHdl = 0;  // the session that changed it
};

class TTdbStorage {
 public:
  TTdbStorage(TdwFileSystem& fileSystem, std::string name, int handle, int tileSize);
  ~TTdbStorage();
  TTdbStorage(const TTdbStorage&) = delete;
  TTdbStorage& operator=(const TTdbStorage&) = delete;

  TdwPageGeometry Geometry() const { return {FPageSize, FTileSize}; }
  std::int64_t PageCount() const { return Geometry().PageCount(FTileCount); }

  // Sizes the hash table for a file of FTileCount tiles: a tenth, at least 64 buckets.
  void InitHashTable();
  // Rebuilds the hash table with `buckets` buckets, keeping its buffers.
  void Rehash(std::size_t buckets);
  // The cached buffer that starts at tileNo and has `size` bytes, or null.
  TTdbStoragePage* Find(int tileNo, int size) const;
  void Insert(TTdbStoragePage* page);
  // Takes the buffer out of the hash table and off the modified list.
  void Remove(TTdbStoragePage* page);
  // Calls fn for every cached buffer; fn may remove the buffer it gets.
  void ForEachCached(const std::function<void(TTdbStoragePage*)>& fn);
  // Calls fn for every cached buffer that starts at a tile in [first, end); walks the
  // hash chains of those tiles only when that is cheaper than walking every buffer.
  void ForEachCachedFrom(int first, int end, const std::function<void(TTdbStoragePage*)>& fn);
  int CachedCount() const { return FCachedCount; }

  // Changed buffers, by first tile; a buffer is on the list at most once.
  void AddModified(TTdbStoragePage* page);
  void RemoveModified(TTdbStoragePage* page);
  // Empties the list and returns its buffers in tile order.
  std::vector<TTdbStoragePage*> TakeModified();
  const std::map<int, TTdbStoragePage*>& ModifiedPages() const { return FModifiedPages; }
  bool HasChanges() const { return !FModifiedPages.empty() || !FSpilled.empty(); }

  TdwFileSystem* FFileSystem;
  std::string FName;
  int FHandle;  // position in the manager's list plus 1
  int FFileHdl = -1;
  std::uint32_t FOpenMode = 0;
  std::shared_ptr<TTdbEncryption> FEncryption;
  int FTileSize;
  int FTileCount = 0;
  int FPageSize = 0;  // 0 until a client chooses one
  std::vector<TTdbStoragePage*> FCachedPages;
  // Changed tiles evicted to the spill file, by tile number.
  std::map<int, TTdbSpilledTile> FSpilled;
  // Raised whenever cached contents become invalid (undo, invalidate, direct writes,
  // cutting, another page size): a load that read the file before it is read again.
  std::uint64_t FGeneration = 0;
  int FRefCounter = 0;
  bool FReadOnly = false;
  bool FExclusive = false;

 private:
  std::size_t Bucket(int tileNo) const {
    return static_cast<std::size_t>(tileNo) % FCachedPages.size();
  }
  int FCachedCount = 0;
  std::map<int, TTdbStoragePage*> FModifiedPages;
};

}  // namespace tdb
