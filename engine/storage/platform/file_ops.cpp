// Files and directories by path.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/storage/platform/file_fault_hook.h"
#include "engine/storage/platform/os_file.h"
#include "engine/storage/platform/posix_util.h"

namespace tdb::platform {

using detail::SetErrorForPath;

namespace {

// Closes a descriptor at scope end; -1 means there is nothing to close, as for directories that
// skip the claim. Keeping a claimed descriptor open until the unlink or rename is done holds the
// claim across that call.
class FdCloser {
 public:
  explicit FdCloser(int fd) : FFd(fd) {}
  ~FdCloser() {
    if (FFd >= 0) ::close(FFd);
  }
  FdCloser(const FdCloser&) = delete;
  FdCloser& operator=(const FdCloser&) = delete;

 private:
  int FFd;
};

// stat follows symbolic links, so a link to a directory counts as one; a failing stat gives false.
bool IsDirectoryPath(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ReadOnly looks only at the owner's write bit, and directories report size 0.
void FillInfo(const struct stat& st, DirEntryInfo& info) {
  info.IsDirectory = S_ISDIR(st.st_mode);
  info.ReadOnly = (st.st_mode & S_IWUSR) == 0;
  info.Size = info.IsDirectory ? 0 : static_cast<std::int64_t>(st.st_size);
  info.MTimeUnix = static_cast<std::int64_t>(st.st_mtime);
}

// Asks the test hook, if any, whether a path may change.
bool HookAllows(const char* what, const std::string& path) {
  FileFaultHook* hook = CurrentFileFaultHook();
  if (hook == nullptr) return true;
  int err = 0;
  if (hook->BeforePathChange(what, path, err)) return true;
  // A hook that refuses without an errno value is reported as EIO, which maps to code 31.
  detail::SetErrorFromErrno(err != 0 ? err : EIO);
  return false;
}

}  // namespace

bool DeleteFile(const std::string& path) {
  // The hook sees the path before any other check, so it can refuse even a missing file.
  if (!HookAllows("delete", path)) return false;
  // A file that another open file still uses is not deleted (sharing violation).
  int fd = -1;
  // Directories skip the claim and go straight to unlink, whose failure is reported through
  // SetErrorForPath.
  if (!IsDirectoryPath(path) && !detail::ClaimUnusedFile(path, fd)) return false;
  FdCloser closer(fd);
  if (::unlink(path.c_str()) != 0) {
    SetErrorForPath(errno, path);
    return false;
  }
  return true;
}

bool RenameFile(const std::string& oldPath, const std::string& newPath) {
  if (!HookAllows("rename", oldPath)) return false;
  struct stat st;
  // lstat rather than stat, so a symbolic link is renamed as itself and is not claimed as its
  // target's file.
  if (::lstat(oldPath.c_str(), &st) != 0) {
    SetErrorForPath(errno, oldPath);
    return false;
  }
  int fd = -1;
  if (!S_ISDIR(st.st_mode) && !detail::ClaimUnusedFile(oldPath, fd)) return false;
  FdCloser closer(fd);
  // An existing target is never replaced.
  if (::renameat2(AT_FDCWD, oldPath.c_str(), AT_FDCWD, newPath.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  int err = errno;
  // EINVAL or ENOSYS means the flag or the call is unsupported; any other failure goes straight to
  // the error mapping below.
  if (err == EINVAL || err == ENOSYS) {
    // File system without RENAME_NOREPLACE: check, then rename.
    if (::lstat(newPath.c_str(), &st) == 0) {
      SetLastOSError(183);
      return false;
    }
    if (::rename(oldPath.c_str(), newPath.c_str()) == 0) return true;
    err = errno;
  }
  // Either the no-replace rename or the plain one can report an occupied target; both map to 183
  // rather than the generic code 80.
  if (err == EEXIST || err == ENOTEMPTY) {
    SetLastOSError(183);
    return false;
  }
  SetErrorForPath(err, newPath);
  return false;
}

bool ReplaceFile(const std::string& source, const std::string& target) {
  // The hook is asked about the target, the path whose contents change.
  if (!HookAllows("replace", target)) return false;
  int srcFd = -1, dstFd = -1;
  // Both source and target are claimed and held until the rename is done, and a failed claim stops
  // before any change; rename then replaces the target in one step.
  if (!detail::ClaimUnusedFile(source, srcFd)) return false;
  FdCloser srcCloser(srcFd);
  if (!detail::ClaimUnusedFile(target, dstFd)) return false;
  FdCloser dstCloser(dstFd);
  if (::rename(source.c_str(), target.c_str()) != 0) {
    SetErrorForPath(errno, target);
    return false;
  }
  return true;
}

bool LinkFile(const std::string& existing, const std::string& newPath) {
  if (!HookAllows("link", newPath)) return false;
  // A hard link, so both names refer to the same file; an existing new name gives 183.
  if (::link(existing.c_str(), newPath.c_str()) != 0) {
    const int err = errno;
    if (err == EEXIST) SetLastOSError(183);
    else SetErrorForPath(err, newPath);
    return false;
  }
  return true;
}

bool SyncDirectory(const std::string& dirPath) {
  // An empty path means the current directory.
  const std::string dir = dirPath.empty() ? std::string(".") : dirPath;
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) SetLastOSError(3);  // a directory that is not there
    else SetErrorForPath(errno, dir);
    return false;
  }
  FdCloser closer(fd);
  // Some file systems cannot sync a directory (EINVAL); their renames are durable
  // by other means.
  return detail::SyncFd(fd, true);
}

bool CreateDirectory(const std::string& path) {
  // Mode 0777 is reduced by the process umask, and EEXIST gives 183 whether the existing entry is
  // a directory or a file.
  if (::mkdir(path.c_str(), 0777) != 0) {
    int err = errno;
    if (err == EEXIST) {
      SetLastOSError(183);
    } else if (err == ENOENT) {
      SetLastOSError(3);  // the parent is missing
    } else {
      SetErrorForPath(err, path);
    }
    return false;
  }
  return true;
}

bool RemoveDirectory(const std::string& path) {
  if (::rmdir(path.c_str()) != 0) {
    int err = errno;
    if (err == ENOTEMPTY || err == EEXIST) {
      // A directory that still has entries gives 145, whether the system reports ENOTEMPTY or
      // EEXIST.
      SetLastOSError(145);
    } else if (err == ENOTDIR && !path.empty() && path.back() != '/' &&
               ::access(path.c_str(), F_OK) == 0) {
      // ENOTDIR is taken to mean the path names a file only when it exists and has no trailing
      // slash; otherwise the generic mapping reports path not found.
      SetLastOSError(267);  // names a file, not a directory
    } else {
      SetErrorForPath(err, path);
    }
    return false;
  }
  return true;
}

bool FileExists(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    SetErrorForPath(errno, path);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    // A directory is not a file here, so it is reported as code 2, file not found.
    SetLastOSError(2);
    return false;
  }
  return true;
}

bool DirectoryExists(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    SetErrorForPath(errno, path);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    // A file at the path is reported as code 3, path not found.
    SetLastOSError(3);
    return false;
  }
  return true;
}

std::string ExecutableDirectory() {
  std::string buf(PATH_MAX, '\0');
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
  // readlink writes no terminator, so its count sets the length; on failure the current directory
  // is used instead.
  if (n <= 0) return CurrentDirectory();
  buf.resize(static_cast<std::size_t>(n));
  std::string::size_type slash = buf.find_last_of('/');
  // The result keeps its trailing slash: /opt/app/bin/server gives /opt/app/bin/.
  return slash == std::string::npos ? CurrentDirectory() : buf.substr(0, slash + 1);
}

std::string CurrentDirectory() {
  std::string buf(PATH_MAX, '\0');
  // getcwd terminates its text, so the length trims the buffer; every result ends in '/', and a
  // failure falls back to the relative ./.
  if (::getcwd(buf.data(), buf.size()) == nullptr) return "./";
  buf.resize(std::char_traits<char>::length(buf.c_str()));
  if (buf.empty() || buf.back() != '/') buf.push_back('/');
  return buf;
}

bool ListDirectory(const std::string& dirPath, std::vector<DirEntryInfo>& entries) {
  // The list is cleared first, so a failure leaves it empty.
  entries.clear();
  const std::string dir = dirPath.empty() ? std::string(".") : dirPath;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) {
    int err = errno;
    // A missing directory and a path running through a file are both reported as ENOTDIR, that is
    // code 3, path not found.
    SetErrorForPath(err == ENOENT || err == ENOTDIR ? ENOTDIR : err, dir);
    return false;
  }
  std::string prefix = dir;
  // prefix ends in '/' so names can be appended to it directly.
  if (prefix.back() != '/') prefix.push_back('/');
  errno = 0;
  while (struct dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    // The entries for the directory itself and its parent are never listed.
    if (name == "." || name == "..") continue;
    DirEntryInfo info;
    info.Name = name;
    struct stat st;
    // Entries that vanish meanwhile, or dangling links, are skipped.
    if (::stat((prefix + name).c_str(), &st) != 0) continue;
    FillInfo(st, info);
    entries.push_back(std::move(info));
  }
  ::closedir(d);
  return true;
}

bool StatPath(const std::string& path, DirEntryInfo& info) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    SetErrorForPath(errno, path);
    return false;
  }
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  std::string::size_type slash = trimmed.find_last_of('/');
  info.Name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
  FillInfo(st, info);
  return true;
}

}  // namespace tdb::platform
