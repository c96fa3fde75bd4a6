// The file-system operations that every implementation shares: existence checks,
// error texts and copying files and trees.
#include "engine/storage/fs/file_system.h"

#include <exception>
#include <vector>

#include "engine/storage/errors/exceptions.h"
#include "engine/storage/platform/os_file.h"

namespace tdb {

namespace {

// Closes a file of a file system when the scope ends (also on exceptions). Closing
// may fail (a container commits then); that failure is raised, unless the scope ends
// through another failure already, which is then the one reported.
class HandleGuard {
 public:
  HandleGuard(TdwFileSystem& fs, int handle)
      : FFs(fs), FHandle(handle), FUncaught(std::uncaught_exceptions()) {}
  ~HandleGuard() noexcept(false) {
    if (!IsValidHandle(FHandle)) return;
    if (std::uncaught_exceptions() == FUncaught) {
      FFs.CloseFile(FHandle);
      return;
    }
    try {
      FFs.CloseFile(FHandle);
    } catch (const Exception&) {
      // A consequence of the failure in flight, which is reported instead.
    }
  }
  HandleGuard(const HandleGuard&) = delete;
  HandleGuard& operator=(const HandleGuard&) = delete;
  int Get() const { return FHandle; }
  bool Valid() const { return IsValidHandle(FHandle); }

 private:
  TdwFileSystem& FFs;
  int FHandle;
  int FUncaught;
};

// Ends a directory search when the scope ends.
class SearchGuard {
 public:
  SearchGuard(TdwFileSystem& fs, TdwFindFileRec& rec) : FFs(fs), FRec(rec) {}
  ~SearchGuard() { FFs.FindFileClose(FRec); }
  SearchGuard(const SearchGuard&) = delete;
  SearchGuard& operator=(const SearchGuard&) = delete;

 private:
  TdwFileSystem& FFs;
  TdwFindFileRec& FRec;
};

// A directory name with the delimiter at its end; the empty name stays empty.
std::string WithDelimiter(const std::string& dir, char delimiter) {
  if (dir.empty() || dir.back() == delimiter) return dir;
  return dir + delimiter;
}

std::string NamePart(const std::string& path, char delimiter) {
  std::string::size_type pos = path.find_last_of(delimiter);
  return pos == std::string::npos ? path : path.substr(pos + 1);
}

constexpr std::int64_t kCopyFileBlock = 4096;
constexpr std::int64_t kCopyFromBlock = 32768;

}  // namespace

std::string TdwFileSystem::GetBaseDirectory() const { return std::string(1, GetDelimiter()); }

bool TdwFileSystem::FileExists(const std::string& fileName) {
  TdwFindFileRec rec;
  if (!FindFirstFile(fileName, 0, rec)) return false;
  SearchGuard guard(*this, rec);
  return (rec.Attr & faDirectory) == 0;
}

bool TdwFileSystem::DirectoryExists(const std::string& dirName) {
  std::string name = dirName;
  // The delimiter alone names the root and keeps it.
  if (name.size() > 1 && name.back() == GetDelimiter()) name.pop_back();
  TdwFindFileRec rec;
  if (!FindFirstFile(name, faDirectory, rec)) return false;
  SearchGuard guard(*this, rec);
  return (rec.Attr & faDirectory) != 0;
}

std::string TdwFileSystem::GetErrorMessage(int errorCode) const {
  if (errorCode == oserr::kNoLockingSupport) return "No locking support";
  if (errorCode >= 1000) return "Unknown reason";
  return platform::SystemErrorMessage(errorCode);
}

bool TdwFileSystem::CopyFile(const std::string& source, const std::string& target) {
  std::string dest = target;
  if (DirectoryExists(target)) dest = WithDelimiter(target, GetDelimiter()) + NamePart(source, GetDelimiter());

  HandleGuard src(*this, OpenFile(source, fmOpenRead | fmShareDenyNone));
  if (!src.Valid()) return false;
  // Copying a file onto itself fails here: the target is open (as the source).
  HandleGuard dst(*this, CreateFile(dest));
  if (!dst.Valid()) return false;

  std::vector<char> block(kCopyFileBlock);
  for (std::int64_t pos = 0;; pos += kCopyFileBlock) {
    const std::int64_t got = FileRead(src.Get(), block.data(), kCopyFileBlock, pos);
    if (got < 0) return false;
    if (FileWrite(dst.Get(), block.data(), got, pos) != got) return false;
    if (got < kCopyFileBlock) return true;  // the last, shorter block is written
  }
}

void TdwFileSystem::CopyFrom(TdwFileSystem& source, const std::string& srcDirName,
                             const std::string& dstDirName) {
  const std::string srcDir = WithDelimiter(srcDirName, source.GetDelimiter());
  const std::string dstDir = WithDelimiter(dstDirName, GetDelimiter());

  TdwFindFileRec rec;
  if (!source.FindFirstFile(srcDir + "*.*", faAnyFile, rec)) return;
  SearchGuard search(source, rec);
  std::vector<char> block(kCopyFromBlock);
  do {
    if (rec.Name.empty() || rec.Name == "." || rec.Name == "..") continue;
    const std::string srcPath = srcDir + rec.Name;
    const std::string dstPath = dstDir + rec.Name;
    if ((rec.Attr & faDirectory) != 0) {
      // A directory that exists already is copied into.
      if (!CreateDir(dstPath) && !DirectoryExists(dstPath))
        throw EInOutError(FormatMessage("Cannot create directory \"%s\".", {Arg(dstPath)}),
                          GetLastError());
      CopyFrom(source, srcPath, dstPath);
      continue;
    }
    HandleGuard src(source, source.OpenFile(srcPath, fmOpenRead | fmShareDenyNone));
    if (!src.Valid())
      throw EInOutError(FormatMessage("Cannot open source file \"%s\".", {Arg(srcPath)}),
                        source.GetLastError());
    HandleGuard dst(*this, CreateFile(dstPath));
    if (!dst.Valid())
      throw EInOutError(FormatMessage("Cannot create file \"%s\".", {Arg(dstPath)}),
                        GetLastError());
    for (std::int64_t pos = 0;; pos += kCopyFromBlock) {
      const std::int64_t got = source.FileRead(src.Get(), block.data(), kCopyFromBlock, pos);
      // A copy that cannot be completed must not pass for a good one.
      if (got < 0)
        throw EInOutError(FormatMessage("Cannot copy file \"%s\".", {Arg(srcPath)}),
                          source.GetLastError());
      if (FileWrite(dst.Get(), block.data(), got, pos) != got)
        throw EInOutError(FormatMessage("Cannot copy file \"%s\".", {Arg(srcPath)}),
                          GetLastError());
      if (got < kCopyFromBlock) break;
    }
  } while (source.FindNextFile(rec));
}

}  // namespace tdb
