/*
 * Helpers shared by the lock tests: logging in named sessions on the common test table, reading
 * and writing raw file bytes, and decoding a lock file into its header and whole slots. They also
 * probe byte locks from a separate handle and pass turns between the test and its helper processes
 * through signal files. The signal files are written under a temporary name and renamed, so a
 * poller never sees one half-written.
 */
#include "tests/engine/storage/locks/lock_test_support.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tests/support/helper_process.h"

namespace locktest {

// The identifier and name are set before LogIn, so the slot records them. Level 6 selects the
// .tdbl/.tdbv names.
std::unique_ptr<tdb::TTdbLockFile> LogInSession(tdb::TdwFileSystem& fs, const std::string& dir,
                                                std::int64_t id) {
  auto session = std::make_unique<tdb::TTdbLockFile>(fs);
  session->SetSessionId(id);
  session->SetSessionName("Conn" + std::to_string(id));
  session->LogIn(BaseName(dir), 6, false);
  return session;
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened yields an empty vector, not an error.
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

LockFileImage ReadLockFile(const std::string& path) {
  LockFileImage image;
  image.Bytes = ReadBytes(path);
  // A missing file reads as empty and so also lands here.
  if (image.Bytes.size() < tdb::kLockHeaderSize)
    throw std::runtime_error("lock file " + path + " has no header");
  image.Header = tdb::TTdbTableLockData::Decode(image.Bytes.data());
  // Only whole 56-byte slots are decoded; trailing partial bytes are ignored.
  for (std::size_t pos = tdb::kLockHeaderSize; pos + tdb::kLockSlotSize <= image.Bytes.size();
       pos += tdb::kLockSlotSize) {
    auto slot = tdb::TTdbSessionLockData::Decode(&image.Bytes[pos]);
    // The vital sign is copied straight from its raw offset within the slot.
    slot.VitalSign = image.Bytes[pos + tdb::kLockSlotVitalSignOffset];
    image.Slots.push_back(slot);
  }
  return image;
}

bool ByteLockedByOthers(const std::string& path, std::int64_t pos) {
  tdb::TdwOSFileSystem fs;
  const int handle = fs.OpenFile(path, tdb::fmOpenReadWrite | tdb::fmShareDenyNone);
  if (handle < 0) throw std::runtime_error("cannot open " + path);
  // The probe opens its own handle. If it can take the lock (result 1) it releases it at once; any
  // other result counts as held elsewhere.
  const int result = fs.LockFile(handle, pos, pos + 1, true);
  if (result == 1) fs.UnlockFile(handle, pos, pos + 1, true);
  fs.CloseFile(handle);
  return result != 1;
}

void Signal(const std::string& dir, const std::string& name) {
  const std::string path = dir + "/" + name;
  {
    std::ofstream out(path + ".part");
    out << "1";
  }
  // Appears whole, never half-written.
  std::filesystem::rename(path + ".part", path);
}

bool Await(const std::string& dir, const std::string& name, int timeoutMs) {
  return toto::test::WaitForFile(dir + "/" + name, std::chrono::milliseconds(timeoutMs));
}

}  // namespace locktest
