// The virtual-file objects of an open container: path lookup and their life time.
#include "engine/storage/container/compound_file_impl.h"
#include "engine/storage/container/container_errors.h"
#include "engine/storage/container/container_path.h"
#include "engine/storage/container/master_file.h"
#include "engine/storage/container/virtual_directory.h"
#include "engine/storage/errors/exceptions.h"

namespace tdb {

TdwVirtualDirectory* TdwCompoundFileImpl::ResolveDirectory(const std::string& dirPath) {
  // Descends from the root one component at a time, keeping exactly one pin. The child is pinned
  // before its parent is unpinned, so the parent stays in memory while the child is made, and the
  // caller receives the result pinned.
  std::vector<std::string> parts;
  if (!DirectoryComponents(dirPath, parts))
    throw EInOutError(FormatMessage(container_msg::kInvalidDirName, {Arg(dirPath)}));
  TdwVirtualDirectory* dir = FRootDir;
  Pin(dir);
  for (const std::string& part : parts) {
    std::int32_t index;
    try {
      index = dir->FindEntry(part);
      // A component that names a file rather than a directory counts as not found.
      if (index >= 0 && !dir->ReadEntry(index).IsDirectory()) index = -1;
    } catch (...) {
      Unpin(dir);
      throw;
    }
    if (index < 0) {
      Unpin(dir);
      return nullptr;
    }
    TdwVirtualFile* child;
    try {
      child = UseEntry(dir, index);
    } catch (...) {
      Unpin(dir);
      throw;
    }
    Unpin(dir);
    // An object made while the entry was a file (another process may have replaced
    // it since) is no directory to descend into.
    if (!child->IsDirectory()) {
      Unpin(child);
      return nullptr;
    }
    dir = static_cast<TdwVirtualDirectory*>(child);
  }
  return dir;
}

TdwVirtualFile* TdwCompoundFileImpl::UseEntry(TdwVirtualDirectory* dir, std::int32_t index) {
  // Slots 0 and 1 hold the master file and the root directory, set up by Open, so the search for
  // an existing object for this entry starts after them.
  for (std::size_t i = 2; i < FVirtualFiles.size(); ++i) {
    TdwVirtualFile* f = FVirtualFiles[i].get();
    if (f != nullptr && f->Directory() == dir && f->DirIndex() == index) {
      Pin(f);
      return f;
    }
  }
  const TdwDirEntry e = dir->ReadEntry(index);
  std::unique_ptr<TdwVirtualFile> obj;
  if (e.IsDirectory()) obj = std::make_unique<TdwVirtualDirectory>(*this, dir, index);
  else obj = std::make_unique<TdwVirtualFile>(*this, dir, index);
  obj->Size();  // reads and checks size and first tile
  TdwVirtualFile* f = obj.get();
  std::size_t pos = 2;
  while (pos < FVirtualFiles.size() && FVirtualFiles[pos]) ++pos;
  if (pos == FVirtualFiles.size()) FVirtualFiles.push_back(std::move(obj));
  else FVirtualFiles[pos] = std::move(obj);
  ++dir->FHolders;  // the directory stays in memory while the file object lives
  Pin(f);
  return f;
}

void TdwCompoundFileImpl::Pin(TdwVirtualFile* file) { ++file->FHolders; }

void TdwCompoundFileImpl::Unpin(TdwVirtualFile* file) {
  --file->FHolders;
  FreeIfUnused(file);
}

void TdwCompoundFileImpl::FreeIfUnused(TdwVirtualFile* file) {
  // An object is freed only when no client references it, nothing pins it and it has no unwritten
  // changes. Its parent then loses a holder and is tested the same way, so idle directories are
  // freed upward; the master file and root are never freed.
  while (file != nullptr && file != FMasterFile && file != FRootDir && file->FRefCount <= 0 &&
         file->FHolders <= 0 && !file->IsDirty()) {
    TdwVirtualDirectory* parent = file->Directory();
    for (auto& slot : FVirtualFiles)
      if (slot.get() == file) slot.reset();
    if (parent == nullptr) return;
    --parent->FHolders;
    file = parent;
  }
}

void TdwCompoundFileImpl::Forget(TdwVirtualFile* file) {
  // The object is dropped whatever its counts or dirty state; only its parent is then freed if
  // unused.
  TdwVirtualDirectory* parent = file->Directory();
  for (auto& slot : FVirtualFiles)
    if (slot.get() == file) slot.reset();
  if (parent != nullptr) {
    --parent->FHolders;
    FreeIfUnused(parent);
  }
}

bool TdwCompoundFileImpl::HasOpenFiles() const {
  for (std::size_t i = 2; i < FVirtualFiles.size(); ++i)
    if (FVirtualFiles[i] && FVirtualFiles[i]->FRefCount > 0) return true;
  return false;
}

void TdwCompoundFileImpl::SweepUnused() {
  // Runs from the end of the list down and skips slots 0 and 1.
  for (std::size_t i = FVirtualFiles.size(); i-- > 2;)
    if (FVirtualFiles[i]) FreeIfUnused(FVirtualFiles[i].get());
}

}  // namespace tdb
