// Open files: positional I/O, share-mode emulation and byte-range locks.
//
// Share modes are emulated with open-file-description locks on the byte at
// kShareLockOffset, far beyond any data: every open file holds a read lock there
// (shared) or a write lock (exclusive). An open that cannot get its lock conflicts with
// another open file, in this or another process, and fails with 32. Such locks need an
// open file that may read (read lock) or write (write lock), so the descriptor may be
// opened with more access than asked for; the access asked for is enforced here.
#include "engine/storage/platform/os_file.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/storage/platform/file_fault_hook.h"
#include "engine/storage/platform/posix_util.h"

namespace tdb::platform {

namespace {
std::atomic<FileFaultHook*> gFaultHook{nullptr};
}  // namespace

void SetFileFaultHook(FileFaultHook* hook) { gFaultHook.store(hook, std::memory_order_release); }
FileFaultHook* CurrentFileFaultHook() { return gFaultHook.load(std::memory_order_acquire); }

namespace detail {

int OfdLock(int fd, short type, std::int64_t start, std::int64_t len) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = len;
  fl.l_pid = 0;
  while (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

int OfdConflicts(int fd, short type, std::int64_t start, std::int64_t len) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = len;
  fl.l_pid = 0;
  if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return -1;
  return fl.l_type == F_UNLCK ? 0 : 1;
}

namespace {
// Lock calls that fail because the file system has no locks: opens then go ahead
// without share checks rather than fail.
bool NoLockSupport(int err) {
  return err == ENOLCK || err == EINVAL || err == ENOSYS || err == EOPNOTSUPP;
}
}  // namespace

bool ClaimUnusedFile(const std::string& path, int& fd) {
  fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd >= 0) {
    int err = OfdLock(fd, F_WRLCK, kShareLockOffset, 1);
    if (err == 0 || NoLockSupport(err)) return true;
    ::close(fd);
    fd = -1;
    SetLastOSError(IsLockConflict(err) ? 32 : WindowsErrorFromErrno(err));
    return false;
  }
  // Not writable (or a directory): look for other open files without holding a lock.
  int probe = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (probe < 0) return true;  // the caller's own call reports what is wrong
  int conflict = OfdConflicts(probe, F_WRLCK, kShareLockOffset, 1);
  ::close(probe);
  if (conflict == 1) {
    SetLastOSError(32);
    return false;
  }
  return true;
}

}  // namespace detail

using detail::OfdLock;
using detail::SetErrorForPath;

OsFile::~OsFile() { Close(); }

OsFile::OsFile(OsFile&& other) noexcept
    : FFd(other.FFd), FWritable(other.FWritable), FReadable(other.FReadable) {
  other.FFd = -1;
}

OsFile& OsFile::operator=(OsFile&& other) noexcept {
  if (this != &other) {
    Close();
    FFd = other.FFd;
    FWritable = other.FWritable;
    FReadable = other.FReadable;
    other.FFd = -1;
  }
  return *this;
}

namespace {

// New files get read and write permission for everybody, less the umask.
int OpenFd(const std::string& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Files only: a directory cannot be opened as a file (access denied, as on Windows).
bool RejectDirectory(int fd) {
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    SetLastOSError(5);
    return true;
  }
  return false;
}

// True while `path` still names the file open as `fd`. An open takes its share lock
// only after open(2), so a delete or rename that slips in between would leave the
// opener holding a file that no longer has that name.
bool StillNamesFile(int fd, const std::string& path) {
  struct stat opened, named;
  if (::fstat(fd, &opened) != 0 || ::stat(path.c_str(), &named) != 0) return false;
  return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Opening races with a delete or rename of the same name at most this often in a row
// before the open gives up.
constexpr int kOpenRaceRetries = 5;

}  // namespace

OsFile OsFile::Open(const std::string& path, std::uint32_t mode) {
  for (int attempt = 0;; ++attempt) {
    bool raced = false;
    OsFile file = OpenOnce(path, mode, raced);
    if (!raced) return file;
    if (attempt + 1 >= kOpenRaceRetries) {
      SetLastOSError(2);
      return OsFile();
    }
  }
}

OsFile OsFile::Create(const std::string& path) {
  for (int attempt = 0;; ++attempt) {
    bool raced = false;
    OsFile file = CreateOnce(path, raced);
    if (!raced) return file;
    if (attempt + 1 >= kOpenRaceRetries) {
      SetLastOSError(32);
      return OsFile();
    }
  }
}

OsFile OsFile::OpenOnce(const std::string& path, std::uint32_t mode, bool& raced) {
  OsFile file;
  const std::uint32_t access = mode & 0x0F;
  const std::uint32_t share = mode & 0xF0;
  if (access > 2 || share > 0x40 || (mode & ~0xFFu) != 0) {
    SetLastOSError(87);
    return file;
  }
  const bool wantRead = access != 1;
  const bool wantWrite = access != 0;
  const bool exclusive = share == 0x10 || share == 0x20 || share == 0x30;

  // The share lock needs read access (shared) or write access (exclusive).
  const bool fdRead = wantRead || !exclusive;
  const bool fdWrite = wantWrite || exclusive;
  int flags = fdRead && fdWrite ? O_RDWR : (fdWrite ? O_WRONLY : O_RDONLY);
  int fd = OpenFd(path, flags);
  bool lockable = true;
  if (fd < 0 && (errno == EACCES || errno == EROFS) && (fdRead != wantRead || fdWrite != wantWrite)) {
    // Only the extra access was refused: open as asked and check without holding.
    flags = wantRead && wantWrite ? O_RDWR : (wantWrite ? O_WRONLY : O_RDONLY);
    fd = OpenFd(path, flags);
    lockable = false;
  }
  if (fd < 0) {
    SetErrorForPath(errno, path);
    return file;
  }
  if (RejectDirectory(fd)) {
    ::close(fd);
    return file;
  }

  const short lockType = exclusive ? F_WRLCK : F_RDLCK;
  int err = 0;
  if (lockable) {
    err = OfdLock(fd, lockType, kShareLockOffset, 1);
  } else {
    int conflict = detail::OfdConflicts(fd, lockType, kShareLockOffset, 1);
    if (conflict == 1) err = EAGAIN;
    // An exclusive open that can only read still keeps other exclusive opens out.
    if (conflict == 0 && wantRead) OfdLock(fd, F_RDLCK, kShareLockOffset, 1);
  }
  if (err != 0 && detail::IsLockConflict(err)) {
    ::close(fd);
    SetLastOSError(32);
    return file;
  }
  if (!StillNamesFile(fd, path)) {
    ::close(fd);
    raced = true;
    return file;
  }
  // Any other lock failure: the file system has no locks; open without share checks.
  file.FFd = fd;
  file.FReadable = wantRead;
  file.FWritable = wantWrite;
  SetLastOSError(0);
  return file;
}

OsFile OsFile::CreateOnce(const std::string& path, bool& raced) {
  OsFile file;
  // Not O_TRUNC: the file is cut only once it is known that nobody else has it open.
  int fd = OpenFd(path, O_RDWR | O_CREAT);
  if (fd < 0) {
    SetErrorForPath(errno, path);
    return file;
  }
  if (RejectDirectory(fd)) {
    ::close(fd);
    return file;
  }
  // Others may share the new file, so hold the shared lock; but first make sure that
  // no other open file exists, since the old contents are about to go.
  int err = OfdLock(fd, F_WRLCK, kShareLockOffset, 1);
  if (err != 0 && detail::IsLockConflict(err)) {
    ::close(fd);
    SetLastOSError(32);
    return file;
  }
  if (!StillNamesFile(fd, path)) {
    ::close(fd);
    raced = true;
    return file;
  }
  // An empty file (a new one above all) is left as it is: on some file systems a cut to
  // size 0 makes the next close write the file's new data out at once, and the later
  // removal of a short-lived file (a lock file) then has to free, and discard, its blocks.
  struct stat st;
  const bool empty = ::fstat(fd, &st) == 0 && st.st_size == 0;
  if (!empty && ::ftruncate(fd, 0) != 0) {
    int e = errno;
    ::close(fd);
    detail::SetErrorFromErrno(e);
    return file;
  }
  if (err == 0) OfdLock(fd, F_RDLCK, kShareLockOffset, 1);  // downgrade: atomic
  file.FFd = fd;
  file.FReadable = true;
  file.FWritable = true;
  SetLastOSError(0);
  return file;
}

bool OsFile::CanTransfer(bool accessGranted, std::int64_t count, std::int64_t pos) const {
  int error = 0;
  if (FFd < 0) error = 6;
  else if (!accessGranted) error = 5;
  else if (count < 0) error = 87;
  else if (pos < 0) error = 131;
  if (error != 0) SetLastOSError(error);
  return error == 0;
}

std::int64_t OsFile::ReadAt(void* data, std::int64_t count, std::int64_t pos) {
  if (!CanTransfer(FReadable, count, pos)) return -1;
  auto* p = static_cast<char*>(data);
  std::int64_t done = 0;
  while (done < count) {
    std::size_t chunk = static_cast<std::size_t>(std::min<std::int64_t>(count - done, 1 << 30));
    ssize_t n = ::pread(FFd, p + done, chunk, pos + done);
    if (n < 0) {
      if (errno == EINTR) continue;
      detail::SetErrorFromErrno(errno);
      return done > 0 ? done : -1;
    }
    if (n == 0) break;  // end of file
    done += n;
  }
  SetLastOSError(0);
  return done;
}

std::int64_t OsFile::WriteAt(const void* data, std::int64_t count, std::int64_t pos) {
  if (!CanTransfer(FWritable, count, pos)) return -1;
  const auto* p = static_cast<const char*>(data);
  int hookErr = 0;
  const std::int64_t total = count;
  if (FileFaultHook* hook = CurrentFileFaultHook()) {
    const std::int64_t allowed = hook->BeforeWrite(FFd, pos, count, data, hookErr);
    if (allowed < count) count = allowed < 0 ? 0 : allowed;
  }
  std::int64_t done = 0;
  while (done < count) {
    std::size_t chunk = static_cast<std::size_t>(std::min<std::int64_t>(count - done, 1 << 30));
    ssize_t n = ::pwrite(FFd, p + done, chunk, pos + done);
    if (n < 0) {
      if (errno == EINTR) continue;
      detail::SetErrorFromErrno(errno);
      // A partial write reports what reached the file; the caller sees the shortfall.
      return done > 0 ? done : -1;
    }
    done += n;
  }
  if (done < total) {
    // The hook cut the write.
    detail::SetErrorFromErrno(hookErr != 0 ? hookErr : EIO);
    return done > 0 ? done : -1;
  }
  SetLastOSError(0);
  return done;
}

std::int64_t OsFile::Size() {
  if (FFd < 0) {
    SetLastOSError(6);
    return -1;
  }
  struct stat st;
  if (::fstat(FFd, &st) != 0) {
    detail::SetErrorFromErrno(errno);
    return -1;
  }
  return st.st_size;
}

bool OsFile::Truncate(std::int64_t size) {
  if (FFd < 0) {
    SetLastOSError(6);
    return false;
  }
  if (!FWritable) {
    SetLastOSError(5);
    return false;
  }
  if (size < 0) {
    SetLastOSError(131);
    return false;
  }
  if (FileFaultHook* hook = CurrentFileFaultHook()) {
    int err = 0;
    if (!hook->BeforeTruncate(FFd, size, err)) {
      detail::SetErrorFromErrno(err != 0 ? err : EIO);
      return false;
    }
  }
  while (::ftruncate(FFd, size) != 0) {
    if (errno != EINTR) {
      detail::SetErrorFromErrno(errno);
      return false;
    }
  }
  return true;
}

namespace detail {

bool SyncFd(int fd, bool unsupportedIsDone) {
  FileFaultHook* hook = CurrentFileFaultHook();
  if (hook != nullptr) {
    int err = 0;
    if (!hook->BeforeSync(fd, err)) {
      SetErrorFromErrno(err != 0 ? err : EIO);
      return false;
    }
  }
  if (::fsync(fd) != 0 && !(unsupportedIsDone && errno == EINVAL)) {
    SetErrorFromErrno(errno);
    return false;
  }
  if (hook != nullptr) hook->AfterSync(fd);
  return true;
}

}  // namespace detail

bool OsFile::Sync() {
  if (FFd < 0) {
    SetLastOSError(6);
    return false;
  }
  return detail::SyncFd(FFd, false);
}

namespace {
// A lock range must be well-formed and stay below the share byte.
bool ValidRange(std::int64_t start, std::int64_t end) {
  if (start < 0 || end < start || end > kShareLockOffset) {
    SetLastOSError(87);
    return false;
  }
  return true;
}
}  // namespace

int OsFile::Lock(std::int64_t start, std::int64_t end) {
  if (FFd < 0) {
    SetLastOSError(6);
    return -1;
  }
  if (!ValidRange(start, end)) return -1;
  if (end == start) return 1;  // nothing to lock (a zero length would mean "to the end")
  int err = OfdLock(FFd, FWritable ? F_WRLCK : F_RDLCK, start, end - start);
  if (err == 0) return 1;
  if (detail::IsLockConflict(err)) {
    SetLastOSError(33);
    return 0;
  }
  SetLastOSError(err == EINVAL || err == ENOSYS || err == EOPNOTSUPP ? 1000
                                                                      : WindowsErrorFromErrno(err));
  return -1;
}

bool OsFile::Unlock(std::int64_t start, std::int64_t end) {
  if (FFd < 0) {
    SetLastOSError(6);
    return false;
  }
  if (!ValidRange(start, end)) return false;
  if (end == start) return true;
  int err = OfdLock(FFd, F_UNLCK, start, end - start);
  if (err != 0) {
    detail::SetErrorFromErrno(err);
    return false;
  }
  return true;
}

void OsFile::Close() {
  if (FFd >= 0) {
    ::close(FFd);  // drops every lock of this open file, the share lock included
    FFd = -1;
  }
}

}  // namespace tdb::platform
