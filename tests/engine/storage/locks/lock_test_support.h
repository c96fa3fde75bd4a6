#pragma once
// Shared pieces of the lock-file tests: sessions on a temporary directory, a raw view
// of a lock file, and signal files through which the test and its helper processes
// take turns.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/fs/os_file_system.h"
#include "engine/storage/locks/lock_file.h"
#include "engine/storage/locks/lock_file_layout.h"

namespace locktest {

// The table every test uses: <dir>/Tabelle with level 6, so the lock file is
// <dir>/Tabelle.tdbl and the move file <dir>/Tabelle.tdbv.
inline std::string BaseName(const std::string& dir) { return dir + "/Tabelle"; }
inline std::string LockPath(const std::string& dir) { return BaseName(dir) + ".tdbl"; }
inline std::string MovePath(const std::string& dir) { return BaseName(dir) + ".tdbv"; }

// A logged-in session with identifier `id` and the name "Conn<id>".
std::unique_ptr<tdb::TTdbLockFile> LogInSession(tdb::TdwFileSystem& fs, const std::string& dir,
                                                std::int64_t id);

struct LockFileImage {
  std::vector<std::uint8_t> Bytes;
  tdb::TTdbTableLockData Header;
  std::vector<tdb::TTdbSessionLockData> Slots;  // the whole slots in the file
};
LockFileImage ReadLockFile(const std::string& path);
std::vector<std::uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
bool FileExists(const std::string& path);

// True when another open file holds a lock on byte `pos` of the file.
bool ByteLockedByOthers(const std::string& path, std::int64_t pos);

// Signal files: Signal creates <dir>/<name>; Await polls for it (bounded).
void Signal(const std::string& dir, const std::string& name);
bool Await(const std::string& dir, const std::string& name, int timeoutMs = 30000);
// Polls `condition` every 2 ms until true or the time-out passes.
template <typename F>
bool PollUntil(F condition, int timeoutMs = 30000);

}  // namespace locktest

#include <chrono>
#include <thread>

template <typename F>
bool locktest::PollUntil(F condition, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}
