#pragma once
// One open file of the page manager, shared by every client storage that opens it.
//
// All members are guarded by the page manager's critical section. The storage holds
// the cached buffers of its file in a hash table by tile number (buffers are owned by
// the storage while they are in it and go back to the manager's pools when dropped),
// and the list of buffers that sessions have changed and not yet flushed.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/pages/page_geometry.h"
#include "engine/storage/pages/storage_page.h"

namespace tdb {

class TdwFileSystem;
class TTdbEncryption;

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
  void Remove(TTdbStoragePage* page);
  // Calls fn for every cached buffer; fn may remove the buffer it gets.
  void ForEachCached(const std::function<void(TTdbStoragePage*)>& fn);
  int CachedCount() const { return FCachedCount; }

  // The modified list; a buffer is on it at most once.
  void AddModified(TTdbStoragePage* page);
  void RemoveModified(TTdbStoragePage* page);
  // Empties the list and returns its buffers, most recently changed first.
  std::vector<TTdbStoragePage*> TakeModified();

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
  TTdbStoragePage* FFirstModifiedPage = nullptr;
  int FRefCounter = 0;
  bool FReadOnly = false;
  bool FExclusive = false;

 private:
  std::size_t Bucket(int tileNo) const {
    return static_cast<std::size_t>(tileNo) % FCachedPages.size();
  }
  int FCachedCount = 0;
};

}  // namespace tdb
