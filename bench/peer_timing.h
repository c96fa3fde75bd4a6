#pragma once
// What the engine-against-peer benchmarks share: a scratch folder per benchmark, the
// best time of each named phase over the iterations, and the ratio line printed after
// the run ("what: engine 0.036 s, SQLite 0.033 s, ratio engine/SQLite 1.08"); and the
// same by processor time of the measuring thread (CpuPhase, PrintCpuRatio), which other
// programs on a busy machine disturb far less than wall-clock time.
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

namespace toto::bench {

// <temp>/bench_<program>_<what>_<pid>, made when missing.
inline std::string BenchDir(const std::string& program, const std::string& what) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("bench_" + program + "_" + what + "_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  return dir.string();
}

// Processor seconds spent so far by the whole process / by the calling thread. The
// machine may be shared, so wall time alone can mislead; benchmarks report both.
inline double ClockSeconds(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}
inline double ProcessCpuSeconds() { return ClockSeconds(CLOCK_PROCESS_CPUTIME_ID); }
inline double ThreadCpuSeconds() { return ClockSeconds(CLOCK_THREAD_CPUTIME_ID); }

// Best wall-clock seconds per phase name.
inline std::map<std::string, double>& Seconds() {
  static std::map<std::string, double> s;
  return s;
}

template <typename F>
void Phase(const std::string& name, F&& body) {
  const auto start = std::chrono::steady_clock::now();
  body();
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!Seconds().count(name) || s < Seconds()[name]) Seconds()[name] = s;
}

// Prints the engine phase against the peer's when both ran.
inline void PrintRatio(const char* what, const std::string& engine, const std::string& peer) {
  auto& s = Seconds();
  if (s.count(engine) && s.count(peer))
    std::printf("%s: engine %.3f s, SQLite %.3f s, ratio engine/SQLite %.2f\n", what, s[engine], s[peer],
                s[engine] / s[peer]);
}

// Best processor seconds of the measuring thread per phase name.
inline std::map<std::string, double>& CpuSeconds() {
  static std::map<std::string, double> s;
  return s;
}

// A phase timed by wall clock (Seconds) and by thread processor time (CpuSeconds).
template <typename F>
void CpuPhase(const std::string& name, F&& body) {
  const double cpu = ThreadCpuSeconds();
  toto::bench::Phase(name, std::forward<F>(body));
  const double spent = ThreadCpuSeconds() - cpu;
  auto [it, fresh] = CpuSeconds().emplace(name, spent);
  if (!fresh && spent < it->second) it->second = spent;
}

// Prints the processor-time ratio of the engine phase against the peer's when both ran.
inline void PrintCpuRatio(const char* what, const std::string& engine, const std::string& peer) {
  auto& s = CpuSeconds();
  if (s.count(engine) && s.count(peer))
    std::printf("%s, thread CPU: engine %.3f s, SQLite %.3f s, ratio engine/SQLite %.2f\n", what, s[engine],
                s[peer], s[engine] / s[peer]);
}

}  // namespace toto::bench
