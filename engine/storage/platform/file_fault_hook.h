#pragma once
// A seam for tests: a process-wide hook that sees every change the platform layer
// makes to files (positional writes, size changes, syncs, renames, deletes) before it
// happens, and may refuse it or let only part of a write through. Tests use it to
// cut writes, fill the disk and simulate a kill or a power cut at a chosen write.
//
// Without a hook (the normal case) the cost is one relaxed atomic load per call.
#include <cstdint>
#include <string>

namespace tdb::platform {

class FileFaultHook {
 public:
  virtual ~FileFaultHook() = default;
  // Before `count` bytes are written at `pos` of the open file `fd`. Returns how many
  // of them reach the file (count: all of them). When fewer, `err` (an errno value)
  // is what the write then fails with.
  virtual std::int64_t BeforeWrite(int fd, std::int64_t pos, std::int64_t count,
                                   const void* data, int& err) = 0;
  // Before the file is set to `size` bytes; false refuses it with `err`.
  virtual bool BeforeTruncate(int fd, std::int64_t size, int& err) = 0;
  // Before the file's writes are made durable; false refuses it with `err`.
  virtual bool BeforeSync(int fd, int& err) = 0;
  // After a successful sync of `fd`.
  virtual void AfterSync(int fd) = 0;
  // Before a rename, replace, link or delete of a path ("rename", "replace", "link",
  // "delete"); false refuses it with `err`.
  virtual bool BeforePathChange(const char* what, const std::string& path, int& err) = 0;
};

// Installs the hook (nullptr removes it). The caller keeps it alive while installed.
void SetFileFaultHook(FileFaultHook* hook);
FileFaultHook* CurrentFileFaultHook();

}  // namespace tdb::platform
