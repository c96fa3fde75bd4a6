/*
 * Keeps files in memory as a map from name to byte vector, and each open handle as an index into a
 * vector of records holding the file name and its writable and exclusive flags. Create and open
 * append a record and return its index. Closing nulls the slot without shrinking the vector, so a
 * handle number is never given out twice and a closed one fails in Rec. Reads, writes and size
 * calls resolve the handle through Rec, then work on the bytes stored under the record's name. The
 * failure flags and call counters are checked and bumped on each call.
 */
#include "tests/engine/storage/pages/memory_file_system.h"

#include <algorithm>
#include <cstring>

namespace tdb::test {

int TMemoryFileSystem::OpenHandles() const {
  // Closed slots are null, so counting the non-null ones gives the open handles.
  return static_cast<int>(std::count_if(FOpen.begin(), FOpen.end(),
                                        [](const auto& r) { return r != nullptr; }));
}

TMemoryFileSystem::OpenFileRec* TMemoryFileSystem::Rec(int handle) {
  // Negative, out-of-range and closed handles all set kInvalidHandle; callers then return -1 or do
  // nothing.
  if (handle < 0 || handle >= static_cast<int>(FOpen.size()) || !FOpen[handle]) {
    FLastError = oserr::kInvalidHandle;
    return nullptr;
  }
  return FOpen[handle].get();
}

int TMemoryFileSystem::CreateFile(const std::string& filePath) {
  if (FailOpens) {
    FLastError = oserr::kAccessDenied;
    return -1;
  }
  // Clearing truncates an existing file to empty or creates it; the new handle is writable and not
  // exclusive.
  FFiles[filePath].clear();
  FOpen.push_back(std::make_unique<OpenFileRec>(OpenFileRec{filePath, true, false}));
  return static_cast<int>(FOpen.size()) - 1;
}

int TMemoryFileSystem::OpenFile(const std::string& filePath, std::uint32_t mode) {
  if (FailOpens) {
    FLastError = oserr::kAccessDenied;
    return -1;
  }
  if (!Exists(filePath)) {
    FLastError = oserr::kFileNotFound;
    return -1;
  }
  // The high nibble of mode is the share mode and the low nibble the access; mode 0x42 gives share
  // 0x40 and access 0x02.
  bool exclusive = (mode & 0xF0) == fmShareExclusive;
  // An open fails if the file already has an exclusive open, or if this open asks for exclusivity
  // while any open exists.
  for (const auto& r : FOpen) {
    if (r && r->Name == filePath && (r->Exclusive || exclusive)) {
      FLastError = oserr::kSharingViolation;
      return -1;
    }
  }
  FOpen.push_back(std::make_unique<OpenFileRec>(
      OpenFileRec{filePath, (mode & 0x0F) != fmOpenRead, exclusive}));
  return static_cast<int>(FOpen.size()) - 1;
}

std::int64_t TMemoryFileSystem::FileRead(int handle, void* data, std::int64_t count,
                                         std::int64_t pos) {
  ++ReadCalls;
  OpenFileRec* r = Rec(handle);
  if (r == nullptr) return -1;
  if (FailReads) {
    FLastError = oserr::kReadFault;
    return -1;
  }
  const std::vector<std::uint8_t>& bytes = FFiles[r->Name];
  // Reading at or past the end is not an error and returns 0 bytes.
  if (pos >= static_cast<std::int64_t>(bytes.size())) return 0;
  // A 100-byte file read at pos 96 for 8 bytes yields 4.
  std::int64_t n = std::min<std::int64_t>(count, static_cast<std::int64_t>(bytes.size()) - pos);
  std::memcpy(data, bytes.data() + pos, static_cast<std::size_t>(n));
  return n;
}

std::int64_t TMemoryFileSystem::FileWrite(int handle, const void* data, std::int64_t count,
                                          std::int64_t pos) {
  ++WriteCalls;
  OpenFileRec* r = Rec(handle);
  if (r == nullptr) return -1;
  // The injected failure is checked before the writable flag, so it decides the error code.
  if (FailWrites || !r->Writable) {
    FLastError = FailWrites ? oserr::kWriteFault : oserr::kAccessDenied;
    return -1;
  }
  std::vector<std::uint8_t>& bytes = FFiles[r->Name];
  // Writing past the end grows the file and zero-fills the gap: size 10, pos 20, count 4 resizes
  // to 24 with bytes 10 to 19 zero.
  if (static_cast<std::int64_t>(bytes.size()) < pos + count)
    bytes.resize(static_cast<std::size_t>(pos + count));
  std::memcpy(bytes.data() + pos, data, static_cast<std::size_t>(count));
  return count;
}

std::int64_t TMemoryFileSystem::GetFileSize(int handle) {
  OpenFileRec* r = Rec(handle);
  return r == nullptr ? -1 : static_cast<std::int64_t>(FFiles[r->Name].size());
}

void TMemoryFileSystem::SetFileSize(int handle, std::int64_t size) {
  OpenFileRec* r = Rec(handle);
  if (r == nullptr) return;
  std::vector<std::uint8_t>& bytes = FFiles[r->Name];
  // Only shrinks; a larger size leaves the file unchanged.
  if (size < static_cast<std::int64_t>(bytes.size())) bytes.resize(static_cast<std::size_t>(size));
}

void TMemoryFileSystem::CloseFile(int handle) {
  if (Rec(handle) != nullptr) FOpen[handle].reset();
}

bool TMemoryFileSystem::FindFirstFile(const std::string& path, std::int32_t /*attr*/,
                                      TdwFindFileRec& rec) {
  // Matches the exact name only; attr is ignored.
  if (!Exists(path)) return false;
  rec.Name = path;
  rec.Attr = 0;
  rec.Size = static_cast<std::int64_t>(FFiles[path].size());
  return true;
}

bool TMemoryFileSystem::RenameFile(const std::string& oldName, const std::string& newName) {
  auto it = FFiles.find(oldName);
  // Renaming onto an existing name is refused.
  if (it == FFiles.end() || Exists(newName)) return false;
  FFiles[newName] = std::move(it->second);
  FFiles.erase(oldName);
  return true;
}

}  // namespace tdb::test
