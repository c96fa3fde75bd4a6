/*
 * Binds one session, identified by its client handle, to one storage of the page manager. The
 * object keeps the storage handle, which Close resets to 0, and passes page, flush, sync, undo and
 * direct I/O calls to the page manager under that handle after RequireOpen has checked it. Page
 * sites register in FSites through AttachSite and DetachSite; Close releases them, and the
 * destructor clears their back pointers. A page size chosen before opening is reconciled with the
 * storage's own size by AdoptPageSize when the storage is created or opened. The site list and the
 * storage records are accessed under TTdbPMGuard.
 */
#include "engine/storage/pages/client_storage.h"

#include <algorithm>

#include "engine/storage/errors/format.h"
#include "engine/storage/fs/file_system.h"
#include "engine/storage/pages/page_manager.h"
#include "engine/storage/pages/page_site.h"

namespace tdb {

TTdbClientStorage::TTdbClientStorage(TTdbPageManager& pageManager,
                                     std::shared_ptr<TTdbEncryption> cryptor, int clientHdl,
                                     TdwFileSystem& fileSystem)
    : FPageManager(&pageManager),
      FFileSystem(&fileSystem),
      FCryptor(std::move(cryptor)),
      FPageManClientHdl(clientHdl) {
  // The handle is the change mark of buffers, where 0 and -1 mean clean and stale.
  if (clientHdl <= 0)
    throw ETdbPageManager(FormatMessage("Session handle %d is invalid", {Arg(clientHdl)}));
}

TTdbClientStorage::~TTdbClientStorage() {
  try {
    Close();
  } catch (const Exception& e) {
    FPageManager->Log(3, e.Message());
  }
  FWorkPage.reset();
  TTdbPMGuard guard(*FPageManager);
  // Sites that outlive this object have their back pointer cleared, so they cannot reach a
  // destroyed client storage.
  for (TTdbStoragePageSite* site : FSites) site->FClientStorage = nullptr;
  FSites.clear();
}

std::unique_ptr<TTdbClientStorage> TTdbClientStorage::CreateSibling() {
  TTdbPMGuard guard(*FPageManager);
  auto sibling = std::make_unique<TTdbClientStorage>(*FPageManager, FCryptor, FPageManClientHdl,
                                                     *FFileSystem);
  sibling->FName = FName;
  sibling->FPageSize = FPageSize;
  if (IsOpen()) {
    // The sibling shares the open storage handle, so one more reference is taken on it before the
    // handle is copied.
    FPageManager->AddStorageRef(FStorageHdl);
    sibling->FStorageHdl = FStorageHdl;
    sibling->FReadOnly = FReadOnly;
    sibling->FExclusive = FExclusive;
  }
  return sibling;
}

void TTdbClientStorage::SetName(const std::string& name) {
  if (IsOpen())
    FPageManager->RaiseError(FormatMessage("Renaming storage \"%s\"", {Arg(FName)}),
                             "Storage is open");
  FName = name;
}

void TTdbClientStorage::AdoptPageSize() {
  TTdbPMGuard guard(*FPageManager);
  TTdbStorage& storage = FPageManager->Storage(FStorageHdl);
  // A page size already set on the storage wins over the client's. Otherwise the client's own size
  // is used, or the tile size if the client has none. For example, with both sizes 0 and a tile
  // size of 4096, the storage and the client both get 4096.
  if (storage.FPageSize > 0) {
    FPageSize = storage.FPageSize;
    return;
  }
  int size = FPageSize > 0 ? FPageSize : storage.FTileSize;
  FPageManager->SetStoragePageSize(FStorageHdl, size);
  FPageSize = size;
}

void TTdbClientStorage::NewStorage(bool exclusive) {
  if (IsOpen())
    FPageManager->RaiseError("Cannot create storage " + FName, "Storage is open");
  FStorageHdl = FPageManager->NewStorage(*FFileSystem, FName, exclusive, FCryptor);
  FReadOnly = false;
  FExclusive = exclusive;
  try {
    AdoptPageSize();
  } catch (...) {
    // Without this close, a failed page-size adoption would leave the new handle open while the
    // caller sees an exception.
    Close();
    throw;
  }
}

void TTdbClientStorage::Open(bool readOnly, bool exclusive) {
  if (IsOpen())
    FPageManager->RaiseError(FormatMessage("Cannot open storage \"%s\"", {Arg(FName)}),
                             "Storage is already open");
  FStorageHdl = FPageManager->OpenStorage(*FFileSystem, FName, readOnly, exclusive, FCryptor);
  FReadOnly = readOnly;
  FExclusive = exclusive;
  try {
    AdoptPageSize();
  } catch (...) {
    Close();
    throw;
  }
}

void TTdbClientStorage::Close() {
  if (!IsOpen()) return;
  int handle = 0;
  {
    TTdbPMGuard guard(*FPageManager);
    // No site of this client may pin a buffer of a storage it no longer holds.
    for (TTdbStoragePageSite* site : FSites) site->Release();
    handle = FStorageHdl;
    // The handle is cleared before CloseStorage runs, so the client counts as closed even if
    // CloseStorage throws.
    FStorageHdl = 0;
  }
  FPageManager->CloseStorage(handle);
}

void TTdbClientStorage::RequireOpen(const char* operation) const {
  if (!IsOpen())
    FPageManager->RaiseError(FormatMessage("%s storage \"%s\"", {Arg(operation), Arg(FName)}),
                             "Storage is not open");
}

int TTdbClientStorage::GetPageSize() const {
  TTdbPMGuard guard(*FPageManager);
  // While closed, the result is the size that will be applied on open or create, or the file
  // system's page size if none has been chosen.
  if (!IsOpen()) return FPageSize > 0 ? FPageSize : FFileSystem->GetPageSize();
  return FPageManager->Storage(FStorageHdl).FPageSize;
}

void TTdbClientStorage::SetPageSize(int pageSize) {
  TTdbPMGuard guard(*FPageManager);
  if (IsOpen()) {
    FPageManager->SetStoragePageSize(FStorageHdl, pageSize);
  } else if (!TdwPageGeometry::IsValidPageSize(pageSize, FFileSystem->GetPageSize())) {
    FPageManager->RaiseError(FormatMessage("Setting page size of storage \"%s\"", {Arg(FName)}),
                             FormatMessage("Page size %d is invalid", {Arg(pageSize)}));
  }
  FPageSize = pageSize;
}

int TTdbClientStorage::GetPageCount() const {
  TTdbPMGuard guard(*FPageManager);
  RequireOpen("Counting pages of");
  std::int64_t count = FPageManager->Storage(FStorageHdl).PageCount();
  // The 64-bit page count is clamped to INT32_MAX so it fits the int result.
  return static_cast<int>(std::min<std::int64_t>(count, INT32_MAX));
}

void TTdbClientStorage::SetPageCount(int pageCount) {
  RequireOpen("Setting page count of");
  FPageManager->SetStoragePageCount(FStorageHdl, pageCount);
}

std::int64_t TTdbClientStorage::GetSize() const {
  TTdbPMGuard guard(*FPageManager);
  RequireOpen("Measuring");
  TTdbStorage& storage = FPageManager->Storage(FStorageHdl);
  // The product is computed in 64 bits: for example, 1,000,000 tiles of 4096 bytes give
  // 4,096,000,000, which does not fit in 32 bits.
  return static_cast<std::int64_t>(storage.FTileCount) * storage.FTileSize;
}

std::unique_ptr<TTdbStoragePageSite> TTdbClientStorage::CreatePageSite() {
  return std::make_unique<TTdbStoragePageSite>(*this);
}

TTdbStoragePageSite& TTdbClientStorage::NewPage(int pageNo) {
  // NewPage and ReadPage reuse a single work site, so the reference they return refers to
  // whichever page the latest call loaded.
  if (!FWorkPage) FWorkPage = CreatePageSite();
  FWorkPage->InitPage(pageNo);
  return *FWorkPage;
}

TTdbStoragePageSite& TTdbClientStorage::ReadPage(int pageNo) {
  if (!FWorkPage) FWorkPage = CreatePageSite();
  FWorkPage->LoadPage(pageNo);
  // Only ReadPage adds to FReadCount; NewPage does not.
  ++FReadCount;
  return *FWorkPage;
}

void TTdbClientStorage::Flush(bool durable) {
  RequireOpen("Flushing");
  FPageManager->FlushStorage(FStorageHdl, durable);
}

void TTdbClientStorage::Sync() {
  RequireOpen("Syncing");
  FPageManager->SyncStorage(FStorageHdl);
}

void TTdbClientStorage::Undo() {
  RequireOpen("Undoing changes of");
  FPageManager->UndoStorage(FStorageHdl);
}

void TTdbClientStorage::Invalidate() {
  RequireOpen("Invalidating");
  FPageManager->InvalidateStorage(FStorageHdl);
}

void TTdbClientStorage::UpdateDir() {
  RequireOpen("Updating directory entry of");
  FPageManager->UpdateStorageDir(FStorageHdl);
}

std::int64_t TTdbClientStorage::ReadDirect(std::int64_t pos, void* data, std::int64_t count) {
  RequireOpen("Reading");
  return FPageManager->ReadStorageDirect(FStorageHdl, pos, data, count);
}

std::int64_t TTdbClientStorage::WriteDirect(std::int64_t pos, const void* data,
                                            std::int64_t count) {
  RequireOpen("Writing");
  return FPageManager->WriteStorageDirect(FStorageHdl, pos, data, count);
}

void TTdbClientStorage::AttachSite(TTdbStoragePageSite* site) {
  TTdbPMGuard guard(*FPageManager);
  FSites.push_back(site);
}

void TTdbClientStorage::DetachSite(TTdbStoragePageSite* site) {
  TTdbPMGuard guard(*FPageManager);
  // Remove-and-erase drops every entry equal to site, including duplicates.
  FSites.erase(std::remove(FSites.begin(), FSites.end(), site), FSites.end());
}

}  // namespace tdb
