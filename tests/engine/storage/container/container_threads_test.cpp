// Threads of one process on one container: clients of their own and one shared
// client, reading, writing and committing at once; and the background thread's
// failures.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "engine/storage/container/compound_file_intf.h"
#include "engine/storage/errors/exceptions.h"
#include "tests/engine/storage/container/container_test_util.h"
#include "tests/support/fault_file_layer.h"
#include "tests/support/temp_dir.h"

namespace tdb {
namespace {

constexpr std::int64_t kTile = 8192;

// One thread's work: its own files through its own client and through the shared
// one, each write read back at once, commits now and then, and reads of the other
// thread's files (which must always have a size the other thread wrote).
void Worker(TdwCompoundFileIntf& own, TdwCompoundFileIntf& shared, int id, std::uint32_t seed,
            std::atomic<int>& failures) {
  std::mt19937 rng(seed);
  for (int step = 0; step < 150; ++step) {
    TdwCompoundFileIntf& cf = rng() % 2 ? own : shared;
    const std::string name = "t" + std::to_string(id) + "_" + std::to_string(rng() % 4);
    const std::size_t tiles = 1 + rng() % 3;
    const std::string data(tiles * kTile, char('a' + (step + id) % 26));
    int h = cf.CreateFile(name);
    if (h < 0) {
      // The other thread holds a lock just now.
      if (cf.GetLastError() != 32) ++failures;
      continue;
    }
    if (cf.FileWrite(h, data.data(), std::int64_t(data.size()), 0) != std::int64_t(data.size()))
      ++failures;
    std::string back(data.size(), '\0');
    if (cf.FileRead(h, back.data(), std::int64_t(back.size()), 0) != std::int64_t(back.size()) ||
        back != data)
      ++failures;
    if (rng() % 4 == 0 && !cf.FlushFile(h)) ++failures;
    cf.CloseFile(h);
    const std::string other = "t" + std::to_string(1 - id) + "_" + std::to_string(rng() % 4);
    h = cf.OpenFile(other, fmOpenRead | fmShareDenyNone);
    if (h >= 0) {
      const std::int64_t size = cf.GetFileSize(h);
      if (size % kTile != 0) ++failures;
      cf.CloseFile(h);
    }
  }
}

TEST(ContainerThreads, TwoThreadsReadWriteAndCommitOneContainer) {
  toto::test::TempDir dir;
  const std::string name = dir.File("th.tdbd");
  TdwCompoundFileIntf shared(name);
  shared.NewFile();
  shared.SetCacheBudget(16 * kTile);
  shared.Open();
  TdwCompoundFileIntf a(name), b(name);
  a.Open();
  b.Open();
  std::atomic<int> failures{0};
  std::thread ta([&] { Worker(a, shared, 0, 11, failures); });
  std::thread tb([&] { Worker(b, shared, 1, 22, failures); });
  ta.join();
  tb.join();
  EXPECT_EQ(failures.load(), 0) << "seeds 11 and 22";
  a.Close();
  b.Close();
  shared.Close();
  EXPECT_EQ(shared.PerformCheck([](const std::string& f, const std::string& m) {
    ADD_FAILURE() << f << ": " << m;
  }), 0);
}

TEST(ContainerThreads, AFailureOfTheBackgroundThreadReleasesItsLockAndIsReportedNext) {
  toto::test::TempDir dir;
  const std::string name = dir.File("bg.tdbd");
  TdwCompoundFileIntf cf(name);
  cf.NewFile();
  cf.Open();
  test::PutFile(cf, "f", "before");
  toto::test::FaultFileLayer layer(name);
  layer.Arm(toto::test::FaultFileLayer::Mode::Fail, 0, -1, ENOSPC);
  const int h = cf.OpenFile("f", fmOpenReadWrite | fmShareDenyNone);
  ASSERT_EQ(cf.FileWrite(h, "after!", 6, 0), 6);  // kept until the thread commits
  for (int i = 0; i < 100 && !layer.Triggered(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(layer.Triggered()) << "the background thread did not commit";
  // Another open of the container (its own file locks) gets the write lock at once.
  TdwCompoundFileIntf other(name);
  other.SetSharedAccess(false);
  other.Open();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(other.BeginWrite()) << "the failed thread kept the write lock";
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  other.EndWrite();
  other.Close();
  // The failure comes with the next call, once.
  try {
    cf.GetFileSize(h);
    ADD_FAILURE() << "the failure of the background thread was not reported";
  } catch (const EdwCompoundFileError& e) {
    EXPECT_NE(std::string(e.what()).find("not enough space"), std::string::npos) << e.what();
  }
  EXPECT_GE(cf.GetFileSize(h), 0);
  cf.CloseFile(h);
  cf.Close();
  EXPECT_EQ(cf.PerformCheck(nullptr), 0);
}

}  // namespace
}  // namespace tdb
