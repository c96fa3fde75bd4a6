// Storages: opening and sharing, closing, flushing, undoing, invalidating, the page
// size and page count, and direct file I/O. Every call into the file system happens
// outside the manager's lock (see the lock order in page_manager.h).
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
  TTdbPMGuard guard(*this);
  return StorageLocked(storageHdl);
}

TTdbStorage& TTdbPageManager::StorageLocked(int storageHdl) {
  if (storageHdl < 1 || storageHdl > static_cast<int>(FStorages.size()) ||
      !FStorages[static_cast<std::size_t>(storageHdl - 1)])
    RaiseError("Accessing storage", FormatMessage("Storage handle %d is invalid", {Arg(storageHdl)}));
  return *FStorages[static_cast<std::size_t>(storageHdl - 1)];
}

int TTdbPageManager::OpenStorageCount() {
  TTdbPMGuard guard(*this);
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

// The file's length in tiles, rounded up; read outside the lock.
int TTdbPageManager::TileCountOfFile(TdwFileSystem& fs, int fileHdl, const std::string& name,
                                     int tileSize) {
  RequireUnlocked("Measuring storage");
  std::int64_t size = CallFileSystem(OpenContext(name), "Cannot read the file size",
                                     [&] { return fs.GetFileSize(fileHdl); });
  if (size < 0) RaiseIOError(OpenContext(name), "Cannot read the file size", fs.GetLastError(), {});
  std::int64_t tiles = (size + tileSize - 1) / tileSize;
  if (tiles > INT32_MAX) RaiseError(OpenContext(name), "File is too large");
  return static_cast<int>(tiles);
}

void TTdbPageManager::CloseFileHandle(TdwFileSystem& fs, int fileHdl) {
  if (!IsValidHandle(fileHdl)) return;
  RequireUnlocked("Closing storage");
  try {
    fs.CloseFile(fileHdl);
  } catch (const Exception& e) {
    // Nothing is lost when a close fails: every change was written before.
    Log(3, "Closing storage: " + e.Message());
  }
}

int TTdbPageManager::OpenStorage(TdwFileSystem& fs, const std::string& name, bool readOnly,
                                 bool exclusive, const std::shared_ptr<TTdbEncryption>& encryption) {
  RequireUnlocked("Opening storage");
  for (;;) {
    bool upgrade = false;
    {
      TTdbPMGuard guard(*this);
      if (TTdbStorage* open = FindOpenStorage(fs, name)) {
        CheckShareable(*open, exclusive, encryption);
        if (!open->FReadOnly || readOnly) {
          ++open->FRefCounter;
          return open->FHandle;
        }
        // The file was opened for reading only; a writer needs a handle that can write.
        upgrade = true;
      }
    }
    const int tileSize = fs.GetPageSize();
    if (tileSize <= 0)
      RaiseError<ETdbPMStorageAccessDenied>(OpenContext(name), "File system has no tile size");
    const std::uint32_t mode =
        upgrade ? kStorageModeSharedReadWrite
                : readOnly ? (exclusive ? kStorageModeExclusiveRead : kStorageModeSharedRead)
                           : (exclusive ? kStorageModeExclusiveReadWrite : kStorageModeSharedReadWrite);
    int fileHdl = CallFileSystem(OpenContext(name), "Cannot open file",
                                 [&] { return fs.OpenFile(name, mode); });
    if (!IsValidHandle(fileHdl)) {
      int error = fs.GetLastError();
      if (!upgrade && (error == oserr::kFileNotFound || error == oserr::kPathNotFound))
        throw ETdbPMStorageNotFound(FormatMessage("Storage \"%s\" not found", {Arg(name)}));
      RaiseError<ETdbPMStorageAccessDenied>(OpenContext(name), fs.GetErrorMessage(error));
    }
    int tileCount = 0;
    try {
      tileCount = TileCountOfFile(fs, fileHdl, name, tileSize);
    } catch (...) {
      CloseFileHandle(fs, fileHdl);
      throw;
    }

    int closeHdl = -1;
    int result = 0;
    {
      TTdbPMGuard guard(*this);
      TTdbStorage* open = FindOpenStorage(fs, name);
      if (upgrade) {
        if (open == nullptr) {
          closeHdl = fileHdl;  // closed meanwhile: start over
        } else {
          CheckShareable(*open, exclusive, encryption);
          if (open->FReadOnly) {
            closeHdl = open->FFileHdl;
            open->FFileHdl = fileHdl;
            open->FOpenMode = kStorageModeSharedReadWrite;
            open->FReadOnly = false;
          } else {
            closeHdl = fileHdl;
          }
          ++open->FRefCounter;
          result = open->FHandle;
        }
      } else if (open != nullptr) {
        closeHdl = fileHdl;  // another thread opened it meanwhile: share that one
      } else {
        auto storage = std::make_unique<TTdbStorage>(fs, name, 0, tileSize);
        storage->FFileHdl = fileHdl;
        storage->FOpenMode = mode;
        storage->FReadOnly = readOnly;
        storage->FExclusive = exclusive;
        storage->FEncryption = encryption;
        storage->FTileCount = tileCount;
        storage->InitHashTable();
        storage->FRefCounter = 1;
        result = AddStorage(std::move(storage));
        Log(1, FormatMessage("Storage \"%s\" opened.", {Arg(name)}));
      }
    }
    CloseFileHandle(fs, closeHdl);
    if (result != 0) return result;
  }
}

int TTdbPageManager::NewStorage(TdwFileSystem& fs, const std::string& name, bool exclusive,
                                const std::shared_ptr<TTdbEncryption>& encryption) {
  RequireUnlocked("Creating storage");
  {
    TTdbPMGuard guard(*this);
    // Creating truncates the file: never under the feet of those who have it open.
    if (FindOpenStorage(fs, name) != nullptr)
      RaiseError("Cannot create storage " + name, "Storage is open");
  }
  int handle = CallFileSystem("Cannot create storage " + name, "Cannot create file",
                              [&] { return fs.CreateFile(name); });
  if (!IsValidHandle(handle))
    RaiseError("Cannot create storage " + name, "Error " + std::to_string(fs.GetLastError()));
  CloseFileHandle(fs, handle);
  return OpenStorage(fs, name, false, exclusive, encryption);
}

void TTdbPageManager::AddStorageRef(int storageHdl) {
  TTdbPMGuard guard(*this);
  ++Storage(storageHdl).FRefCounter;
}

void TTdbPageManager::CloseStorage(int storageHdl) {
  RequireUnlocked("Closing storage");
  TdwFileSystem* fs = nullptr;
  int fileHdl = -1;
  {
    TTdbPMGuard guard(*this);
    TTdbStorage& storage = Storage(storageHdl);
    if (--storage.FRefCounter > 0) return;
    storage.TakeModified();
    DropSpilled(storage, 0);
    storage.ForEachCached([&](TTdbStoragePage* page) { DropOrStale(storage, page); });
    fs = storage.FFileSystem;
    fileHdl = storage.FFileHdl;
    FStorages[static_cast<std::size_t>(storageHdl - 1)].reset();
  }
  CloseFileHandle(*fs, fileHdl);
}

void TTdbPageManager::SetStoragePageSize(int storageHdl, int pageSize) {
  TTdbPMGuard guard(*this);
  TTdbStorage& storage = Storage(storageHdl);
  if (!TdwPageGeometry::IsValidPageSize(pageSize, storage.FTileSize))
    RaiseError(FormatMessage("Setting page size of storage \"%s\"", {Arg(storage.FName)}),
               FormatMessage("Page size %d is invalid", {Arg(pageSize)}));
  const int newBuffer = TdwPageGeometry{pageSize, storage.FTileSize}.BufferSize();
  bool changedOfOtherSize = false;
  for (const auto& [tile, page] : storage.ModifiedPages())
    if (page->FMemorySize != newBuffer) changedOfOtherSize = true;
  for (const auto& [tile, slot] : storage.FSpilled)
    if (slot.Size != newBuffer) changedOfOtherSize = true;
  if (changedOfOtherSize)
    RaiseError(FormatMessage("Setting page size of storage \"%s\"", {Arg(storage.FName)}),
               "Storage has changes that are not saved");
  if (storage.FPageSize == pageSize) return;
  storage.FPageSize = pageSize;
  ++storage.FGeneration;
  // Unchanged buffers go even when their size stays: page sites bound to them then
  // bind anew and learn the new page size (the read path relies on this, see
  // TTdbStoragePageSite::ReadAt). Changed buffers of the new size keep their changes.
  storage.ForEachCached([&](TTdbStoragePage* page) {
    if (page->FMemorySize != newBuffer || !page->IsChanged()) DropOrStale(storage, page);
  });
}

void TTdbPageManager::SetStoragePageCount(int storageHdl, std::int64_t pageCount) {
  TTdbPMGuard guard(*this);
  TTdbStorage& storage = Storage(storageHdl);
  const TdwPageGeometry geom = storage.Geometry();
  if (pageCount < 0 || geom.TilesForPages(pageCount) > INT32_MAX)
    RaiseError(FormatMessage("Setting page count of storage \"%s\"", {Arg(storage.FName)}),
               FormatMessage("Page count %d is invalid", {Arg(pageCount)}));
  const int oldCount = storage.FTileCount;
  storage.FTileCount = static_cast<int>(geom.TilesForPages(pageCount));
  if (storage.FTileCount >= oldCount) return;
  // Cutting: only what lies past the new end goes (buffers of a larger page size
  // start at most one buffer before it).
  ++storage.FGeneration;
  const int first = std::max(0, storage.FTileCount - geom.TilesPerBuffer() + 1);
  const int highest = storage.ModifiedPages().empty() ? 0 : storage.ModifiedPages().rbegin()->first;
  const int end = std::max({oldCount, highest + 1, storage.FTileCount});
  storage.ForEachCachedFrom(first, end, [&](TTdbStoragePage* page) {
    if (page->FTileNo >= storage.FTileCount) DropOrStale(storage, page);
  });
  DropSpilled(storage, storage.FTileCount);
}

void TTdbPageManager::FlushStorage(int storageHdl, bool durable) {
  RequireUnlocked("Flushing storage");
  // One tile to write: a buffer the flush pins, or the bytes of a spilled tile.
  struct Item {
    int Tile;
    TTdbStoragePage* Page = nullptr;
    std::int64_t SpillOffset = -1;  // a spilled tile's slot, read when it is written
    int SpillSize = 0;
  };
  std::vector<Item> items;
  TdwFileSystem* fs = nullptr;
  int fileHdl = -1;
  std::string name;
  std::shared_ptr<TTdbEncryption> encryption;
  int tileSize = 0;
  std::int64_t targetSize = -1;
  {
    TTdbPMGuard guard(*this);
    TTdbStorage& storage = Storage(storageHdl);
    fs = storage.FFileSystem;
    fileHdl = storage.FFileHdl;
    name = storage.FName;
    encryption = storage.FEncryption;
    tileSize = storage.FTileSize;
    if (!storage.FReadOnly) targetSize = static_cast<std::int64_t>(storage.FTileCount) * tileSize;
    // In file order: sequential writes, and a file that grows tile by tile.
    auto modified = storage.ModifiedPages().begin();
    auto spilled = storage.FSpilled.begin();
    while (modified != storage.ModifiedPages().end() || spilled != storage.FSpilled.end()) {
      const bool takeSpilled =
          modified == storage.ModifiedPages().end() ||
          (spilled != storage.FSpilled.end() && spilled->first < modified->first);
      Item item;
      if (takeSpilled) {
        item.Tile = spilled->first;
        item.SpillOffset = spilled->second.Offset;
        item.SpillSize = spilled->second.Size;
        ++spilled;
      } else {
        item.Tile = modified->first;
        item.Page = modified->second;
        ++modified;
        if (!item.Page->IsChanged()) continue;
      }
      items.push_back(std::move(item));
    }
    for (Item& item : items)
      if (item.Page != nullptr) Pin(item.Page);
  }

  auto unpinAll = [&] {
    for (Item& item : items)
      if (item.Page != nullptr) UnpinTile(item.Page);
  };
  try {
    // The tiles and the size reach the disk together: a header tile that counts
    // pages the file does not have yet is never committed on its own.
    TdwFileSystemUpdate update(*fs);
    // A file that is too long is cut first; one that is too short grows by the writes
    // below (a gap before a tile is filled first, as some file systems write no
    // holes) and is extended to the tile count at the end. So new tiles are written
    // once, not zeroed first.
    std::int64_t fileSize = CallFileSystem("Saving tile", "Cannot read the file size",
                                           [&] { return fs->GetFileSize(fileHdl); });
    if (targetSize >= 0 && fileSize > targetSize) {
      SetFileSizeChecked(*fs, fileHdl, targetSize);
      fileSize = targetSize;
    }
    std::vector<std::uint8_t> scratch;
    std::vector<std::uint8_t> spilledBytes;
    for (Item& item : items) {
      const std::uint8_t* data = nullptr;
      int size = 0;
      if (item.Page != nullptr) {
        data = item.Page->FMemory.get();
        size = item.Page->FMemorySize;
      } else {
        // One spilled tile at a time, so that flushing takes no more memory.
        spilledBytes.resize(static_cast<std::size_t>(item.SpillSize));
        {
          TTdbPMGuard guard(*this);
          TTdbStorage& storage = Storage(storageHdl);
          auto slot = storage.FSpilled.find(item.Tile);
          if (slot != storage.FSpilled.end() && slot->second.Offset == item.SpillOffset) {
            FSpillFile.Load(item.SpillOffset, spilledBytes.data(), item.SpillSize);
          } else if (TTdbStoragePage* page = storage.Find(item.Tile, item.SpillSize);
                     page != nullptr && page->IsChanged()) {
            // Changed again meanwhile: the slot was given up (and may hold another
            // tile now); the buffer holds the change.
            std::memcpy(spilledBytes.data(), page->FMemory.get(), spilledBytes.size());
          } else {
            continue;  // undone or cut meanwhile
          }
        }
        data = spilledBytes.data();
        size = item.SpillSize;
      }
      if (encryption) {
        // The tiles are encrypted in a copy, so that the buffer stays plain for the
        // page sites that read it meanwhile.
        scratch.assign(data, data + size);
        for (int off = 0; off < size; off += tileSize)
          encryption->EncryptBlock(scratch.data() + off, tileSize);
        data = scratch.data();
      }
      const std::int64_t pos = static_cast<std::int64_t>(item.Tile) * tileSize;
      if (pos > fileSize) SetFileSizeChecked(*fs, fileHdl, pos);
      std::int64_t written = CallFileSystem("Saving tile", "Cannot write tile to storage",
                                            [&] { return fs->FileWrite(fileHdl, data, size, pos); });
      if (written != size)
        RaiseIOError("Saving tile", "Cannot write tile to storage", fs->GetLastError(),
                     "\"" + name + "\"");
      fileSize = std::max(fileSize, pos + size);
    }
    if (targetSize >= 0 && fileSize != targetSize) SetFileSizeChecked(*fs, fileHdl, targetSize);
    if (durable) SyncFile(*fs, fileHdl, name);
  } catch (...) {
    unpinAll();
    throw;
  }

  TTdbPMGuard guard(*this);
  TTdbStorage& storage = Storage(storageHdl);
  for (Item& item : items) {
    if (item.Page != nullptr) {
      if (item.Page->IsChanged() && item.Page->FInHash) {
        storage.RemoveModified(item.Page);
        item.Page->FClientHdl.store(kPageClean, std::memory_order_release);
      }
    } else {
      auto it = storage.FSpilled.find(item.Tile);
      if (it != storage.FSpilled.end() && it->second.Offset == item.SpillOffset) {
        FSpillFile.Release(it->second.Offset, it->second.Size);
        storage.FSpilled.erase(it);
      }
    }
  }
  unpinAll();
}

void TTdbPageManager::SetFileSizeChecked(TdwFileSystem& fs, int fileHdl, std::int64_t size) {
  // Some file systems report a failed size change only through the last error.
  fs.SetLastError(0);
  CallFileSystem("Saving tile", "Cannot set the file size", [&] { fs.SetFileSize(fileHdl, size); });
  const int error = fs.GetLastError();
  if (error != 0) RaiseIOError("Saving tile", "Cannot set the file size", error, {});
}

void TTdbPageManager::SyncFile(TdwFileSystem& fs, int fileHdl, const std::string& name) {
  bool synced = CallFileSystem("Saving tile", "Cannot make the writes durable",
                               [&] { return fs.FlushFile(fileHdl); });
  if (!synced)
    RaiseIOError("Saving tile", "Cannot make the writes durable", fs.GetLastError(),
                 "\"" + name + "\"");
}

TTdbPageManager::TTdbStorageFile TTdbPageManager::FileOf(int storageHdl) {
  TTdbPMGuard guard(*this);
  TTdbStorage& storage = Storage(storageHdl);
  return {storage.FFileSystem, storage.FFileHdl, storage.FName, storage.FTileSize,
          storage.FOpenMode, storage.FReadOnly};
}

void TTdbPageManager::SyncStorage(int storageHdl) {
  RequireUnlocked("Syncing storage");
  const TTdbStorageFile file = FileOf(storageHdl);
  if (!file.ReadOnly) SyncFile(*file.Fs, file.Handle, file.Name);
}

// The file's tile count, read outside the lock, for Undo and Invalidate.
void TTdbPageManager::DropCached(int storageHdl, bool changedOnly) {
  RequireUnlocked(changedOnly ? "Undoing storage" : "Invalidating storage");
  const TTdbStorageFile file = FileOf(storageHdl);
  const int tileCount = TileCountOfFile(*file.Fs, file.Handle, file.Name, file.TileSize);
  TTdbPMGuard guard(*this);
  TTdbStorage& storage = Storage(storageHdl);
  ++storage.FGeneration;
  for (TTdbStoragePage* page : storage.TakeModified()) DropOrStale(storage, page);
  DropSpilled(storage, 0);
  if (changedOnly) {
    // Buffers of pages made or loaded past the file's end since the last flush go too.
    storage.ForEachCachedFrom(tileCount, std::max(storage.FTileCount, tileCount) + 1,
                              [&](TTdbStoragePage* page) {
                                if (page->FTileNo >= tileCount) DropOrStale(storage, page);
                              });
  } else {
    storage.ForEachCached([&](TTdbStoragePage* page) { DropOrStale(storage, page); });
  }
  storage.FTileCount = tileCount;
}

void TTdbPageManager::UndoStorage(int storageHdl) { DropCached(storageHdl, true); }

void TTdbPageManager::InvalidateStorage(int storageHdl) { DropCached(storageHdl, false); }

void TTdbPageManager::UpdateStorageDir(int storageHdl) {
  RequireUnlocked("Updating storage");
  const TTdbStorageFile file = FileOf(storageHdl);
  TdwFileSystem* fs = file.Fs;
  // What was flushed is made durable before the directory entry is brought up to date.
  if (!file.ReadOnly) SyncFile(*fs, file.Handle, file.Name);
  // Closed first and opened again with the mode it was opened with, so that a
  // read-only or exclusive storage keeps its access.
  CloseFileHandle(*fs, file.Handle);
  int newHdl = CallFileSystem(OpenContext(file.Name), "Cannot open file",
                              [&] { return fs->OpenFile(file.Name, file.Mode); });
  TTdbPMGuard guard(*this);
  TTdbStorage& storage = Storage(storageHdl);
  storage.FFileHdl = newHdl;
  if (!IsValidHandle(newHdl))
    RaiseError<ETdbPMStorageAccessDenied>(OpenContext(file.Name),
                                          fs->GetErrorMessage(fs->GetLastError()));
}

std::int64_t TTdbPageManager::ReadStorageDirect(int storageHdl, std::int64_t pos, void* data,
                                                std::int64_t count) {
  RequireUnlocked("Reading storage");
  const TTdbStorageFile file = FileOf(storageHdl);
  return CallFileSystem("Reading storage", "Cannot read from storage",
                        [&] { return file.Fs->FileRead(file.Handle, data, count, pos); });
}

std::int64_t TTdbPageManager::WriteStorageDirect(int storageHdl, std::int64_t pos,
                                                 const void* data, std::int64_t count) {
  RequireUnlocked("Writing storage");
  const TTdbStorageFile file = FileOf(storageHdl);
  std::int64_t written = CallFileSystem("Writing storage", "Cannot write to storage",
                                        [&] { return file.Fs->FileWrite(file.Handle, data, count, pos); });
  if (written <= 0) return written;
  TTdbPMGuard guard(*this);
  TTdbStorage& storage = Storage(storageHdl);
  ++storage.FGeneration;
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
