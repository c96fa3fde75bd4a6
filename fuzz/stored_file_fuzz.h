#pragma once
// The harness of the fuzz targets that open arbitrary bytes as a table's stored files
// inside a container (heap_file, memo_file, blob_file): each input becomes the content
// of one file in a container that lives as long as the process, and is then opened
// through the page manager and read completely. Damage must end in result codes or
// the engine's own exceptions where the layer documents them, never in a crash, a
// hang or another exception.
//
// Run a target with --write-seeds=DIR to write a few sound files of its kind into DIR
// (the seeds under fuzz/seeds/ were made so).
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/storage/container/compound_file_intf.h"
#include "engine/storage/pages/client_storage.h"
#include "engine/storage/pages/page_manager.h"

namespace fuzzstore {

constexpr int kSession = 1;

struct Harness {
  std::string Path;
  std::unique_ptr<tdb::TdwCompoundFileIntf> Container;
  tdb::TTdbPageManager Pm;

  Harness() {
    Path = (std::filesystem::temp_directory_path() /
            ("fuzz_stored_" + std::to_string(getpid()) + ".tdb"))
               .string();
    Container = std::make_unique<tdb::TdwCompoundFileIntf>(Path);
    Container->NewFile();
    Container->Open();
    Pm.RegisterClient(kSession, 4096);  // a small cache, so that eviction is reached
  }
  ~Harness() {
    Container.reset();
    std::error_code ec;
    std::filesystem::remove(Path, ec);
  }

  // Stores the bytes as the container's file `name`.
  bool Put(const std::string& name, const std::uint8_t* data, std::size_t size) {
    const int h = Container->CreateFile(name);
    if (h < 0) return false;
    const bool ok = size == 0 || Container->FileWrite(h, data, static_cast<std::int64_t>(size), 0) ==
                                     static_cast<std::int64_t>(size);
    Container->CloseFile(h);
    return ok;
  }

  std::unique_ptr<tdb::TTdbClientStorage> Client(const std::string& name) {
    auto client = std::make_unique<tdb::TTdbClientStorage>(Pm, nullptr, kSession, *Container);
    client->SetName(name);
    return client;
  }

  // The bytes of a file of the container.
  std::vector<std::uint8_t> Get(const std::string& name) {
    const int h = Container->OpenFile(name, tdb::fmShareDenyNone);
    if (h < 0) return {};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(Container->GetFileSize(h)));
    Container->FileRead(h, bytes.data(), static_cast<std::int64_t>(bytes.size()), 0);
    Container->CloseFile(h);
    return bytes;
  }
};

inline Harness& TheHarness();

// Stores the input as the file `name` and opens it as a memo or blob file; null when the
// storage cannot be opened (NewFile and Open raise the page manager's exceptions by
// contract).
template <typename File>
std::unique_ptr<File> OpenStored(const std::string& name, const std::uint8_t* data,
                                 std::size_t size) {
  Harness& h = TheHarness();
  if (!h.Put(name, data, size)) return nullptr;
  auto file = std::make_unique<File>(h.Client(name));
  try {
    file->Open(true, false);
  } catch (const tdb::ETdbPageManager&) {
    return nullptr;
  }
  return file;
}

// Every value a memo or blob file may hold: a chain from each of its first blocks.
template <typename File, typename Read>
void ReadEveryChain(File& file, Read&& read) {
  for (std::int32_t block = 1; block <= file.GetLastBlock() && block <= 64; ++block) read(block);
}

inline Harness& TheHarness() {
  static Harness harness;
  return harness;
}

// Handles --write-seeds=DIR: makes the seeds with `make` (which writes files of the
// harness's container and returns their names), copies them to DIR and exits.
template <typename Make>
void WriteSeedsIfAsked(int* argc, char*** argv, Make&& make) {
  const std::string flag = "--write-seeds=";
  for (int i = 1; i < *argc; ++i) {
    std::string arg = (*argv)[i];
    if (arg.rfind(flag, 0) != 0) continue;
    const std::string dir = arg.substr(flag.size());
    std::filesystem::create_directories(dir);
    for (const std::string& name : make(TheHarness())) {
      const auto bytes = TheHarness().Get(name);
      std::ofstream out(dir + "/" + name, std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::exit(0);
  }
}

}  // namespace fuzzstore
