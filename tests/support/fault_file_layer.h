#pragma once
// A fault-injection layer for the files of one test (header-only; it plugs into the
// platform layer's FileFaultHook).
//
//   toto::test::FaultFileLayer layer(containerPath);   // installs itself
//   layer.Arm(FaultFileLayer::Mode::PowerCut, 7);       // the 8th change fails ...
//   ... run the operation; it fails with the engine's errors ...
//   ... destroy the engine objects ...
//   layer.ApplyPowerCut(seed);                          // the disk as a power cut left it
//
// Every change counts as one event, numbered from 0 since Arm: a positional write,
// a size change, a rename, replace, link or delete (of any file). Modes:
// - Count: nothing fails; Events() tells how many changes an operation makes.
// - Kill: event N and every later change fail (EIO) and change nothing, as if the
//   process died just before event N; the files stay as the operating system had
//   them. With a cut (`cutBytes` >= 0), event N, a write, lets that many bytes
//   through first.
// - PowerCut: as Kill, and afterwards ApplyPowerCut rewrites the tracked file as a
//   disk would hold it: what was synced, plus (with keepSome) a random part of the
//   writes not yet synced, in 4 KiB pieces; without keepSome none of them.
// - Fail: only event N fails, with `error` (ENOSPC: disk full); later changes work.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "engine/storage/platform/file_fault_hook.h"

namespace toto::test {

class FaultFileLayer : public tdb::platform::FileFaultHook {
 public:
  enum class Mode { Count, Kill, PowerCut, Fail };

  // Tracks the file at `path` (for power cuts) and installs the layer.
  explicit FaultFileLayer(std::string path) : FPath(Real(path)), FRawPath(std::move(path)) {
    tdb::platform::SetFileFaultHook(this);
  }
  ~FaultFileLayer() override { tdb::platform::SetFileFaultHook(nullptr); }
  FaultFileLayer(const FaultFileLayer&) = delete;
  FaultFileLayer& operator=(const FaultFileLayer&) = delete;

  // Starts counting at 0; the tracked file's contents now count as durable.
  void Arm(Mode mode, long event = -1, std::int64_t cutBytes = -1, int error = EIO) {
    std::lock_guard<std::mutex> g(FMutex);
    FMode = mode;
    FTarget = event;
    FCut = cutBytes;
    FError = error;
    FEvents = 0;
    FDead = false;
    FTriggered = false;
    FPending.clear();
    std::ifstream in(FRawPath, std::ios::binary | std::ios::ate);
    FDurable.clear();
    if (in) {
      FDurable.resize(static_cast<std::size_t>(in.tellg()));
      in.seekg(0);
      in.read(FDurable.data(), std::streamsize(FDurable.size()));
    }
  }
  void Disarm() { Arm(Mode::Count); }
  long Events() const {
    std::lock_guard<std::mutex> g(FMutex);
    return FEvents;
  }
  bool Triggered() const {
    std::lock_guard<std::mutex> g(FMutex);
    return FTriggered;
  }

  // Rewrites the tracked file as the disk holds it after the power cut.
  void ApplyPowerCut(std::uint32_t seed, bool keepSome) {
    std::lock_guard<std::mutex> g(FMutex);
    std::vector<char> image = FDurable;
    std::mt19937 rng(seed);
    for (const Op& op : FPending) {
      if (op.Truncate) {
        if (!keepSome || rng() % 2 == 0) continue;
        image.resize(std::size_t(op.Pos), '\0');
        continue;
      }
      if (!keepSome) continue;
      for (std::size_t at = 0; at < op.Bytes.size(); at += 4096) {
        if (rng() % 2 == 0) continue;
        const std::size_t n = std::min<std::size_t>(4096, op.Bytes.size() - at);
        const std::size_t pos = std::size_t(op.Pos) + at;
        if (image.size() < pos + n) image.resize(pos + n, '\0');
        std::memcpy(image.data() + pos, op.Bytes.data() + at, n);
      }
    }
    std::ofstream out(FRawPath, std::ios::binary | std::ios::trunc);
    out.write(image.data(), std::streamsize(image.size()));
  }

  // FileFaultHook
  std::int64_t BeforeWrite(int fd, std::int64_t pos, std::int64_t count, const void* data,
                           int& err) override {
    std::lock_guard<std::mutex> g(FMutex);
    std::int64_t allowed = count;
    if (!Event(err)) {
      allowed = 0;
      if (FCut >= 0 && FEvents - 1 == FTarget) allowed = std::min(FCut, count);
    }
    if (allowed > 0 && Tracked(fd)) {
      Op op;
      op.Pos = pos;
      op.Bytes.assign(static_cast<const char*>(data), static_cast<const char*>(data) + allowed);
      FPending.push_back(std::move(op));
    }
    return allowed;
  }
  bool BeforeTruncate(int fd, std::int64_t size, int& err) override {
    std::lock_guard<std::mutex> g(FMutex);
    if (!Event(err)) return false;
    if (Tracked(fd)) {
      Op op;
      op.Truncate = true;
      op.Pos = size;
      FPending.push_back(std::move(op));
    }
    return true;
  }
  bool BeforeSync(int, int& err) override {
    std::lock_guard<std::mutex> g(FMutex);
    if (FDead) {
      err = EIO;
      return false;
    }
    return true;
  }
  void AfterSync(int fd) override {
    std::lock_guard<std::mutex> g(FMutex);
    if (!Tracked(fd)) return;
    for (const Op& op : FPending) {
      if (op.Truncate) {
        FDurable.resize(std::size_t(op.Pos), '\0');
        continue;
      }
      const std::size_t end = std::size_t(op.Pos) + op.Bytes.size();
      if (FDurable.size() < end) FDurable.resize(end, '\0');
      std::memcpy(FDurable.data() + op.Pos, op.Bytes.data(), op.Bytes.size());
    }
    FPending.clear();
  }
  bool BeforePathChange(const char*, const std::string&, int& err) override {
    std::lock_guard<std::mutex> g(FMutex);
    return Event(err);
  }

 private:
  struct Op {
    bool Truncate = false;
    std::int64_t Pos = 0;
    std::vector<char> Bytes;
  };

  static std::string Real(const std::string& path) {
    char buf[PATH_MAX];
    if (::realpath(path.c_str(), buf) != nullptr) return buf;
    return path;
  }

  // Counts one event; false when it must fail (err set).
  bool Event(int& err) {
    const long n = FEvents++;
    if (FDead) {
      err = EIO;
      return false;
    }
    if (FMode == Mode::Count || n != FTarget) return true;
    FTriggered = true;
    err = FMode == Mode::Fail ? FError : EIO;
    if (FMode != Mode::Fail) FDead = true;
    return false;
  }

  bool Tracked(int fd) const {
    char buf[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
    if (n <= 0) return false;
    return std::string(buf, std::size_t(n)) == FPath;
  }

  mutable std::mutex FMutex;
  std::string FPath;
  std::string FRawPath;
  Mode FMode = Mode::Count;
  long FTarget = -1;
  std::int64_t FCut = -1;
  int FError = EIO;
  long FEvents = 0;
  bool FDead = false;
  bool FTriggered = false;
  std::vector<char> FDurable;
  std::vector<Op> FPending;
};

}  // namespace toto::test
