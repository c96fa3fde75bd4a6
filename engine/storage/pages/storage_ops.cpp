// Storages: opening and sharing, closing, flushing, undoing, invalidating, the page
// size and page count, and direct file I/O.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/storage/crypto/encryption.h"
#include "engine/storage/errors/format.h"
#include "engine/storage/fs/file_system.h"
#include "engine/storage/pages/name_compare.h"
#include "engine/storage/pages/page_manager.h"

namespace tdb {

namespace {

std::string OpenContext(const std::string& name) {
  return FormatMessage("Cannot open storage \"%s\"", {Arg(name)});
}

bool SameEncryption(const std::shared_ptr<TTdbEncryption>& a,
                    const std::shared_ptr<TTdbEncryption>& b) {
  if (!a || !b) return !a && !b;  // with and without never match
  return a == b || (a->SameEncryption(*b) && b->SameEncryption(*a));
}

}  // namespace

TTdbStorage& TTdbPageManager::Storage(int storageHdl) {
  std::lock_guard<std::recursive_mutex> guard(FCriticalSection);
  if (storageHdl < 1 || storageHdl > static_cast<int>(FStorages.size()) ||
      !FStorages[static_cast<std::size_t>(storageHdl - 1)])
    RaiseError("Accessing storage", FormatMessage("Storage handle %d is invalid", {Arg(storageHdl)}));
  return *FStorages[static_cast<std::size_t>(storageHdl - 1)];
}

int TTdbPageManager::OpenStorageCount() {
  std::lock_guard<std::recursive_mutex> guard(FCriticalSection);
  return static_cast<int>(std::count_if(FStorages.begin(), FStorages.end(),
                                        [](const auto& s) { return s != nullptr; }));
}

TTdbStorage* TTdbPageManager::FindOpenStorage(TdwFileSystem& fs, const std::string& name) {
  for (std::unique_ptr<TTdbStorage>& storage : FStorages)
    if (storage && storage->FFileSystem == &fs && SameFileName(storage->FName, name))
      return storage.get();
  return nullptr;
}

int TTdbPageManager::AddStorage(std::unique_ptr<TTdbStorage> storage) {
  for (std::size_t i = 0; i < FStorages.size(); ++i) {
    if (!FStorages[i]) {
      storage->FHandle = static_cast<int>(i) + 1;
      FStorages[i] = std::move(storage);
      return static_cast<int>(i) + 1;
    }
  }
  storage->FHandle = static_cast<int>(FStorages.size()) + 1;
  FStorages.push_back(std::move(storage));
  Log(2, FormatMessage("There are %d open storages", {Arg(FStorages.size())}));
  return static_cast<int>(FStorages.size());
}

void TTdbPageManager::CheckShareable(TTdbStorage& storage, bool exclusive,
                                     const std::shared_ptr<TTdbEncryption>& encryption) {
  if (exclusive || storage.FExclusive)
    RaiseError<ETdbPMStorageAccessDenied>(OpenContext(storage.FName),
                                          "May not be opened twice if one is exclusive");
  if (!SameEncryption(storage.FEncryption, encryption))
    throw ETdbPMStorageAccessDenied("Wrong encryption");
}

int TTdbPageManager::TileCountOfFile(TTdbStorage& storage) {
  std::int64_t size = storage.FFileSystem->GetFileSize(storage.FFileHdl);
  if (size <= 0) return 0;
  std::int64_t tiles = (size + storage.FTileSize - 1) / storage.FTileSize;
  if (tiles > INT32_MAX)
    RaiseError(OpenContext(storage.FName), "File is too large");
  return static_cast<int>(tiles);
}

int TTdbPageManager::OpenStorage(TdwFileSystem& fs, const std::string& name, bool readOnly,
                                 bool exclusive, const std::shared_ptr<TTdbEncryption>& encryption) {
  std::lock_guard<std::recursive_mutex> guard(FCriticalSection);
  if (TTdbStorage* open = FindOpenStorage(fs, name)) {
    CheckShareable(*open, exclusive, encryption);
    if (open->FReadOnly && !readOnly) {
      // The file was opened for reading only; a writer needs a handle that can write.
      int handle = fs.OpenFile(name, kStorageModeSharedReadWrite);
      if (!IsValidHandle(handle))
        RaiseError<ETdbPMStorageAccessDenied>(OpenContext(name),
                                              fs.GetErrorMessage(fs.GetLastError()));
      fs.CloseFile(open->FFileHdl);
      open->FFileHdl = handle;
      open->FOpenMode = kStorageModeSharedReadWrite;
      open->FReadOnly = false;
    }
    ++open->FRefCounter;
    return open->FHandle;
  }
  const int tileSize = fs.GetPageSize();
  if (tileSize <= 0)
    RaiseError<ETdbPMStorageAccessDenied>(OpenContext(name), "File system has no tile size");
  auto storage = std::make_unique<TTdbStorage>(fs, name, 0, tileSize);
  std::uint32_t mode = readOnly ? (exclusive ? kStorageModeExclusiveRead : kStorageModeSharedRead)
                                : (exclusive ? kStorageModeExclusiveReadWrite
                                             : kStorageModeSharedReadWrite);
  storage->FFileHdl = fs.OpenFile(name, mode);
  if (!IsValidHandle(storage->FFileHdl)) {
    int error = fs.GetLastError();
    if (error == oserr::kFileNotFound || error == oserr::kPathNotFound)
      throw ETdbPMStorageNotFound(FormatMessage("Storage \"%s\" not found", {Arg(name)}));
    RaiseError<ETdbPMStorageAccessDenied>(OpenContext(name), fs.GetErrorMessage(error));
  }
  storage->FOpenMode = mode;
  storage->FReadOnly = readOnly;
  storage->FExclusive = exclusive;
  storage->FEncryption = encryption;
  try {
    storage->FTileCount = TileCountOfFile(*storage);
  } catch (...) {
    fs.CloseFile(storage->FFileHdl);
    throw;
  }
  storage->InitHashTable();
  storage->FRefCounter = 1;
  int handle = AddStorage(std::move(storage));
  Log(1, FormatMessage("Storage \"%s\" opened.", {Arg(name)}));
  return handle;
}

int TTdbPageManager::NewStorage(TdwFileSystem& fs, const std::string& name, bool exclusive,
                                const std::shared_ptr<TTdbEncryption>& encryption) {
  std::lock_guard<std::recursive_mutex> guard(FCriticalSection);
  // Creating truncates the file: never under the feet of those who have it open.
  if (FindOpenStorage(fs, name) != nullptr)
    RaiseError("Cannot create storage " + name, "Storage is open");
  int handle = fs.CreateFile(name);
  if (!IsValidHandle(handle))
    RaiseError("Cannot create storage " + name, "Error " + std::to_string(fs.GetLastError()));
  fs.CloseFile(handle);
  return OpenStorage(fs, name, false, exclusive, encryption);
}

void TTdbPageManager::AddStorageRef(int storageHdl) {
  std::lock_guard<std::recursive_mutex> guard(FCriticalSection);
  ++Storage(storageHdl).FRefCounter;
}

void TTdbPageManager::CloseStorage(int storageHdl) {
  std::lock_guard<std::recursive_mutex> guard(FCriticalSection);
  TTdbStorage& storage = Storage(storageHdl);
  if (--storage.FRefCounter > 0) return;
  storage.TakeModified();
  storage.ForEachCached([&](TTdbStoragePage* page) {
    storage.Remove(page);
    ReturnBuffer(page);
  });
  if (IsValidHandle(storage.FFileHdl)) storage.FFileSystem->CloseFile(storage.FFileHdl);
  FStorages[static_cast<std::size_t>(storageHdl - 1)].reset();
}

void TTdbPageManager::SetStoragePageSize(int storageHdl, int pageSize) {
  std::lock_guard<std::recursive_mutex> guard(FCriticalSection);
  TTdbStorage& storage = Storage(storageHdl);
  if (!TdwPageGeometry::IsValidPageSize(pageSize, storage.FTileSize))
    RaiseError(FormatMessage("Setting page size of storage \"%s\"", {Arg(storage.FName)}),
               FormatMessage("Page size %d is invalid", {Arg(pageSize)}));
  const int newBuffer = TdwPageGeometry{pageSize, storage.FTileSize}.BufferSize();
  bool changedOfOtherSize = false;
  storage.ForEachCached([&](TTdbStoragePage* page) {
    if (page->FMemorySize != newBuffer && page->IsChanged()) changedOfOtherSize = true;
  });
  if (changedOfOtherSize)
    RaiseError(FormatMessage("Setting page size of storage \"%s\"", {Arg(storage.FName)}),
               "Storage has changes that are not saved");
  storage.FPageSize = pageSize;
  storage.ForEachCached([&](TTdbStoragePage* page) {
    if (page->FMemorySize != newBuffer) DropOrStale(storage, page);
  });
}

void TTdbPageManager::SetStoragePageCount(int storageHdl, std::int64_t pageCount) {
  std::lock_guard<std::recursive_mutex> guard(FCriticalSection);
  TTdbStorage& storage = Storage(storageHdl);
  const TdwPageGeometry geom = storage.Geometry();
  if (pageCount < 0 || geom.TilesForPages(pageCount) > INT32_MAX)
    RaiseError(FormatMessage("Setting page count of storage \"%s\"", {Arg(storage.FName)}),
               FormatMessage("Page count %d is invalid", {Arg(pageCount)}));
  storage.FTileCount = static_cast<int>(geom.TilesForPages(pageCount));
  storage.ForEachCached([&](TTdbStoragePage* page) {
    if (page->FTileNo >= storage.FTileCount) DropOrStale(storage, page);
  });
}

void TTdbPageManager::FlushStorage(int storageHdl) {
  std::lock_guard<std::recursive_mutex> guard(FCriticalSection);
  TTdbStorage& storage = Storage(storageHdl);
  TdwFileSystem& fs = *storage.FFileSystem;
  if (!storage.FReadOnly)
    fs.SetFileSize(storage.FFileHdl, static_cast<std::int64_t>(storage.FTileCount) * storage.FTileSize);
  std::vector<std::uint8_t> scratch;
  while (TTdbStoragePage* page = storage.FFirstModifiedPage) {
    if (page->IsChanged()) {
      // The tiles are encrypted in a copy, so that the buffer stays plain for the page
      // sites that read it meanwhile without the lock.
      const std::uint8_t* data = page->FMemory.get();
      if (storage.FEncryption) {
        scratch.assign(data, data + page->FMemorySize);
        for (int off = 0; off < page->FMemorySize; off += storage.FTileSize)
          storage.FEncryption->EncryptBlock(scratch.data() + off, storage.FTileSize);
        data = scratch.data();
      }
      std::int64_t pos = static_cast<std::int64_t>(page->FTileNo) * storage.FTileSize;
      if (fs.FileWrite(storage.FFileHdl, data, page->FMemorySize, pos) != page->FMemorySize)
        RaiseError("Saving tile", "Cannot write tile to storage");
      page->FClientHdl.store(kPageClean, std::memory_order_release);
    }
    storage.RemoveModified(page);
  }
}

void TTdbPageManager::UndoStorage(int storageHdl) {
  std::lock_guard<std::recursive_mutex> guard(FCriticalSection);
  TTdbStorage& storage = Storage(storageHdl);
  for (TTdbStoragePage* page : storage.TakeModified()) DropOrStale(storage, page);
  storage.FTileCount = TileCountOfFile(storage);
  // Buffers of pages made or loaded past the file's end since the last flush go too.
  storage.ForEachCached([&](TTdbStoragePage* page) {
    if (page->FTileNo >= storage.FTileCount) DropOrStale(storage, page);
  });
}

void TTdbPageManager::InvalidateStorage(int storageHdl) {
  std::lock_guard<std::recursive_mutex> guard(FCriticalSection);
  TTdbStorage& storage = Storage(storageHdl);
  storage.TakeModified();
  storage.ForEachCached([&](TTdbStoragePage* page) { DropOrStale(storage, page); });
  storage.FTileCount = TileCountOfFile(storage);
}

void TTdbPageManager::UpdateStorageDir(int storageHdl) {
  std::lock_guard<std::recursive_mutex> guard(FCriticalSection);
  TTdbStorage& storage = Storage(storageHdl);
  TdwFileSystem& fs = *storage.FFileSystem;
  if (IsValidHandle(storage.FFileHdl)) fs.CloseFile(storage.FFileHdl);
  // The file is opened again with the mode it was opened with, so that a read-only
  // or exclusive storage keeps its access.
  storage.FFileHdl = fs.OpenFile(storage.FName, storage.FOpenMode);
  if (!IsValidHandle(storage.FFileHdl))
    RaiseError<ETdbPMStorageAccessDenied>(OpenContext(storage.FName),
                                          fs.GetErrorMessage(fs.GetLastError()));
}

std::int64_t TTdbPageManager::ReadStorageDirect(int storageHdl, std::int64_t pos, void* data,
                                                std::int64_t count) {
  std::lock_guard<std::recursive_mutex> guard(FCriticalSection);
  TTdbStorage& storage = Storage(storageHdl);
  return storage.FFileSystem->FileRead(storage.FFileHdl, data, count, pos);
}

std::int64_t TTdbPageManager::WriteStorageDirect(int storageHdl, std::int64_t pos,
                                                 const void* data, std::int64_t count) {
  std::lock_guard<std::recursive_mutex> guard(FCriticalSection);
  TTdbStorage& storage = Storage(storageHdl);
  std::int64_t written = storage.FFileSystem->FileWrite(storage.FFileHdl, data, count, pos);
  if (written <= 0) return written;
  // Cached copies of the tiles written are out of date: unchanged ones are read again,
  // changed ones keep their changes (they are written over these bytes at the flush).
  const std::int64_t first = pos / storage.FTileSize;
  const std::int64_t end = (pos + written + storage.FTileSize - 1) / storage.FTileSize;
  storage.ForEachCached([&](TTdbStoragePage* page) {
    std::int64_t pageEnd = page->FTileNo + page->FMemorySize / storage.FTileSize;
    if (page->FTileNo < end && pageEnd > first && !page->IsChanged()) DropOrStale(storage, page);
  });
  if (end > storage.FTileCount && end <= INT32_MAX) storage.FTileCount = static_cast<int>(end);
  return written;
}

}  // namespace tdb
