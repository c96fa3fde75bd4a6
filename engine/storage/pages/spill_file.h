#pragma once
// The page manager's spill file: where changed buffers go when the cache is full, so
// that a session's unflushed changes do not have to stay in memory.
//
// A changed buffer cannot be written to its own file before its session flushes: an
// Undo must still find the file as last flushed. So an evicted changed buffer is
// written here instead (one slot of the buffer's size), and read back from here when
// its page is needed again, when the storage is flushed, or dropped on Undo.
//
// The file is a temporary file of the operating system, made on first use in the
// system's temporary directory and deleted when the manager ends. Slots are reused;
// the file never shrinks while the manager lives. It is private to the process and
// takes no lock of any file system, so the manager may use it under its own lock.
// Failures raise ETdbPMStorageIOError.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/storage/platform/os_file.h"

namespace tdb {

class TTdbSpillFile {
 public:
  TTdbSpillFile() = default;
  ~TTdbSpillFile();
  TTdbSpillFile(const TTdbSpillFile&) = delete;
  TTdbSpillFile& operator=(const TTdbSpillFile&) = delete;

  // A free slot of `size` bytes, written with data. Returns its offset.
  std::int64_t Store(const std::uint8_t* data, int size);
  void Load(std::int64_t offset, std::uint8_t* data, int size);
  // Gives a slot back.
  void Release(std::int64_t offset, int size);
  // Bytes held in slots now.
  std::int64_t UsedBytes() const { return FUsed; }

 private:
  void EnsureOpen();

  platform::OsFile FFile;
  std::string FPath;
  std::int64_t FEnd = 0;
  std::int64_t FUsed = 0;
  std::map<int, std::vector<std::int64_t>> FFree;  // free slots by size
};

}  // namespace tdb
