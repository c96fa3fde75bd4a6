/*
 * Keeps a storage's cached buffers in chained hash buckets keyed by tile number, plus a map of its
 * changed buffers keyed by tile. Insert, Remove and Rehash keep FInHash and FCachedCount in step
 * with the chains. Remove also takes the buffer off the modified list, and the FOnModifiedList
 * flag makes adding and removing there idempotent.
 */
#include "engine/storage/pages/storage.h"

#include <algorithm>

namespace tdb {

TTdbStorage::TTdbStorage(TdwFileSystem& fileSystem, std::string name, int handle, int tileSize)
    : FFileSystem(&fileSystem), FName(std::move(name)), FHandle(handle), FTileSize(tileSize) {
  InitHashTable();
}

// The manager empties a storage before destroying it; whatever is left is freed here.
TTdbStorage::~TTdbStorage() {
  // The buffer is unlinked first, and only a buffer with no pins is deleted.
  ForEachCached([this](TTdbStoragePage* page) {
    Remove(page);
    if (page->FLocks == 0) delete page;
  });
}

void TTdbStorage::InitHashTable() {
  Rehash(static_cast<std::size_t>(std::max(64, FTileCount / 10)));
}

void TTdbStorage::Rehash(std::size_t buckets) {
  // Buffers are collected first because Insert relinks FNextInHash, which the walk follows;
  // FCachedCount is reset because Insert counts each buffer again.
  std::vector<TTdbStoragePage*> pages;
  ForEachCached([&pages](TTdbStoragePage* page) { pages.push_back(page); });
  FCachedPages.assign(buckets, nullptr);
  FCachedCount = 0;
  for (TTdbStoragePage* page : pages) {
    page->FNextInHash = nullptr;
    page->FInHash = false;
    Insert(page);
  }
}

TTdbStoragePage* TTdbStorage::Find(int tileNo, int size) const {
  // Size is matched too, since buffers of different page sizes can start at the same tile.
  for (TTdbStoragePage* p = FCachedPages[Bucket(tileNo)]; p != nullptr; p = p->FNextInHash)
    if (p->FTileNo == tileNo && p->FMemorySize == size) return p;
  return nullptr;
}

void TTdbStorage::Insert(TTdbStoragePage* page) {
  page->FStorageHdl = FHandle;
  TTdbStoragePage*& head = FCachedPages[Bucket(page->FTileNo)];
  page->FNextInHash = head;
  head = page;
  page->FInHash = true;
  // For example, with 64 buckets the 65th buffer rehashes the table into 256 buckets.
  ++FCachedCount;
  // A file that grew far beyond its size at open would otherwise get long chains: the
  // table grows with the cached buffers, so a lookup walks one buffer on average.
  if (static_cast<std::size_t>(FCachedCount) > FCachedPages.size()) Rehash(FCachedPages.size() * 4);
}

void TTdbStorage::Remove(TTdbStoragePage* page) {
  if (page->FInHash) {
    // Walks links rather than nodes, so a head buffer and a mid-chain buffer are unlinked the same
    // way; a buffer not found in its chain is only unflagged.
    TTdbStoragePage** link = &FCachedPages[Bucket(page->FTileNo)];
    while (*link != nullptr && *link != page) link = &(*link)->FNextInHash;
    if (*link == page) {
      *link = page->FNextInHash;
      --FCachedCount;
    }
    page->FInHash = false;
  }
  page->FNextInHash = nullptr;
  RemoveModified(page);
}

void TTdbStorage::ForEachCached(const std::function<void(TTdbStoragePage*)>& fn) {
  for (TTdbStoragePage*& head : FCachedPages) {
    TTdbStoragePage* p = head;
    while (p != nullptr) {
      TTdbStoragePage* next = p->FNextInHash;  // fn may unlink p
      fn(p);
      p = next;
    }
  }
}

void TTdbStorage::ForEachCachedFrom(int first, int end,
                                    const std::function<void(TTdbStoragePage*)>& fn) {
  if (end <= first) return;
  // For example, with 64 buckets, tiles [10, 20) walk 10 chains, while a range of 64 or more tiles
  // walks every buffer once.
  if (static_cast<std::int64_t>(end) - first >= static_cast<std::int64_t>(FCachedPages.size())) {
    ForEachCached([&](TTdbStoragePage* p) {
      if (p->FTileNo >= first && p->FTileNo < end) fn(p);
    });
    return;
  }
  for (int tile = first; tile < end; ++tile) {
    TTdbStoragePage* p = FCachedPages[Bucket(tile)];
    while (p != nullptr) {
      TTdbStoragePage* next = p->FNextInHash;
      if (p->FTileNo == tile) fn(p);
      p = next;
    }
  }
}

void TTdbStorage::AddModified(TTdbStoragePage* page) {
  if (page->FOnModifiedList) return;
  FModifiedPages[page->FTileNo] = page;
  page->FOnModifiedList = true;
}

void TTdbStorage::RemoveModified(TTdbStoragePage* page) {
  if (!page->FOnModifiedList) return;
  auto it = FModifiedPages.find(page->FTileNo);
  // The entry is erased only when it is this buffer, so another buffer filed under the same tile
  // keeps its place.
  if (it != FModifiedPages.end() && it->second == page) FModifiedPages.erase(it);
  page->FOnModifiedList = false;
}

std::vector<TTdbStoragePage*> TTdbStorage::TakeModified() {
  std::vector<TTdbStoragePage*> pages;
  pages.reserve(FModifiedPages.size());
  for (auto& [tile, page] : FModifiedPages) {
    // Flags are cleared so that a later RemoveModified on these buffers does nothing.
    page->FOnModifiedList = false;
    pages.push_back(page);
  }
  FModifiedPages.clear();
  return pages;
}

}  // namespace tdb
