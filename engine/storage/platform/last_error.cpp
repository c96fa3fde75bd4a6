// The thread's last error and the translation of errno values into the Windows error
// codes that the engine reports and compares.
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "engine/storage/platform/os_file.h"
#include "engine/storage/platform/posix_util.h"

namespace tdb::platform {

namespace {
thread_local int tLastError = 0;
}  // namespace

int GetLastOSError() { return tLastError; }
void SetLastOSError(int code) { tLastError = code; }

int WindowsErrorFromErrno(int err) {
  switch (err) {
    case 0: return 0;
    case ENOENT: return 2;           // file not found
    case ENOTDIR: return 3;          // path not found
    case EMFILE:
    case ENFILE: return 4;           // too many open files
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return 5;           // access denied
    case EBADF: return 6;            // invalid handle
    case ENOMEM: return 8;           // not enough memory
    case EXDEV: return 17;           // not the same device
    case ENXIO:
    case ENODEV: return 21;          // device not ready
    case EIO: return 31;             // general failure
    case ETXTBSY: return 32;         // sharing violation
    case EAGAIN: return 33;          // lock violation (EWOULDBLOCK is the same value)
    case ENOSYS:
    case EOPNOTSUPP: return 50;      // not supported
    case EEXIST: return 80;          // file exists
    case EINVAL:
    case ESPIPE:
    case EOVERFLOW: return 87;       // invalid parameter
    case ENOSPC:
    case EDQUOT: return 112;         // disk full
    case EILSEQ: return 123;         // invalid name
    case ENOTEMPTY: return 145;      // directory not empty
    case EBUSY: return 170;          // resource in use
    case ENAMETOOLONG: return 206;   // file name too long
    case EFBIG: return 223;          // file too large
    case ELOOP: return 1921;         // name cannot be resolved
    case ENOLCK: return 1000;        // the file system cannot lock
    default: return 31;              // general failure
  }
}

std::string SystemErrorMessage(int code) {
  switch (code) {
    case 0: return "The operation completed successfully.";
    case 2: return "The system cannot find the file specified.";
    case 3: return "The system cannot find the path specified.";
    case 4: return "The system cannot open the file.";
    case 5: return "Access is denied.";
    case 6: return "The handle is invalid.";
    case 8: return "Not enough memory resources are available to process this command.";
    case 13: return "The data is invalid.";
    case 17: return "The system cannot move the file to a different disk drive.";
    case 21: return "The device is not ready.";
    case 29: return "The system cannot write to the specified device.";
    case 30: return "The system cannot read from the specified device.";
    case 31: return "A device attached to the system is not functioning.";
    case 32:
      return "The process cannot access the file because it is being used by another "
             "process.";
    case 33:
      return "The process cannot access the file because another process has locked a "
             "portion of the file.";
    case 38: return "Reached the end of the file.";
    case 50: return "The request is not supported.";
    case 80: return "The file exists.";
    case 87: return "The parameter is incorrect.";
    case 112: return "There is not enough space on the disk.";
    case 123: return "The filename, directory name, or volume label syntax is incorrect.";
    case 131:
      return "An attempt was made to move the file pointer before the beginning of the "
             "file.";
    case 145: return "The directory is not empty.";
    case 158: return "The segment is already unlocked.";
    case 170: return "The requested resource is in use.";
    case 183: return "Cannot create a file when that file already exists.";
    case 206: return "The filename or extension is too long.";
    case 223: return "The file size exceeds the limit allowed and cannot be saved.";
    case 267: return "The directory name is invalid.";
    case 1000: return "No locking support";
    case 1921: return "The name of the file cannot be resolved by the system.";
    default: {
      std::string text = "System error code ";
      text += std::to_string(code);
      text += ".";
      return text;
    }
  }
}

namespace detail {

void SetErrorFromErrno(int err) { SetLastOSError(WindowsErrorFromErrno(err)); }

void SetErrorForPath(int err, const std::string& path) {
  int code = WindowsErrorFromErrno(err);
  if (err == ENOENT) {
    // Which component is missing: the file itself (2) or a directory above it (3)?
    std::string::size_type slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0) {
      std::string parent = path.substr(0, slash);
      struct stat st;
      if (::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) code = 3;
    }
  }
  SetLastOSError(code);
}

bool IsLockConflict(int err) { return err == EAGAIN || err == EACCES; }

}  // namespace detail
}  // namespace tdb::platform
