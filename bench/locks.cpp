// Cost of an uncontended table write lock and release through the lock file, against
// a bare byte-range lock and unlock pair on the same file, in the same run. The lock
// file's round trip adds the mutex, a header and slot read and the writes of slot and
// header; the ratio shows what that costs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "engine/storage/fs/os_file_system.h"
#include "engine/storage/locks/lock_file.h"
#include "engine/storage/platform/os_file.h"

namespace {

struct BenchDir {
  BenchDir() {
    std::string base = std::filesystem::temp_directory_path().string() + "/toto-bench-XXXXXX";
    if (::mkdtemp(base.data()) == nullptr) std::abort();
    Path = base;
  }
  ~BenchDir() {
    std::error_code ec;
    std::filesystem::remove_all(Path, ec);
  }
  std::string Path;
};

void BM_TableWriteLockRoundTrip(benchmark::State& state) {
  BenchDir dir;
  tdb::TdwOSFileSystem fs;
  tdb::TTdbLockFile session(fs);
  session.SetSessionId(1);
  session.LogIn(dir.Path + "/Tabelle", 6, false);
  for (auto _ : state) {
    if (!session.LockTable(tdb::tltNone, tdb::tltWrite, true)) state.SkipWithError("refused");
    session.UnlockTable(tdb::tltWrite, tdb::tltNone);
  }
  session.LogOut();
}
BENCHMARK(BM_TableWriteLockRoundTrip);

void BM_BareOfdLockRoundTrip(benchmark::State& state) {
  BenchDir dir;
  tdb::TdwOSFileSystem fs;
  tdb::TTdbLockFile session(fs);  // the same lock file, as the other benchmark uses
  session.SetSessionId(1);
  session.LogIn(dir.Path + "/Tabelle", 6, false);
  auto file = tdb::platform::OsFile::Open(session.LockFileName(), 0x42);
  if (!file.IsOpen()) std::abort();
  for (auto _ : state) {
    if (file.Lock(0, 4) != 1) state.SkipWithError("refused");
    file.Unlock(0, 4);
  }
  file.Close();
  session.LogOut();
}
BENCHMARK(BM_BareOfdLockRoundTrip);

// Keeps each benchmark's time per iteration for the ratio printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // Single runs, or the median of repetitions.
    for (const Run& run : runs)
      if (run.aggregate_name.empty() || run.aggregate_name == "median")
        NsPerOp[run.run_name.function_name] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> NsPerOp;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto table = reporter.NsPerOp.find("BM_TableWriteLockRoundTrip");
  const auto bare = reporter.NsPerOp.find("BM_BareOfdLockRoundTrip");
  if (table != reporter.NsPerOp.end() && bare != reporter.NsPerOp.end() && bare->second > 0)
    std::printf("table lock round trip / bare lock pair = %.1f\n", table->second / bare->second);
  benchmark::Shutdown();
  return 0;
}
