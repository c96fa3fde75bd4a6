// Writing and reading a 64 MiB file in 8192-byte pages through the single-file
// container against the same bytes through the operating system's file system.
// Both run in this program; the ratios are printed at the end. Rewriting a file in
// the container reuses the tiles its truncation freed, so it is compared with the
// OS file both truncated and overwritten in place.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/storage/container/compound_file_intf.h"
#include "engine/storage/fs/os_file_system.h"

namespace {

constexpr std::int64_t kFileSize = 64 << 20;
constexpr std::int64_t kPage = 8192;

std::string BenchDir() {
  static const std::string dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("bench_container_" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    return d.string();
  }();
  return dir;
}

std::map<std::string, double>& BestSeconds() {
  static std::map<std::string, double> best;
  return best;
}

void Record(const std::string& name, double seconds) {
  auto [it, fresh] = BestSeconds().emplace(name, seconds);
  if (!fresh && seconds < it->second) it->second = seconds;
}

void WriteAll(tdb::TdwFileSystem& fs, const std::string& path) {
  std::vector<char> page(kPage);
  const int h = fs.CreateFile(path);
  if (h < 0) throw std::runtime_error("cannot create " + path);
  for (std::int64_t pos = 0; pos < kFileSize; pos += kPage) {
    page[0] = char(pos / kPage);
    if (fs.FileWrite(h, page.data(), kPage, pos) != kPage) throw std::runtime_error("write failed");
  }
  fs.CloseFile(h);
}

std::int64_t ReadAll(tdb::TdwFileSystem& fs, const std::string& path) {
  std::vector<char> page(kPage);
  const int h = fs.OpenFile(path, tdb::fmOpenRead | tdb::fmShareDenyNone);
  if (h < 0) throw std::runtime_error("cannot open " + path);
  std::int64_t sum = 0;
  for (std::int64_t pos = 0; pos < kFileSize; pos += kPage) {
    if (fs.FileRead(h, page.data(), kPage, pos) != kPage) throw std::runtime_error("read failed");
    sum += page[0];
  }
  fs.CloseFile(h);
  return sum;
}

template <typename Fn>
void Timed(benchmark::State& state, const std::string& name, Fn fn) {
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    fn();
    Record(name, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetBytesProcessed(state.iterations() * kFileSize);
}

void BM_ContainerWrite(benchmark::State& state) {
  tdb::TdwCompoundFileIntf cf(BenchDir() + "/bench.tdbd");
  cf.NewFile();
  cf.Open();
  Timed(state, "container write", [&] { WriteAll(cf, "\\data.tdbt"); });
  cf.Close();
}

// A new container for every iteration: all tiles are appended at its end.
void BM_ContainerWriteNew(benchmark::State& state) {
  Timed(state, "container write new", [&] {
    tdb::TdwCompoundFileIntf cf(BenchDir() + "/new.tdbd");
    cf.NewFile();
    cf.Open();
    WriteAll(cf, "\\data.tdbt");
    cf.Close();
  });
}

// The OS file overwritten in place, as the container reuses its free tiles.
void BM_OSOverwrite(benchmark::State& state) {
  tdb::TdwOSFileSystem fs(BenchDir());
  WriteAll(fs, "over.tdbt");
  std::vector<char> page(kPage);
  Timed(state, "os overwrite", [&] {
    const int h = fs.OpenFile("over.tdbt", tdb::fmOpenReadWrite | tdb::fmShareDenyNone);
    for (std::int64_t pos = 0; pos < kFileSize; pos += kPage) fs.FileWrite(h, page.data(), kPage, pos);
    fs.CloseFile(h);
  });
}

void BM_OSWrite(benchmark::State& state) {
  tdb::TdwOSFileSystem fs(BenchDir());
  Timed(state, "os write", [&] { WriteAll(fs, "data.tdbt"); });
}

void BM_ContainerRead(benchmark::State& state) {
  tdb::TdwCompoundFileIntf cf(BenchDir() + "/bench.tdbd");
  cf.Open();
  Timed(state, "container read", [&] { benchmark::DoNotOptimize(ReadAll(cf, "\\data.tdbt")); });
  cf.Close();
}

void BM_OSRead(benchmark::State& state) {
  tdb::TdwOSFileSystem fs(BenchDir());
  Timed(state, "os read", [&] { benchmark::DoNotOptimize(ReadAll(fs, "data.tdbt")); });
}

BENCHMARK(BM_ContainerWrite)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ContainerWriteNew)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_OSWrite)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_OSOverwrite)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ContainerRead)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_OSRead)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  auto& best = BestSeconds();
  auto ratio = [&](const char* what, const std::string& a, const std::string& b) {
    if (best.count(a) && best.count(b))
      std::printf("%s: container %.1f ms, os %.1f ms, ratio container/os %.2f\n", what,
                  best[a] * 1e3, best[b] * 1e3, best[a] / best[b]);
  };
  std::printf("\n64 MiB in 8192-byte pages, best iteration:\n");
  ratio("write (container reuses its free tiles, OS file truncated)", "container write", "os write");
  ratio("write into a new container / new OS file", "container write new", "os write");
  ratio("overwrite (free tiles / OS file in place)", "container write", "os overwrite");
  ratio("read ", "container read", "os read");
  std::filesystem::remove_all(BenchDir());
  return 0;
}
