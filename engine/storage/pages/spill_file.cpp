/*
 * Keeps evicted changed buffers in a temporary file, created on the first Store and deleted by the
 * destructor. Store reuses a freed slot of the same size from FFree, or appends one at FEnd, and
 * then writes the bytes. Load reads a slot back, and Release returns it to FFree. FUsed counts the
 * bytes held in slots.
 */
#include "engine/storage/pages/spill_file.h"

#include <filesystem>

#include "engine/storage/pages/storage_errors.h"
#include "engine/storage/platform/clock.h"

namespace tdb {
namespace {

// Takes the OS's last error, so it must be called right after the call that failed.
[[noreturn]] void SpillFailure(const char* what) {
  const int error = platform::GetLastOSError();
  throw ETdbPMStorageIOError(std::string("Spilling changed tiles: ") + what, error,
                             platform::SystemErrorMessage(error));
}

}  // namespace

TTdbSpillFile::~TTdbSpillFile() {
  if (!FFile.IsOpen()) return;
  FFile.Close();
  platform::DeleteFile(FPath);
}

void TTdbSpillFile::EnsureOpen() {
  if (FFile.IsOpen()) return;
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
  if (ec) dir = "/tmp";
  // Makes up to 100 names from the tick count and a random number, and skips any name that already
  // exists.
  for (int attempt = 0; attempt < 100 && !FFile.IsOpen(); ++attempt) {
    FPath = (dir / ("tdbspill-" + std::to_string(platform::TickCountMs()) + "-" +
                    std::to_string(platform::RandomBelow(1000000000u)) + ".tmp"))
                .string();
    if (platform::FileExists(FPath)) continue;
    FFile = platform::OsFile::Create(FPath);
  }
  if (!FFile.IsOpen()) SpillFailure("Cannot create the spill file");
}

std::int64_t TTdbSpillFile::Store(const std::uint8_t* data, int size) {
  EnsureOpen();
  std::int64_t offset;
  std::vector<std::int64_t>& free = FFree[size];
  if (!free.empty()) {
    offset = free.back();
    free.pop_back();
  } else {
    offset = FEnd;
    FEnd += size;
  }
  // A failed write returns the slot to the free list, so FUsed is not raised and a later Store can
  // reuse the slot.
  if (FFile.WriteAt(data, size, offset) != size) {
    free.push_back(offset);
    SpillFailure("Cannot write to the spill file");
  }
  FUsed += size;
  return offset;
}

void TTdbSpillFile::Load(std::int64_t offset, std::uint8_t* data, int size) {
  if (!FFile.IsOpen() || FFile.ReadAt(data, size, offset) != size)
    SpillFailure("Cannot read from the spill file");
}

void TTdbSpillFile::Release(std::int64_t offset, int size) {
  FFree[size].push_back(offset);
  FUsed -= size;
}

}  // namespace tdb
