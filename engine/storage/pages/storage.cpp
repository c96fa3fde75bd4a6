#include "engine/storage/pages/storage.h"

#include <algorithm>

namespace tdb {

TTdbStorage::TTdbStorage(TdwFileSystem& fileSystem, std::string name, int handle, int tileSize)
    : FFileSystem(&fileSystem), FName(std::move(name)), FHandle(handle), FTileSize(tileSize) {
  InitHashTable();
}

// The manager empties a storage before destroying it; whatever is left is freed here.
TTdbStorage::~TTdbStorage() {
  ForEachCached([this](TTdbStoragePage* page) {
    Remove(page);
    delete page;
  });
}

void TTdbStorage::InitHashTable() {
  Rehash(static_cast<std::size_t>(std::max(64, FTileCount / 10)));
}

void TTdbStorage::Rehash(std::size_t buckets) {
  std::vector<TTdbStoragePage*> pages;
  ForEachCached([&pages](TTdbStoragePage* page) { pages.push_back(page); });
  FCachedPages.assign(buckets, nullptr);
  FCachedCount = 0;
  for (TTdbStoragePage* page : pages) {
    page->FNextInHash = nullptr;
    Insert(page);
  }
}

TTdbStoragePage* TTdbStorage::Find(int tileNo, int size) const {
  for (TTdbStoragePage* p = FCachedPages[Bucket(tileNo)]; p != nullptr; p = p->FNextInHash)
    if (p->FTileNo == tileNo && p->FMemorySize == size) return p;
  return nullptr;
}

void TTdbStorage::Insert(TTdbStoragePage* page) {
  page->FStorageHdl = FHandle;
  TTdbStoragePage*& head = FCachedPages[Bucket(page->FTileNo)];
  page->FNextInHash = head;
  head = page;
  ++FCachedCount;
  // A file that grew far beyond its size at open would otherwise get long chains.
  if (static_cast<std::size_t>(FCachedCount) > 4 * FCachedPages.size())
    Rehash(FCachedPages.size() * 4);
}

void TTdbStorage::Remove(TTdbStoragePage* page) {
  TTdbStoragePage** link = &FCachedPages[Bucket(page->FTileNo)];
  while (*link != nullptr && *link != page) link = &(*link)->FNextInHash;
  if (*link == page) {
    *link = page->FNextInHash;
    --FCachedCount;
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

void TTdbStorage::AddModified(TTdbStoragePage* page) {
  if (page->FOnModifiedList) return;
  page->FNextModified = FFirstModifiedPage;
  FFirstModifiedPage = page;
  page->FOnModifiedList = true;
}

void TTdbStorage::RemoveModified(TTdbStoragePage* page) {
  if (!page->FOnModifiedList) return;
  TTdbStoragePage** link = &FFirstModifiedPage;
  while (*link != nullptr && *link != page) link = &(*link)->FNextModified;
  if (*link == page) *link = page->FNextModified;
  page->FNextModified = nullptr;
  page->FOnModifiedList = false;
}

std::vector<TTdbStoragePage*> TTdbStorage::TakeModified() {
  std::vector<TTdbStoragePage*> pages;
  for (TTdbStoragePage* p = FFirstModifiedPage; p != nullptr;) {
    TTdbStoragePage* next = p->FNextModified;
    p->FNextModified = nullptr;
    p->FOnModifiedList = false;
    pages.push_back(p);
    p = next;
  }
  FFirstModifiedPage = nullptr;
  return pages;
}

}  // namespace tdb
