// Maintenance of a container: creating one, recognising one, compressing and
// exporting.
#include <algorithm>
#include <vector>

#include "engine/storage/container/compound_file_impl.h"
#include "engine/storage/container/compound_file_intf.h"
#include "engine/storage/container/compound_file_logical_lock.h"
#include "engine/storage/container/container_errors.h"
#include "engine/storage/container/container_format.h"
#include "engine/storage/container/container_path.h"
#include "engine/storage/container/virtual_directory.h"
#include "engine/storage/errors/exceptions.h"
#include "engine/storage/platform/os_file.h"

namespace tdb {

namespace {
// The name with ".tmp" or ".bak" put before its extension: "a.tdbd" -> "a.tmp.tdbd".
std::string WithInfix(const std::string& fileName, const std::string& infix) {
  const auto slash = fileName.find_last_of('/');
  const auto dot = fileName.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return fileName + infix;
  return fileName.substr(0, dot) + infix + fileName.substr(dot);
}

// The operating-system directory that holds a file ("" for the current one).
std::string OsDirectoryOf(const std::string& fileName) {
  const auto slash = fileName.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : fileName.substr(0, slash);
}

std::string OsDirWithSlash(const std::string& dir) {
  if (dir.empty() || dir.back() == '/') return dir;
  return dir + "/";
}
}  // namespace

bool TdwCompoundFileIntf::IsCompoundFile(const std::string& fileName) {
  platform::OsFile f = platform::OsFile::Open(fileName, fmOpenRead | fmShareDenyNone);
  if (!f.IsOpen()) return true;  // a database that does not exist yet
  std::uint8_t b[4];
  if (f.ReadAt(b, 4, 0) != 4) return false;
  return static_cast<std::uint32_t>(GetLE32(b)) == kCompoundMagic;
}

void TdwCompoundFileIntf::NewFile() {
  platform::OsFile f = platform::OsFile::Create(FFileName);
  if (!f.IsOpen()) ThrowInOut(container_msg::kExportCannotCreate, FFileName);
  const std::vector<std::uint8_t> image = NewContainerImage();
  if (f.WriteAt(image.data(), std::int64_t(image.size()), 0) != std::int64_t(image.size()) ||
      !f.Sync())
    throw EInOutError(FormatMessage("Cannot write file %s.", {Arg(FFileName)}),
                      platform::GetLastOSError());
  f.Close();
  platform::SyncDirectory(OsDirectoryOf(FFileName));
}

void TdwCompoundFileIntf::Compress() {
  CheckWritable();
  if (HasOpenFiles()) ThrowCompound(container_msg::kCompressOpenFiles);
  const std::string tmpName = WithInfix(FFileName, ".tmp");
  const std::string bakName = WithInfix(FFileName, ".bak");
  const std::string osDir = OsDirectoryOf(FFileName);
  TdwCompoundFileIntf copy(tmpName);
  try {
    copy.NewFile();
    copy.SetPageSize(FPageSize);
    copy.SetPhysicallyExclusive(true);
    copy.SetSharedAccess(false);
    copy.Open();
    copy.CopyFrom(*this, GetBaseDirectory(), copy.GetBaseDirectory());
    copy.Close();  // commits: the copy is durable before any name changes
    if (platform::FileExists(bakName) && !platform::DeleteFile(bakName))
      throw EdwCompoundFileError(FormatMessage(container_msg::kCannotRename, {Arg(bakName)}));
    Close();
    // The old container keeps its name until the new one takes it in one step, so
    // that a crash at any point leaves a whole container under the name: first the
    // backup name as a second name of the old file, then the replacement.
    if (!platform::LinkFile(FFileName, bakName))
      throw EdwCompoundFileError(FormatMessage(container_msg::kCannotRename, {Arg(bakName)}));
    if (!platform::ReplaceFile(tmpName, FFileName))
      throw EdwCompoundFileError(FormatMessage(container_msg::kCannotRename, {Arg(FFileName)}));
    if (!platform::SyncDirectory(osDir)) ThrowNotDurable(osDir);
    Open();
  } catch (const Exception&) {
    if (copy.IsOpen()) {
      try {
        copy.Close();
      } catch (const Exception&) {
        // The copy is deleted below; the first failure is the one reported.
      }
    }
    platform::DeleteFile(tmpName);
    // The old container is open again, whatever failed.
    if (!IsOpen() && platform::FileExists(FFileName)) Open();
    throw;
  }
}

void TdwCompoundFileIntf::ExportFile(const std::string& filePath, const std::string& target) {
  CheckOpen();
  LogicalLock lock(*this, false);
  if (!lock.Held()) throw EInOutError(container_msg::kExportSharing, oserr::kSharingViolation);
  TdwCompoundFileImpl& impl = *FCompoundFileImpl;
  const TdwSplitPath sp = SplitContainerPath(filePath);
  TdwVirtualDirectory* dir = impl.ResolveDirectory(sp.Dir);
  if (dir == nullptr) ThrowInOut(container_msg::kExportNotFound, filePath);
  TdwVirtualFile* file = nullptr;
  try {
    const std::int32_t index = dir->FindEntry(sp.Name);
    if (index < 0 || dir->ReadEntry(index).IsDirectory())
      ThrowInOut(container_msg::kExportNotFound, filePath);
    file = impl.UseEntry(dir, index);
    platform::OsFile out = platform::OsFile::Create(target);
    if (!out.IsOpen()) ThrowInOut(container_msg::kExportCannotCreate, target);
    std::vector<std::uint8_t> tile(kTileSize);
    const std::int64_t size = file->Size();
    for (std::int64_t pos = 0; pos < size; pos += kTileSize) {
      const std::int64_t n = file->Read(tile.data(), kTileSize, pos);
      if (out.WriteAt(tile.data(), n, pos) != n)
        throw EInOutError(FormatMessage("Cannot write file %s.", {Arg(target)}),
                          platform::GetLastOSError());
    }
  } catch (...) {
    if (file) impl.Unpin(file);
    impl.Unpin(dir);
    throw;
  }
  impl.Unpin(file);
  impl.Unpin(dir);
}

void TdwCompoundFileIntf::ExportFiles(const std::string& mask, const std::string& dirName,
                                      bool recurse) {
  CheckOpen();
  LogicalLock lock(*this, false);
  if (!lock.Held()) throw EInOutError(container_msg::kExportSharing, oserr::kSharingViolation);
  const TdwSplitPath sp = SplitContainerPath(mask);
  std::vector<std::int32_t> seen;
  ExportTree(sp.Dir, sp.Name, OsDirWithSlash(dirName), recurse, seen);
}

void TdwCompoundFileIntf::ExportTree(const std::string& dirPath, const std::string& pattern,
                                     const std::string& target, bool recurse,
                                     std::vector<std::int32_t>& seen) {
  TdwCompoundFileImpl& impl = *FCompoundFileImpl;
  // Names of the entries first, so that no directory object is held while exporting.
  std::vector<TdwDirEntry> entries;
  {
    TdwVirtualDirectory* dir = impl.ResolveDirectory(dirPath);
    if (dir == nullptr) ThrowInOut(container_msg::kExportDirNotFound, dirPath);
    try {
      // A damaged container may link a directory into itself; each directory chain
      // is walked once.
      const std::int32_t start = dir->StartPageNo();
      if (start >= 0) {
        if (std::find(seen.begin(), seen.end(), start) != seen.end()) {
          impl.Unpin(dir);
          return;
        }
        seen.push_back(start);
      }
      const std::int32_t n = dir->EntryCount();
      for (std::int32_t i = 0; i < n; ++i) entries.push_back(dir->ReadEntry(i));
    } catch (...) {
      impl.Unpin(dir);
      throw;
    }
    impl.Unpin(dir);
  }
  for (const TdwDirEntry& e : entries) {
    if (e.IsFree()) continue;
    // Names come from the container: one that would leave the target directory
    // (a slash, "." or "..") is refused rather than followed.
    if (e.Name.find('/') != std::string::npos || e.Name == "." || e.Name == "..")
      ThrowInOut(container_msg::kExportCannotCreate, target + e.Name);
    const std::string path = JoinContainerPath(dirPath, e.Name);
    if (e.IsDirectory()) {
      if (!recurse) continue;
      const std::string sub = target + e.Name;
      if (!platform::CreateDirectory(sub) && !platform::DirectoryExists(sub))
        ThrowInOut(container_msg::kExportCannotCreate, sub);
      ExportTree(path, pattern, sub + "/", true, seen);
    } else if (MatchesPattern(pattern, e.Name)) {
      ExportFile(path, target + e.Name);
    }
  }
}

}  // namespace tdb
