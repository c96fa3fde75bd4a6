#include "engine/storage/index/tree_base.h"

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

TTdbTreeBase::~TTdbTreeBase() = default;

void TTdbTreeBase::Flush() { FStorage->Flush(); }

void TTdbTreeBase::Undo() {
  FStorage->Undo();
  ReadHeader();
}

void TTdbTreeBase::Update() {
  FStorage->Invalidate();
  ReadHeader();
}

void TTdbTreeBase::UpdateDir() { FStorage->UpdateDir(); }

void TTdbTreeBase::Close() {
  if (FStorage->IsOpen()) FStorage->Close();
}

void TTdbTreeBase::WriteItemCount() {
  if (!FKeepsIndexCount) return;
  FStorage->ReadPage(0).WriteInt32(ItemCountOffset(), static_cast<std::int32_t>(FItemCount));
}

void TTdbTreeBase::ReadItemCount() {
  if (!FKeepsIndexCount) return;
  FItemCount = FStorage->ReadPage(0).ReadInt32(ItemCountOffset());
  if (FItemCount < 0) RaiseIndexError(28, FName, "negative item count");
}

void TTdbTreeBase::LoadTreePage(TTdbStoragePageSite& site, std::int64_t pageNo,
                                std::int64_t limit) const {
  if (pageNo < 1 || pageNo > limit)
    RaiseDamaged(FName, "page number " + std::to_string(pageNo) + " outside the tree");
  site.LoadPage(static_cast<int>(pageNo));
}

}  // namespace tdb
