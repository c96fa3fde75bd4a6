/*
 * Treats a directory as a virtual file of fixed-size entries, where entry i starts at i *
 * kDirEntrySize. Subdirectories defer to TdwVirtualFile for loading and updating their own entry.
 * The root keeps its size in the header field kHdrRootDirSize and its chain at tile 1, so its
 * UpdateEntry writes only that header field. Lookups are linear scans over EntryCount entries.
 * AddEntry reuses the first free entry and appends only when none is free, so the directory grows
 * only when it is full.
 */
#include "engine/storage/container/virtual_directory.h"

#include <algorithm>

#include "engine/storage/container/compound_file_impl.h"
#include "engine/storage/container/container_errors.h"
#include "engine/storage/container/container_path.h"
#include "engine/storage/container/master_file.h"

namespace tdb {

TdwVirtualDirectory::TdwVirtualDirectory(TdwCompoundFileImpl& compoundFile)
    : TdwVirtualFile(compoundFile, nullptr, -1) {}

TdwVirtualDirectory::TdwVirtualDirectory(TdwCompoundFileImpl& compoundFile,
                                         TdwVirtualDirectory* directory, std::int32_t dirIndex)
    : TdwVirtualFile(compoundFile, directory, dirIndex) {}

void TdwVirtualDirectory::LoadSizeAndStart() {
  if (!IsRoot()) {
    TdwVirtualFile::LoadSizeAndStart();
    return;
  }
  const std::int32_t size = FCompoundFile.Master().ReadInt(kHdrRootDirSize);
  // The root size cannot exceed the bytes of all tiles of the container.
  if (size < 0 || std::int64_t(size) > std::int64_t(FCompoundFile.TileCount()) * kTileSize)
    ThrowCorrupt(FCompoundFile.FileName(), "the root directory size is out of range");
  FSize = size;
  FStartPageNo = kRootTile;
  // FEntryStart and FEntrySize record the header value, so that IsDirty and UpdateEntry can see
  // later size changes.
  FEntryStart = kRootTile;
  FEntrySize = FSize;
  FChainLoaded = false;
  FChain.clear();
}

void TdwVirtualDirectory::LoadChain() {
  if (!IsRoot()) {
    TdwVirtualFile::LoadChain();
    return;
  }
  // The root directory always owns tile 1, even when it is empty.
  FChain = FCompoundFile.WalkChain(kRootTile, std::max<std::int64_t>(1, TilesFor(FSize)), true);
  FChainLoaded = true;
}

bool TdwVirtualDirectory::IsDirty() {
  if (!IsRoot()) return TdwVirtualFile::IsDirty();
  // FSize < 0 means not loaded yet. The root can only drift in size, because its start is fixed.
  return FSize >= 0 && FSize != FEntrySize;
}

void TdwVirtualDirectory::UpdateEntry() {
  if (!IsRoot()) {
    TdwVirtualFile::UpdateEntry();
    return;
  }
  if (FSize < 0 || FSize == FEntrySize) return;
  // The size only: the root directory's chain always starts at tile 1.
  FCompoundFile.Master().WriteInt(kHdrRootDirSize, static_cast<std::int32_t>(FSize));
  FEntrySize = FSize;
}

std::int32_t TdwVirtualDirectory::EntryCount() {
  // Integer division ignores a partial trailing entry.
  return static_cast<std::int32_t>(Size() / kDirEntrySize);
}

TdwDirEntry TdwVirtualDirectory::ReadEntry(std::int32_t index) {
  std::uint8_t buf[kDirEntrySize];
  // A negative index is rejected before the multiply. An index at or past EntryCount gives a short
  // read and counts as corruption.
  if (index < 0 || Read(buf, kDirEntrySize, std::int64_t(index) * kDirEntrySize) != kDirEntrySize)
    ThrowCorrupt(FCompoundFile.FileName(), "a directory entry is missing");
  TdwDirEntry e;
  e.Decode(buf);
  return e;
}

void TdwVirtualDirectory::WriteEntry(std::int32_t index, const TdwDirEntry& entry) {
  std::uint8_t buf[kDirEntrySize];
  entry.Encode(buf);
  // An index equal to EntryCount appends, because Write accepts pos == Size() and raises the size.
  // A larger index makes Write throw.
  Write(buf, kDirEntrySize, std::int64_t(index) * kDirEntrySize);
}

std::int32_t TdwVirtualDirectory::FindEntry(const std::string& name) {
  const std::string stored = StoredName(name);
  // A name whose stored form is empty, such as "" or one starting with NUL, matches nothing.
  if (stored.empty()) return -1;
  const std::int32_t n = EntryCount();
  for (std::int32_t i = 0; i < n; ++i) {
    TdwDirEntry e = ReadEntry(i);
    // Both sides are in stored form, so a name longer than kMaxNameLength finds the entry stored
    // under its cut form.
    if (!e.IsFree() && SameName(e.Name, stored)) return i;
  }
  return -1;
}

std::int32_t TdwVirtualDirectory::AddEntry(const TdwDirEntry& entry) {
  const std::int32_t n = EntryCount();
  // n is the default, so with no free entry the write lands at the end and grows the directory.
  std::int32_t index = n;
  for (std::int32_t i = 0; i < n; ++i)
    if (ReadEntry(i).IsFree()) {
      index = i;
      break;
    }
  WriteEntry(index, entry);
  return index;
}

bool TdwVirtualDirectory::IsEmpty() {
  const std::int32_t n = EntryCount();
  for (std::int32_t i = 0; i < n; ++i)
    if (!ReadEntry(i).IsFree()) return false;
  return true;
}

}  // namespace tdb
