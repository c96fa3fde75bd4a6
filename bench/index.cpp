// Index trees: inserts and lookups per second for the B-tree (Integer key) and the
// B+ tree (String key), 4096-byte pages, through the index file's item operations.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/storage/fs/os_file_system.h"
#include "engine/storage/index/index_file.h"
#include "engine/storage/pages/client_storage.h"
#include "engine/storage/pages/page_manager.h"
#include "engine/storage/types/column_def.h"

namespace {

// A directory, a page manager and an index of one column over shuffled keys.
struct Bench {
  std::string Dir;
  std::unique_ptr<tdb::TdwOSFileSystem> Fs;
  tdb::TTdbPageManager Pm;
  std::vector<std::unique_ptr<tdb::TTdbColumnDef>> Owned;
  std::vector<const tdb::TTdbColumnDef*> Columns;
  std::unique_ptr<tdb::TTdbIndexFile> File;
  std::vector<tdb::TTdbItemBytes> Items;

  Bench(bool text, int count) {
    Dir = (std::filesystem::temp_directory_path() / ("bench_index_" + std::to_string(getpid())))
              .string();
    std::filesystem::create_directories(Dir);
    Fs = std::make_unique<tdb::TdwOSFileSystem>(Dir);
    Pm.RegisterClient(1, 1 << 20);
    const tdb::TTdbDataType* type = text ? tdb::GetStringType(tdb::ctString, true, 6, "", 30)
                                         : tdb::GetDataType(tdb::ctInteger, true, 6);
    Owned.push_back(tdb::NewColumnDef(u"K", type));
    std::vector<tdb::TTdbColumnDef*> all{Owned[0].get()};
    const int recordSize = tdb::LayoutColumns(all);
    Columns.assign(all.begin(), all.end());
    auto storage = std::make_unique<tdb::TTdbClientStorage>(Pm, nullptr, 1, *Fs);
    storage->SetName("bench.tdbi");
    File = std::make_unique<tdb::TTdbIndexFile>(nullptr, std::move(storage), 6);
    File->SetIndexDefinition(tdb::TTdbSortDef::FromColumns("bench", 6, Columns, {{1, false}}));
    File->NewStorage(6, 4096);
    std::mt19937 rnd(7);
    std::vector<std::uint8_t> rec(static_cast<std::size_t>(recordSize));
    for (int i = 1; i <= count; ++i) {
      std::fill(rec.begin(), rec.end(), 0);
      const auto v = static_cast<std::int32_t>(rnd() % 1000000);
      if (text) type->SetAnsiString(rec.data(), "Verein " + std::to_string(v));
      else type->SetInteger(rec.data(), v);
      tdb::TTdbItemBytes item = File->CreateLongIndexInfo();
      File->GetIndexDefinition().BuildItem(i, rec.data(), item.data());
      Items.push_back(std::move(item));
    }
  }
  ~Bench() {
    File.reset();
    std::filesystem::remove_all(Dir);
  }
};

void BM_Insert(benchmark::State& state, bool text) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    Bench b(text, count);
    state.ResumeTiming();
    for (auto& item : b.Items) benchmark::DoNotOptimize(b.File->Add_Index(item, b.File->GetIndSize()));
    state.PauseTiming();
    b.File.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_Lookup(benchmark::State& state, bool text) {
  const int count = static_cast<int>(state.range(0));
  Bench b(text, count);
  for (auto& item : b.Items) b.File->Add_Index(item, b.File->GetIndSize());
  std::size_t i = 0;
  tdb::TTdbItemBytes key;
  for (auto _ : state) {
    key = b.Items[i];
    benchmark::DoNotOptimize(b.File->Suche_Index(key));
    if (++i == b.Items.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_BTreeInsert(benchmark::State& s) { BM_Insert(s, false); }
void BM_BPlusTreeInsert(benchmark::State& s) { BM_Insert(s, true); }
void BM_BTreeLookup(benchmark::State& s) { BM_Lookup(s, false); }
void BM_BPlusTreeLookup(benchmark::State& s) { BM_Lookup(s, true); }

BENCHMARK(BM_BTreeInsert)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BPlusTreeInsert)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BTreeLookup)->Arg(100000);
BENCHMARK(BM_BPlusTreeLookup)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
