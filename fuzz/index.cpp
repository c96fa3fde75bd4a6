// Opens arbitrary bytes as an index file and uses everything in it: checks the tree,
// walks it forwards and backwards (through the item operations and through a cursor of
// its own), searches, deletes and inserts items, and walks again with the cursor that
// has lived across the changes. Damage must
// end in the engine's own errors (ETdbEngine), never in a crash, a hang or another
// exception.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "engine/storage/errors/exceptions.h"
#include "engine/storage/fs/os_file_system.h"
#include "engine/storage/index/index_file.h"
#include "engine/storage/pages/client_storage.h"
#include "engine/storage/pages/page_manager.h"

namespace {

constexpr int kMaxSteps = 5000;

struct Env {
  std::string Dir;
  std::unique_ptr<tdb::TdwOSFileSystem> Fs;
  tdb::TTdbPageManager Pm;
  Env() {
    Dir = (std::filesystem::temp_directory_path() / ("fuzz_index_" + std::to_string(getpid())))
              .string();
    std::filesystem::create_directories(Dir);
    Fs = std::make_unique<tdb::TdwOSFileSystem>(Dir);
    Pm.RegisterClient(1, 4096);
  }
};

Env& TheEnv() {
  static Env env;
  return env;
}

// Walks with a cursor both ways; damage ends the walk with an engine error.
void Walk(tdb::TTdbTreeCursor& c) {
  try {
    int steps = 0;
    for (bool ok = c.First(); ok && steps < kMaxSteps; ok = c.Next()) ++steps;
    steps = 0;
    for (bool ok = c.Last(); ok && steps < kMaxSteps; ok = c.Prev()) ++steps;
  } catch (const tdb::ETdbEngine&) {
  }
}

void Use(tdb::TTdbIndexFile& f) {
  auto cursor = f.Tree()->NewCursor();
  Walk(*cursor);
  std::int64_t count = 0, wrong = 0;
  try {
    f.Check(count, wrong);
  } catch (const tdb::ETdbEngine&) {
    // A damaged structure; the item operations below must still fail cleanly.
  }
  tdb::TTdbItemBytes item = f.CreateLongIndexInfo(), first;
  int steps = 0;
  for (int r = f.Erster_Index(item); r == 0 && steps < kMaxSteps; r = f.Naechster_Index(item))
    if (steps++ == 0) first = item;
  steps = 0;
  for (int r = f.Letzter_Index(item); r == 0 && steps < kMaxSteps; r = f.Vorheriger_Index(item))
    ++steps;
  if (first.empty()) return;
  item = first;
  f.Suche_Index(item);
  try {
    f.CalcItemSequenceNo(first);
  } catch (const tdb::ETdbEngine&) {
  }
  item = first;
  f.Loesche_Index(item);
  for (std::int32_t rec = 1; rec <= 40; ++rec) {
    item = first;
    tdb::SetItemRecordNo(item.data(), rec * 7919);
    f.Add_Index(item, f.GetIndSize());
  }
  try {
    cursor->Next();
    cursor->Prev();
  } catch (const tdb::ETdbEngine&) {
  }
  Walk(*cursor);
  try {
    f.Check(count, wrong);
  } catch (const tdb::ETdbEngine&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Env& env = TheEnv();
  {
    std::ofstream out(env.Dir + "/f.tdbi", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  auto storage = std::make_unique<tdb::TTdbClientStorage>(env.Pm, nullptr, 1, *env.Fs);
  storage->SetName("f.tdbi");
  tdb::TTdbIndexFile file(nullptr, std::move(storage), 6);
  try {
    file.Open(false, true);
    Use(file);
    file.Close(false);
  } catch (const tdb::ETdbEngine&) {
    // The engine's own error: what damaged input must give.
  } catch (const std::exception& e) {
    std::fprintf(stderr, "unexpected exception: %s\n", e.what());
    std::abort();
  }
  return 0;
}
