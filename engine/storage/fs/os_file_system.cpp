/*
 * Implements the file system over the operating system's directories. Open files live in a
 * mutex-guarded table of shared pointers whose index is the handle; freed slots are reused, and
 * each call takes its own reference, so a close from another thread cannot destroy a file
 * mid-read. Relative paths resolve against the base directory. Directory searches collect and
 * filter all matching entries in FindFirstFile, sort them by name and hand them out one by one
 * from state held in the search record.
 */
#include "engine/storage/fs/os_file_system.h"

#include <algorithm>

#include "engine/storage/errors/exceptions.h"
#include "engine/storage/fs/file_mask.h"
#include "engine/storage/platform/clock.h"
#include "engine/storage/platform/os_file.h"

namespace tdb {

namespace {

// Attribute bits a search drops unless the caller's attribute mask includes them.
constexpr std::int32_t faHidden = 0x02;
constexpr std::int32_t faSysFile = 0x04;
constexpr std::int32_t faVolumeID = 0x08;
constexpr int kNoMoreFiles = 18;
constexpr int kNegativeSeek = 131;

// The entries of one directory search, found when the search began.
struct OsFindState : TdwFindState {
  std::vector<platform::DirEntryInfo> Entries;
  std::size_t Next = 0;
};

std::int32_t AttrOf(const platform::DirEntryInfo& e) {
  // Only the directory and read-only bits are derived; hidden, system and volume bits never
  // appear, so excluding them filters nothing here.
  return (e.IsDirectory ? faDirectory : 0) | (e.ReadOnly ? faReadOnly : 0);
}

void Fill(TdwFindFileRec& rec, const platform::DirEntryInfo& e) {
  rec.Name = e.Name;
  rec.Size = e.Size;
  rec.Attr = AttrOf(e);
  rec.Time = platform::DosDateTimeFromUnix(e.MTimeUnix);
}

// Removes "." and empty components and resolves ".." without touching the disk.
std::string NormalizePath(const std::string& path) {
  // Example: "/a/./b/../c/" gives "/a/c/"; relative "../x" keeps its "..", while an absolute path
  // drops it at the root, "/../x" giving "/x".
  const bool absolute = !path.empty() && path.front() == '/';
  const bool trailing = path.size() > 1 && path.back() == '/';
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  // <= so the text after the last slash (possibly empty) is handled as a final part.
  while (start <= path.size()) {
    std::string::size_type end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    if (part == "..") {
      // Pops only a real component; leading ".." parts of a relative path stay and stack, e.g.
      // "../../x".
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!absolute) {
        parts.push_back(part);
      }
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '/';
    out += parts[i];
  }
  if (trailing && !parts.empty()) out += '/';
  return out;
}

}  // namespace

TdwOSFileSystem::~TdwOSFileSystem() = default;

void TdwOSFileSystem::SetBaseDirectory(const std::string& dir) {
  FBaseDirectory = dir;
  if (!FBaseDirectory.empty() && FBaseDirectory.back() != '/') FBaseDirectory += '/';
}

std::string TdwOSFileSystem::FullPath(const std::string& path) const {
  // Absolute paths and an unset base pass through unchanged; e.g. base "/db/" and "t.dat" give
  // "/db/t.dat".
  if (FBaseDirectory.empty() || (!path.empty() && path.front() == '/')) return path;
  return FBaseDirectory + path;
}

void TdwOSFileSystem::SetLastError(int code) { platform::SetLastOSError(code); }
int TdwOSFileSystem::GetLastError() { return platform::GetLastOSError(); }

int TdwOSFileSystem::AddFile(platform::OsFile&& file) {
  auto shared = std::make_shared<platform::OsFile>(std::move(file));
  std::lock_guard<std::mutex> lock(FFilesLock);
  // Reuses the lowest freed slot, so handles stay small; e.g. after closing handle 1 of 0..2, the
  // next open gets 1.
  auto slot = std::find(FFiles.begin(), FFiles.end(), nullptr);
  if (slot != FFiles.end()) {
    *slot = std::move(shared);
    return static_cast<int>(slot - FFiles.begin());
  }
  FFiles.push_back(std::move(shared));
  return static_cast<int>(FFiles.size() - 1);
}

std::shared_ptr<platform::OsFile> TdwOSFileSystem::FileOf(int handle) const {
  {
    std::lock_guard<std::mutex> lock(FFilesLock);
    // A closed slot holds null and counts as invalid, as does an index outside the table.
    if (handle >= 0 && static_cast<std::size_t>(handle) < FFiles.size() && FFiles[handle])
      return FFiles[handle];
  }
  platform::SetLastOSError(oserr::kInvalidHandle);
  return nullptr;
}

int TdwOSFileSystem::OpenFileCount() const {
  std::lock_guard<std::mutex> lock(FFilesLock);
  return static_cast<int>(std::count_if(FFiles.begin(), FFiles.end(), [](const auto& f) { return f != nullptr; }));
}

int TdwOSFileSystem::CreateFile(const std::string& filePath) {
  platform::OsFile file = platform::OsFile::Create(FullPath(filePath));
  if (!file.IsOpen()) return -1;
  return AddFile(std::move(file));
}

int TdwOSFileSystem::OpenFile(const std::string& filePath, std::uint32_t mode) {
  // A physically exclusive file system opens every file without sharing.
  if (FPhysicallyExclusive) mode = (mode & 0xAF) | fmShareExclusive;
  platform::OsFile file = platform::OsFile::Open(FullPath(filePath), mode);
  if (!file.IsOpen()) return -1;
  return AddFile(std::move(file));
}

std::int64_t TdwOSFileSystem::FileRead(int handle, void* data, std::int64_t count,
                                       std::int64_t pos) {
  auto file = FileOf(handle);
  if (!file) return -1;
  // A negative position sets the error but returns 0, so callers see an empty read rather than -1.
  if (pos < 0) {  // the position cannot be reached
    platform::SetLastOSError(kNegativeSeek);
    return 0;
  }
  return file->ReadAt(data, count, pos);
}

std::int64_t TdwOSFileSystem::FileWrite(int handle, const void* data, std::int64_t count,
                                        std::int64_t pos) {
  auto file = FileOf(handle);
  if (!file) return -1;
  if (pos < 0) {
    platform::SetLastOSError(kNegativeSeek);
    return 0;
  }
  return file->WriteAt(data, count, pos);
}

std::int64_t TdwOSFileSystem::GetFileSize(int handle) {
  auto file = FileOf(handle);
  return file ? file->Size() : -1;
}

void TdwOSFileSystem::SetFileSize(int handle, std::int64_t size) {
  auto file = FileOf(handle);
  std::int64_t current = file ? file->Size() : -1;
  // A missing handle or an unreadable size both raise EInOutError with the last OS error.
  if (current < 0) throw EInOutError("Cannot set end of of file", GetLastError());
  // Only a smaller size truncates; a size at or above the current one changes nothing.
  if (size < current && !file->Truncate(size))
    throw EInOutError("Cannot set end of of file", GetLastError());
}

bool TdwOSFileSystem::EndOfFile(int handle, std::int64_t pos) {
  std::int64_t size = GetFileSize(handle);
  // An invalid handle counts as end of file.
  return size < 0 || pos >= size;
}

void TdwOSFileSystem::CloseFile(int handle) {
  std::shared_ptr<platform::OsFile> file;
  {
    std::lock_guard<std::mutex> lock(FFilesLock);
    // Swapping empties the slot under the lock, freeing it for AddFile, while the file object
    // lives on in this local reference.
    if (handle >= 0 && static_cast<std::size_t>(handle) < FFiles.size()) file.swap(FFiles[handle]);
  }
  if (!file) platform::SetLastOSError(oserr::kInvalidHandle);
  // The file closes when the last user (another thread's call in progress) lets go.
}

bool TdwOSFileSystem::FlushFile(int handle) {
  auto file = FileOf(handle);
  // False for an invalid handle (error set by FileOf) or a failed sync.
  return file && file->Sync();
}

int TdwOSFileSystem::LockFile(int handle, std::int64_t startPos, std::int64_t endPos,
                              bool /*writeLock*/) {
  auto file = FileOf(handle);
  // writeLock is ignored: the OS lock takes the range alone.
  return file ? file->Lock(startPos, endPos) : -1;
}

int TdwOSFileSystem::UnlockFile(int handle, std::int64_t startPos, std::int64_t endPos,
                                bool /*writeLock*/) {
  auto file = FileOf(handle);
  if (!file) return -1;
  return file->Unlock(startPos, endPos) ? 1 : -1;
}

bool TdwOSFileSystem::CreateDir(const std::string& dirPath) {
  return platform::CreateDirectory(FullPath(dirPath));
}

bool TdwOSFileSystem::RemoveDir(const std::string& dirPath) {
  return platform::RemoveDirectory(FullPath(dirPath));
}

bool TdwOSFileSystem::DeleteFile(const std::string& fileName) {
  return platform::DeleteFile(FullPath(fileName));
}

bool TdwOSFileSystem::RenameFile(const std::string& oldName, const std::string& newName) {
  return platform::RenameFile(FullPath(oldName), FullPath(newName));
}

bool TdwOSFileSystem::FindFirstFile(const std::string& path, std::int32_t attr,
                                    TdwFindFileRec& rec) {
  // Releases any earlier search held by the record before reusing it.
  FindFileClose(rec);
  // Entries with any of these attributes are left out unless asked for.
  rec.ExcludeAttr = ~attr & (faHidden | faSysFile | faVolumeID | faDirectory);
  const std::string full = FullPath(path);
  const std::string::size_type slash = full.find_last_of('/');
  // Splits the expanded path at its last slash into the directory to list and the name pattern;
  // without a slash the directory is empty.
  const std::string dir = slash == std::string::npos ? std::string() : full.substr(0, slash + 1);
  const std::string pattern = slash == std::string::npos ? full : full.substr(slash + 1);

  auto state = std::make_unique<OsFindState>();
  // Without wildcards the path is looked up directly, so a trailing slash (empty pattern) stats
  // the directory itself.
  if (pattern.empty() || !HasWildcards(pattern)) {
    // A single name (or, without one, the directory itself).
    platform::DirEntryInfo info;
    const std::string target = full.empty() ? std::string(".") : full;
    if (!platform::StatPath(target, info)) return false;
    if ((AttrOf(info) & rec.ExcludeAttr) == 0) state->Entries.push_back(std::move(info));
  } else {
    std::vector<platform::DirEntryInfo> entries;
    if (!platform::ListDirectory(dir, entries)) return false;
    for (auto& e : entries)
      if (MatchesFileMask(e.Name, pattern) && (AttrOf(e) & rec.ExcludeAttr) == 0)
        state->Entries.push_back(std::move(e));
    std::sort(state->Entries.begin(), state->Entries.end(),
              [](const auto& a, const auto& b) { return a.Name < b.Name; });
  }
  if (state->Entries.empty()) {
    // Both an empty match and a filtered-out single name report file not found.
    platform::SetLastOSError(oserr::kFileNotFound);
    return false;
  }
  Fill(rec, state->Entries[0]);
  state->Next = 1;
  rec.FindData = std::move(state);
  // A non-negative handle marks the search as open; FindFileClose resets it to -1.
  rec.FindHandle = 0;
  return true;
}

bool TdwOSFileSystem::FindNextFile(TdwFindFileRec& rec) {
  // A record without this implementation's state (never started, or closed) is rejected.
  auto* state = dynamic_cast<OsFindState*>(rec.FindData.get());
  if (state == nullptr) {
    platform::SetLastOSError(oserr::kInvalidHandle);
    return false;
  }
  if (state->Next >= state->Entries.size()) {
    platform::SetLastOSError(kNoMoreFiles);
    return false;
  }
  Fill(rec, state->Entries[state->Next++]);
  return true;
}

void TdwOSFileSystem::FindFileClose(TdwFindFileRec& rec) {
  rec.FindData.reset();
  rec.FindHandle = -1;
}

std::string TdwOSFileSystem::ExpandFileName(const std::string& fileName) {
  std::string full = FullPath(fileName);
  // A relative result (no base set) is made absolute from the current directory, then "." and ".."
  // are resolved textually.
  if (full.empty() || full.front() != '/') full = platform::CurrentDirectory() + full;
  return NormalizePath(full);
}

}  // namespace tdb
