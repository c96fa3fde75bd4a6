// Page manager: cached page access through a page site, and loading tiles from the
// operating system's files.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "engine/storage/fs/os_file_system.h"
#include "engine/storage/pages/client_storage.h"
#include "engine/storage/pages/page_manager.h"
#include "engine/storage/pages/page_site.h"

namespace {

using namespace tdb;

// A directory of its own below the temporary directory, removed at the end.
class BenchDir {
 public:
  BenchDir() {
    std::random_device rd;
    FPath = (std::filesystem::temp_directory_path() / ("toto-bench-pages-" + std::to_string(rd())))
                .string();
    std::filesystem::create_directories(FPath);
  }
  ~BenchDir() {
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
  }
  const std::string& Path() const { return FPath; }

 private:
  std::string FPath;
};

// A data file of `pages` pages of 4096 bytes, flushed, on the OS file system.
struct PagedFile {
  BenchDir Dir;
  TdwOSFileSystem Fs{Dir.Path()};
  TTdbPageManager Pm;
  std::unique_ptr<TTdbClientStorage> File;

  explicit PagedFile(int pages) {
    Pm.RegisterClient(1, kDefaultClientCacheSizeKb);
    File = std::make_unique<TTdbClientStorage>(Pm, nullptr, 1, Fs);
    File->SetName("bench.tdbt");
    File->SetPageSize(4096);
    File->NewStorage();
    auto site = File->CreatePageSite();
    for (int n = 0; n < pages; ++n) {
      site->InitPage(n);
      site->WriteInt32(0, n);
    }
    site.reset();
    File->Flush();
  }
};

// Moving a site between cached pages and reading one value from each.
void BM_CachedPageRead(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  PagedFile f(pages);
  auto site = f.File->CreatePageSite();
  for (int n = 0; n < pages; ++n) site->LoadPage(n);  // warm the cache
  std::int64_t sum = 0;
  int n = 0;
  for (auto _ : state) {
    site->LoadPage(n);
    sum += site->ReadInt32(0);
    if (++n == pages) n = 0;
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CachedPageRead)->Arg(64)->Arg(4096);

// Writing values into a page that a site holds (the page is already changed).
void BM_CachedPageWrite(benchmark::State& state) {
  PagedFile f(16);
  auto site = f.File->CreatePageSite();
  site->LoadPage(3);
  int offset = 0;
  for (auto _ : state) {
    site->WriteInt32(offset, offset);
    offset = (offset + 4) & 4095;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CachedPageWrite);

// Reading every tile of a file into the cache after an Invalidate.
void BM_LoadTilesFromOsFiles(benchmark::State& state) {
  const int tiles = static_cast<int>(state.range(0));
  PagedFile f(tiles * 2);
  auto site = f.File->CreatePageSite();
  for (auto _ : state) {
    site->UnloadPage();
    f.File->Invalidate();
    for (int t = 0; t < tiles; ++t) site->LoadPage(t * 2);
  }
  state.SetBytesProcessed(state.iterations() * tiles * 8192LL);
}
BENCHMARK(BM_LoadTilesFromOsFiles)->Arg(256)->Arg(2048);

}  // namespace

BENCHMARK_MAIN();
