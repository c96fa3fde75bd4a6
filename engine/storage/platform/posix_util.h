#pragma once
// Helpers shared by the platform layer's source files (not part of its interface).
#include <cstdint>
#include <string>

namespace tdb::platform::detail {

// Sets the last error from errno.
void SetErrorFromErrno(int err);
// Sets the last error for a failed call on a path: a missing file whose parent
// directory is missing as well becomes "path not found" (3), as on Windows.
void SetErrorForPath(int err, const std::string& path);

// Open-file-description locks (non-blocking). Return 0 on success, else errno.
int OfdLock(int fd, short type, std::int64_t start, std::int64_t len);
// Whether another open file holds a lock that conflicts with `type` on the range:
// 1 conflict, 0 none, -1 error (errno).
int OfdConflicts(int fd, short type, std::int64_t start, std::int64_t len);

// fsync through the test hook (file_fault_hook.h); with unsupportedIsDone a file
// system that cannot sync this kind of file (EINVAL) counts as done.
bool SyncFd(int fd, bool unsupportedIsDone);

// Whether errno from a lock call means "held by someone else".
bool IsLockConflict(int err);

// Checks before a path is deleted, renamed or truncated: fails with 32 when another
// open file of it (in any process) exists. On success fd is -1 or an open file of the
// path that holds the write lock on the share byte until it is closed, so that nobody
// can open the file in between.
bool ClaimUnusedFile(const std::string& path, int& fd);

}  // namespace tdb::platform::detail
