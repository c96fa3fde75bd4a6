/*
 * Drives a container with random file operations in an endless loop. Every choice comes from one
 * mt19937 seeded by the caller, so a seed repeats the same sequence of choices. Each step targets
 * one of twelve names, either in the root or in \d. Some steps group five operations between
 * BeginWrite and EndWrite, and some end with a short sleep. The function never returns; the
 * process ends only when it is killed.
 */
#include "tools/container_crash/crash_child.h"

#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "engine/storage/container/compound_file_intf.h"
#include "engine/storage/errors/exceptions.h"

namespace tdbcrash {

int RunChild(const std::string& container, std::uint32_t seed) {
  std::mt19937 rng(seed);
  tdb::TdwCompoundFileIntf cf(container);
  cf.Open();
  // The result is ignored, so a run on a container that already has \d goes on.
  cf.CreateDir("\\d");
  // rng() % n gives 0 to n-1, so pick(3) == 0 is a one-in-three choice.
  auto pick = [&](std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); };
  std::vector<char> data(200000);
  for (std::uint64_t step = 0;; ++step) {
    const std::string name =
        std::string(pick(3) == 0 ? "\\d\\" : "\\") + "f" + std::to_string(pick(12));
    // Some steps run under one explicit write lock, as the table layers do.
    const bool batch = pick(4) == 0;
    if (batch) cf.BeginWrite();
    for (int k = 0; k < (batch ? 5 : 1); ++k) {
      switch (pick(5)) {
        case 0: {  // create (or empty) and write
          const int h = cf.CreateFile(name);
          if (h >= 0) {
            const std::int64_t n = 1 + pick(60000);
            // Only the first n bytes are filled, with a letter that follows step: 'a' at step 0,
            // 'b' at step 1, wrapping after 'z'.
            std::fill(data.begin(), data.begin() + n, char('a' + step % 26));
            cf.FileWrite(h, data.data(), n, 0);
            cf.CloseFile(h);
          }
          break;
        }
        case 1: {  // append or overwrite inside
          const int h = cf.OpenFile(name, tdb::fmOpenReadWrite | tdb::fmShareDenyNone);
          if (h >= 0) {
            const std::int64_t size = cf.GetFileSize(h);
            // The position runs from 0 to size inclusive, so a write may start exactly at the end
            // and append; for size 10, pos is 0 to 10.
            const std::int64_t pos = size == 0 ? 0 : pick(std::uint32_t(size + 1));
            // At most 100000 bytes, which fits the 200000-byte buffer; bytes past the last fill
            // keep whatever an earlier read or fill left.
            const std::int64_t n = 1 + pick(100000);
            cf.FileWrite(h, data.data(), n, pos);
            cf.CloseFile(h);
          }
          break;
        }
        case 2: {  // resize
          const int h = cf.OpenFile(name, tdb::fmOpenReadWrite | tdb::fmShareDenyNone);
          if (h >= 0) {
            // The new size is 0 to 149999, so the file may shrink, grow or stay the same.
            cf.SetFileSize(h, pick(150000));
            cf.CloseFile(h);
          }
          break;
        }
        case 3:
          cf.DeleteFile(name);
          break;
        default: {  // read
          const int h = cf.OpenFile(name, tdb::fmOpenRead | tdb::fmShareDenyNone);
          if (h >= 0) {
            // Reads up to the whole buffer from offset 0; the result is not checked.
            cf.FileRead(h, data.data(), std::int64_t(data.size()), 0);
            cf.CloseFile(h);
          }
          break;
        }
      }
    }
    if (batch) cf.EndWrite();
    if (pick(8) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1 + pick(60)));
  }
}

}  // namespace tdbcrash
