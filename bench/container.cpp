// The single-file container against the operating system's file system, in one
// program: writing, reading and overwriting a 64 MiB file in 8192-byte pages (the
// page manager's unit), each ending durably (FlushFile: the container's commit, an
// fsync for the OS file). The ratios are printed at the end (OS time / container
// time: 1.0 = as fast as the OS file), with the container's cache at its default
// budget. Then the resident memory while a 200 MiB container file is read twice.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/storage/container/compound_file_intf.h"
#include "engine/storage/fs/os_file_system.h"

namespace {

// 64 MiB is 8192 pages of kPage bytes, and every benchmark moves this many bytes per iteration.
constexpr std::int64_t kFileSize = 64 << 20;
constexpr std::int64_t kPage = 8192;

std::string BenchDir() {
  // The directory is created once, on first use, and named after the process id. Main removes it
  // at the end.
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
  // emplace inserts only a new name. For a name already present it returns the stored entry, which
  // is lowered when this run was faster.
  auto [it, fresh] = BestSeconds().emplace(name, seconds);
  if (!fresh && seconds < it->second) it->second = seconds;
}

// Writes every page of a file (created, or opened to be overwritten) and flushes.
void WritePages(tdb::TdwFileSystem& fs, const std::string& path, bool create, char fill) {
  std::vector<char> page(kPage, fill);
  // With create a new file is made. Otherwise the existing file is opened read-write and
  // overwritten in place with the same number of pages.
  const int h = create ? fs.CreateFile(path)
                       : fs.OpenFile(path, tdb::fmOpenReadWrite | tdb::fmShareDenyNone);
  if (h < 0) throw std::runtime_error("cannot open " + path);
  for (std::int64_t pos = 0; pos < kFileSize; pos += kPage) {
    // The first byte takes the page number, cut to a char. ReadPages sums these bytes, so its
    // reads have a result that is used.
    page[0] = char(pos / kPage);
    if (fs.FileWrite(h, page.data(), kPage, pos) != kPage) throw std::runtime_error("write failed");
  }
  // Any short write or failed flush throws instead of being counted as done.
  if (!fs.FlushFile(h)) throw std::runtime_error("flush failed");
  fs.CloseFile(h);
}

std::int64_t ReadPages(tdb::TdwFileSystem& fs, const std::string& path, std::int64_t size) {
  std::vector<char> page(kPage);
  const int h = fs.OpenFile(path, tdb::fmOpenRead | tdb::fmShareDenyNone);
  if (h < 0) throw std::runtime_error("cannot open " + path);
  std::int64_t sum = 0;
  // size must be a multiple of kPage, because every read asks for a whole page and a shorter read
  // throws.
  for (std::int64_t pos = 0; pos < size; pos += kPage) {
    if (fs.FileRead(h, page.data(), kPage, pos) != kPage) throw std::runtime_error("read failed");
    sum += page[0];
  }
  fs.CloseFile(h);
  return sum;
}

template <typename Fn>
void Timed(benchmark::State& state, const std::string& name, Fn fn) {
  // Each iteration is timed on its own and Record keeps the best, which main prints. MinTime(1.0)
  // decides how many iterations run.
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    fn();
    Record(name, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  // Bytes processed let the library report throughput: kFileSize times the number of iterations.
  state.SetBytesProcessed(state.iterations() * kFileSize);
}

std::string ContainerName() { return BenchDir() + "/bench.tdbd"; }

void BM_OSWrite(benchmark::State& state) {
  tdb::TdwOSFileSystem fs(BenchDir());
  Timed(state, "os write", [&] { WritePages(fs, "data.tdbt", true, 'w'); });
}

void BM_ContainerWrite(benchmark::State& state) {
  Timed(state, "container write", [&] {
    // A new container is made, opened, written and closed inside the timing, so the container
    // write time includes creating and closing it.
    tdb::TdwCompoundFileIntf cf(ContainerName());
    cf.NewFile();
    cf.Open();
    WritePages(cf, "\\data.tdbt", true, 'w');
    cf.Close();
  });
}

void BM_OSOverwrite(benchmark::State& state) {
  tdb::TdwOSFileSystem fs(BenchDir());
  // This opens the data.tdbt that BM_OSWrite left, so it relies on that benchmark having run
  // before it.
  Timed(state, "os overwrite", [&] { WritePages(fs, "data.tdbt", false, 'o'); });
}

// Every page of the committed file is replaced (copy-on-write tiles, then one commit).
void BM_ContainerOverwrite(benchmark::State& state) {
  // The container that BM_ContainerWrite committed is opened once, outside the timing. Only the
  // page writes and the commit in WritePages are timed.
  tdb::TdwCompoundFileIntf cf(ContainerName());
  cf.Open();
  Timed(state, "container overwrite", [&] { WritePages(cf, "\\data.tdbt", false, 'o'); });
  cf.Close();
}

void BM_OSRead(benchmark::State& state) {
  tdb::TdwOSFileSystem fs(BenchDir());
  // This reads back the file the OS benchmarks wrote. The sum goes to DoNotOptimize so the reads
  // are kept.
  Timed(state, "os read", [&] { benchmark::DoNotOptimize(ReadPages(fs, "data.tdbt", kFileSize)); });
}

void BM_ContainerRead(benchmark::State& state) {
  tdb::TdwCompoundFileIntf cf(ContainerName());
  cf.Open();
  Timed(state, "container read",
        [&] { benchmark::DoNotOptimize(ReadPages(cf, "\\data.tdbt", kFileSize)); });
  cf.Close();
}

BENCHMARK(BM_OSWrite)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ContainerWrite)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_OSOverwrite)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ContainerOverwrite)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_OSRead)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ContainerRead)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// VmRSS and VmHWM of this process, in KiB.
std::pair<long, long> ResidentKiB() {
  // Linux lists lines such as "VmRSS:    5120 kB". substr(6) drops the label, and stol skips the
  // spaces and stops before " kB". A value stays -1 when its line is missing.
  std::ifstream in("/proc/self/status");
  std::string line;
  long rss = -1, hwm = -1;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) rss = std::stol(line.substr(6));
    if (line.rfind("VmHWM:", 0) == 0) hwm = std::stol(line.substr(6));
  }
  return {rss, hwm};
}

// Reads a 200 MiB container file twice and reports what stays resident.
void ResidentMemoryWhileReading() {
  constexpr std::int64_t kBig = std::int64_t(200) << 20;
  const std::string name = BenchDir() + "/big.tdbd";
  {
    tdb::TdwCompoundFileIntf cf(name);
    cf.NewFile();
    cf.Open();
    std::vector<char> piece(1 << 20, 'b');
    const int h = cf.CreateFile("\\big.tdbt");
    // The file is written as 200 writes of 1 MiB each.
    for (std::int64_t pos = 0; pos < kBig; pos += std::int64_t(piece.size()))
      cf.FileWrite(h, piece.data(), std::int64_t(piece.size()), pos);
    cf.CloseFile(h);
    cf.Close();
  }
  tdb::TdwCompoundFileIntf cf(name);
  cf.Open();
  // Each figure after a read is printed as a change of VmRSS from this base, while VmHWM is
  // printed as it stands.
  const auto base = ResidentKiB();
  ReadPages(cf, "\\big.tdbt", kBig);
  const auto first = ResidentKiB();
  ReadPages(cf, "\\big.tdbt", kBig);
  const auto second = ResidentKiB();
  // Partial reads go through the cache: the worst case for its budget.
  std::vector<char> small(100);
  const int h = cf.OpenFile("\\big.tdbt", tdb::fmOpenRead | tdb::fmShareDenyNone);
  // This reads 100 bytes at the start of each 8192-byte step, which is 25,600 reads over 200 MiB.
  for (std::int64_t pos = 0; pos < kBig; pos += kPage) cf.FileRead(h, small.data(), 100, pos);
  cf.CloseFile(h);
  const auto partial = ResidentKiB();
  // The budget is read before Close, while the container is still open.
  const std::size_t budgetKiB = cf.CacheBudget() / 1024;
  cf.Close();
  std::printf("\nresident memory reading a 200 MiB container file (cache budget %zu KiB):\n",
              budgetKiB);
  std::printf("  before: VmRSS %ld KiB, VmHWM %ld KiB\n", base.first, base.second);
  std::printf("  after the first read:  VmRSS %+ld KiB, VmHWM %ld KiB\n", first.first - base.first,
              first.second);
  std::printf("  after the second read: VmRSS %+ld KiB, VmHWM %ld KiB\n", second.first - base.first,
              second.second);
  std::printf("  after reading 100 bytes of every tile: VmRSS %+ld KiB, VmHWM %ld KiB\n",
              partial.first - base.first, partial.second);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  auto& best = BestSeconds();
  // The speed ratio is os over container: os 100 ms against container 125 ms gives 0.80, meaning
  // the container is slower. A pair with a side missing, as after a filter, prints nothing.
  auto ratio = [&](const char* what, const std::string& c, const std::string& o) {
    if (best.count(c) && best.count(o))
      std::printf("%-44s container %7.1f ms, os %7.1f ms, speed ratio os/container %.2f\n", what,
                  best[c] * 1e3, best[o] * 1e3, best[o] / best[c]);
  };
  std::printf("\n64 MiB in 8192-byte pages, best iteration, each ending durably:\n");
  ratio("write (new container / new OS file)", "container write", "os write");
  ratio("overwrite every page", "container overwrite", "os overwrite");
  ratio("read", "container read", "os read");
  // The memory test runs after the timed benchmarks and the ratio table, outside the library's
  // timing.
  ResidentMemoryWhileReading();
  std::filesystem::remove_all(BenchDir());
  return 0;
}
