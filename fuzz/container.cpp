// Opens arbitrary bytes as a container and uses everything in it: lists every
// directory, reads every file, changes a file (one input in sixteen grows the
// container past the first tile of its allocation table), and checks the container. Damage
// must end in the engine's own errors, never in a crash, a hang or another
// exception.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/storage/container/compound_file_intf.h"
#include "engine/storage/errors/exceptions.h"

namespace {

constexpr int kMaxDepth = 6;
constexpr int kMaxEntries = 200;
constexpr std::int64_t kMaxReadBytes = 8 << 20;

void Walk(tdb::TdwCompoundFileIntf& cf, const std::string& dir, int depth, std::int64_t& budget) {
  tdb::TdwFindFileRec rec;
  int entries = 0;
  std::vector<std::string> subdirs;
  for (bool ok = cf.FindFirstFile(dir + "\\*", tdb::faAnyFile, rec); ok && entries < kMaxEntries;
       ok = cf.FindNextFile(rec), ++entries) {
    const std::string path = dir + "\\" + rec.Name;
    if (rec.Attr & tdb::faDirectory) {
      subdirs.push_back(path);
      continue;
    }
    const int h = cf.OpenFile(path, tdb::fmOpenRead | tdb::fmShareDenyNone);
    if (h < 0) continue;
    const std::int64_t size = cf.GetFileSize(h);
    std::vector<char> buf(8192);
    try {
      for (std::int64_t pos = 0; pos < size && budget > 0; pos += 8192, budget -= 8192)
        if (cf.FileRead(h, buf.data(), 8192, pos) <= 0) break;
    } catch (const tdb::Exception&) {
      cf.CloseFile(h);
      throw;
    }
    cf.CloseFile(h);
  }
  cf.FindFileClose(rec);
  if (depth < kMaxDepth)
    for (const std::string& sub : subdirs) Walk(cf, sub, depth + 1, budget);
}

// Grows the container past the tiles that the first tile of its allocation table
// can list (1792), so that the table gets further tiles, then gives them back.
void GrowTable(tdb::TdwCompoundFileIntf& cf, std::uint8_t shape) {
  const int h = cf.CreateFile("\\grow.tdbt");
  if (h < 0) return;
  std::vector<char> piece(64 * 8192, char(shape));
  try {
    const std::int64_t total = 1800 * 8192 + std::int64_t(shape) * 97;
    for (std::int64_t pos = 0; pos < total; pos += std::int64_t(piece.size()))
      cf.FileWrite(h, piece.data(), std::min<std::int64_t>(std::int64_t(piece.size()), total - pos),
                   pos);
    cf.SetFileSize(h, std::int64_t(shape) * 8192 + 5);
  } catch (const tdb::Exception&) {
    cf.CloseFile(h);
    throw;
  }
  cf.CloseFile(h);
  if (shape % 2 == 0) cf.DeleteFile("\\grow.tdbt");
}

void Change(tdb::TdwCompoundFileIntf& cf) {
  const int h = cf.CreateFile("\\fuzz.tdbt");
  if (h < 0) return;
  std::vector<char> data(9000, 'z');
  try {
    cf.FileWrite(h, data.data(), std::int64_t(data.size()), 0);
    cf.SetFileSize(h, 10);
  } catch (const tdb::Exception&) {
    cf.CloseFile(h);
    throw;
  }
  cf.CloseFile(h);
  cf.DeleteFile("\\fuzz.tdbt");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("fuzz_container_" + std::to_string(getpid()) + ".tdbd"))
          .string();
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    return 0;
  }
  tdb::TdwCompoundFileIntf cf(path);
  try {
    cf.Open();
  } catch (const tdb::Exception&) {
    return 0;
  }
  try {
    std::int64_t budget = kMaxReadBytes;
    Walk(cf, "", 0, budget);
    cf.PageCount();
    cf.FreePagesCount();
    Change(cf);
    // One input in sixteen also grows the table beyond its first tile.
    if (size > 1 && data[0] % 16 == 0) GrowTable(cf, data[1]);
  } catch (const tdb::Exception&) {
  }
  try {
    cf.Close();
  } catch (const tdb::Exception&) {
  }
  try {
    cf.PerformCheck([](const std::string&, const std::string&) {});
  } catch (const tdb::Exception&) {
  }
  return 0;
}
