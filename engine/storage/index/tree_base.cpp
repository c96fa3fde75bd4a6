/*
 * Holds the part of an index tree shared by all tree kinds: page 0 access through a page site of
 * its own, the item count after the header, cursor registration, and the five searches through one
 * scan cursor. Each search returns 0 with the found item copied into the caller's buffer, or 1
 * when there is none. FindNext and FindPrev step from the scan cursor when it still stands on the
 * given item, and seek first otherwise. Undo, Update and Close release every cursor, which also
 * raises the change stamp, before the storage drops pages; Undo and Update then read the header
 * again.
 */
#include "engine/storage/index/tree_base.h"

#include <algorithm>
#include <cstring>

#include "engine/storage/index/index_errors.h"
#include "engine/storage/pages/client_storage.h"
#include "engine/storage/pages/page_site.h"

namespace tdb {

TTdbTreeBase::TTdbTreeBase(TTdbClientStorage& storage, const TTdbItemOrder& order,
                           std::string name, int version, int headerOffset,
                           bool keepsIndexCount)
    : FStorage(&storage),
      FOrder(&order),
      FName(std::move(name)),
      FVersion(version),
      FHeaderOffset(headerOffset),
      FKeepsIndexCount(keepsIndexCount) {}

// The scan cursor goes before the header site, the reverse of the order in which they would be
// destroyed as members.
TTdbTreeBase::~TTdbTreeBase() {
  FScan.reset();
  FHeaderSite.reset();
}

void TTdbTreeBase::Flush() { FStorage->Flush(); }

void TTdbTreeBase::Undo() {
  ReleaseCursors();
  FStorage->Undo();
  ReadHeader();
}

void TTdbTreeBase::Update() {
  ReleaseCursors();
  FStorage->Invalidate();
  ReadHeader();
}

void TTdbTreeBase::AttachCursor(TTdbTreeCursor* cursor) { FCursors.push_back(cursor); }

void TTdbTreeBase::DetachCursor(TTdbTreeCursor* cursor) {
  FCursors.erase(std::remove(FCursors.begin(), FCursors.end(), cursor), FCursors.end());
}

void TTdbTreeBase::ReleaseCursors() {
  Touch();
  for (TTdbTreeCursor* c : FCursors) c->Release();
}

std::uint8_t* TTdbTreeBase::HeaderPage() {
  if (!FHeaderSite) FHeaderSite = FStorage->CreatePageSite();
  // A site already on page 0 keeps its memory; it loads page 0 only when it stands on another
  // page.
  if (FHeaderSite->GetPageNo() != 0) FHeaderSite->LoadPage(0);
  return FHeaderSite->GetMemory();
}

std::uint8_t* TTdbTreeBase::HeaderPageForWrite() {
  std::uint8_t* p = HeaderPage();
  FHeaderSite->Modify();
  return p;
}

TTdbTreeCursor& TTdbTreeBase::Scan() {
  if (!FScan) FScan = NewCursor();
  return *FScan;
}

// The bytes must match exactly, so an item with an equal key but another record number does not
// count.
bool TTdbTreeBase::ScanStandsOn(const TTdbItemBytes& item) const {
  return FScan && FScan->Valid() && FScan->ItemSize() == static_cast<int>(item.size()) &&
         std::memcmp(FScan->Item(), item.data(), item.size()) == 0;
}

int TTdbTreeBase::ScanResult(bool ok, TTdbItemBytes& item) {
  if (!ok) return 1;
  item.assign(FScan->Item(), FScan->Item() + FScan->ItemSize());
  return 0;
}

int TTdbTreeBase::FindFirst(TTdbItemBytes& item) { return ScanResult(Scan().First(), item); }

int TTdbTreeBase::FindLast(TTdbItemBytes& item) { return ScanResult(Scan().Last(), item); }

int TTdbTreeBase::Find(TTdbItemBytes& item) {
  return ScanResult(Scan().Seek(item.data(), static_cast<int>(item.size())), item);
}

int TTdbTreeBase::FindNext(TTdbItemBytes& item) {
  TTdbTreeCursor& c = Scan();
  // Seek stands on the item itself or on the next greater one. Only when it stands on the item
  // itself is a Next step still needed.
  if (!ScanStandsOn(item)) {
    if (!c.Seek(item.data(), static_cast<int>(item.size()))) return 1;
    // Standing on a greater item: that is the next one.
    if (FOrder->CompareItems(c.Item(), c.ItemSize(), item.data(), static_cast<int>(item.size())) > 0)
      return ScanResult(true, item);
  }
  return ScanResult(c.Next(), item);
}

int TTdbTreeBase::FindPrev(TTdbItemBytes& item) {
  TTdbTreeCursor& c = Scan();
  // A failed Seek means that no item is equal or greater. Otherwise the cursor stands on the item
  // or on a greater one, and Prev yields the greatest smaller item.
  if (!ScanStandsOn(item) && !c.Seek(item.data(), static_cast<int>(item.size())))
    return ScanResult(c.Last(), item);  // every item is smaller
  return ScanResult(c.Prev(), item);
}

void TTdbTreeBase::UpdateDir() { FStorage->UpdateDir(); }

void TTdbTreeBase::Close() {
  ReleaseCursors();
  ReleaseHeaderSite();
  if (FStorage->IsOpen()) FStorage->Close();
}

void TTdbTreeBase::ReleaseHeaderSite() {
  if (FHeaderSite) FHeaderSite->UnloadPage();
}

void TTdbTreeBase::WriteItemCount() {
  if (!FKeepsIndexCount) return;
  // The count is stored as 4 little-endian bytes. A tree without an index count leaves page 0
  // unchanged.
  le::Store(HeaderPageForWrite() + ItemCountOffset(), static_cast<std::uint32_t>(FItemCount), 4);
}

void TTdbTreeBase::ReadItemCount() {
  if (!FKeepsIndexCount) return;
  FItemCount = static_cast<std::int32_t>(le::LoadSigned(HeaderPage() + ItemCountOffset(), 4));
  if (FItemCount < 0) RaiseIndexError(28, FName, "negative item count");
}

void TTdbTreeBase::LoadTreePage(TTdbStoragePageSite& site, std::int64_t pageNo,
                                std::int64_t limit) const {
  // Page 0 belongs to the index file, so tree pages run from 1 to limit: with limit 10, pages 1 to
  // 10 load, while 0 or 11 raises engine error 5.
  if (pageNo < 1 || pageNo > limit)
    RaiseDamaged(FName, "page number " + std::to_string(pageNo) + " outside the tree");
  // A site already on the page keeps it (it reads it again by itself when stale).
  if (site.GetPageNo() != pageNo) site.LoadPage(static_cast<int>(pageNo));
}

}  // namespace tdb
