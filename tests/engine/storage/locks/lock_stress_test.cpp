// Several processes take the table write lock over and over and increment a counter
// kept in a shared file under that lock. Every increment must survive.
//
// TOTO_LOCKS_STRESS_ROUNDS sets the increments per process (default 150) for a
// longer run outside the regular suite.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

#include "engine/storage/fs/os_file_system.h"
#include "engine/storage/locks/lock_file.h"
#include "tests/engine/storage/locks/lock_test_support.h"
#include "tests/support/helper_process.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace tdb;

constexpr int kProcesses = 4;
constexpr std::uint32_t kSeed = 20240611;

std::int64_t ReadCounter(TdwFileSystem& fs, int handle) {
  std::array<std::uint8_t, 8> b{};
  if (fs.FileRead(handle, b.data(), 8, 0) != 8) return -1;
  std::int64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | b[i];
  return v;
}

bool WriteCounter(TdwFileSystem& fs, int handle, std::int64_t v) {
  std::array<std::uint8_t, 8> b{};
  for (int i = 0; i < 8; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
  return fs.FileWrite(handle, b.data(), 8, 0) == 8;
}

// args: dir, process number, increments, seed, mode. Increments the counter under the
// write lock, taken directly or through an upgrade lock as a seeded coin decides. Mode
// "stay" logs in once; "churn" logs in and out around every increment, so that the
// lock file is deleted and made anew while others are arriving.
TOTO_TEST_HELPER(lock_stress_worker) {
  const std::string dir = args.at(0);
  const int number = std::stoi(args.at(1));
  const int rounds = std::stoi(args.at(2));
  std::mt19937 random(static_cast<std::uint32_t>(std::stoul(args.at(3))) + number);
  TdwOSFileSystem fs;
  const int counter = fs.OpenFile(dir + "/counter", fmOpenReadWrite | fmShareDenyNone);
  if (counter < 0) return 2;
  // All workers log in and start at once, so they contend from the first round.
  locktest::Signal(dir, "ready" + std::to_string(number));
  if (!locktest::Await(dir, "start")) return 8;
  const bool churn = args.at(4) == "churn";
  try {
    TTdbLockFile session(fs);
    session.SetSessionId(100 + number);
    if (!churn) session.LogIn(locktest::BaseName(dir), 6, false);
    for (int i = 0; i < rounds; ++i) {
      if (churn) session.LogIn(locktest::BaseName(dir), 6, false);
      if (random() % 2 == 0) {
        if (!session.LockTable(tltNone, tltWrite, false)) return 3;
      } else {
        if (!session.LockTable(tltNone, tltUpgrade, false)) return 4;
        if (!session.LockTable(tltUpgrade, tltWrite, false)) return 5;
      }
      const std::int64_t value = ReadCounter(fs, counter);
      // Now and then stay inside the lock a while, so that a second writer let in
      // by mistake would lose increments.
      if (random() % 4 == 0) std::this_thread::sleep_for(std::chrono::microseconds(500));
      if (value < 0 || !WriteCounter(fs, counter, value + 1)) return 6;
      session.UnlockTable(tltWrite, tltNone);
      if (churn) session.LogOut();
    }
    session.LogOut();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "stress worker %d: %s\n", number, e.what());
    return 7;
  }
  fs.CloseFile(counter);
  return 0;
}

// Runs the workers in `mode` and checks the counter; returns the time taken in ms.
long long RunWorkers(const std::string& mode, int rounds) {
  toto::test::TempDir dir;
  TdwOSFileSystem fs;
  const int counter = fs.CreateFile(dir.File("counter"));
  EXPECT_GE(counter, 0);
  EXPECT_TRUE(WriteCounter(fs, counter, 0));

  std::vector<toto::test::HelperProcess> workers;
  for (int p = 0; p < kProcesses; ++p)
    workers.push_back(toto::test::SpawnHelper(
        "lock_stress_worker",
        {dir.Path(), std::to_string(p), std::to_string(rounds), std::to_string(kSeed), mode}));
  for (int p = 0; p < kProcesses; ++p)
    EXPECT_TRUE(locktest::Await(dir.Path(), "ready" + std::to_string(p)));
  const auto start = std::chrono::steady_clock::now();
  locktest::Signal(dir.Path(), "start");
  for (int p = 0; p < kProcesses; ++p)
    EXPECT_EQ(workers[p].Wait(std::chrono::seconds(100)), 0) << "worker " << p << ", seed " << kSeed;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start).count();

  EXPECT_EQ(ReadCounter(fs, counter), static_cast<std::int64_t>(kProcesses) * rounds)
      << "seed " << kSeed;
  fs.CloseFile(counter);
  EXPECT_FALSE(locktest::FileExists(locktest::LockPath(dir.Path()))) << "the last one deleted it";
  EXPECT_FALSE(locktest::FileExists(locktest::MovePath(dir.Path())));
  std::printf("lock stress (%s): %d processes x %d increments in %lld ms\n", mode.c_str(),
              kProcesses, rounds, static_cast<long long>(ms));
  return ms;
}

int RoundsFromEnvironment(int fallback) {
  const char* env = std::getenv("TOTO_LOCKS_STRESS_ROUNDS");
  return env ? std::atoi(env) : fallback;
}

TEST(LockStress, WriteLockedIncrementsAllSurvive) { RunWorkers("stay", RoundsFromEnvironment(150)); }

TEST(LockStress, IncrementsSurviveSessionsComingAndGoing) {
  RunWorkers("churn", RoundsFromEnvironment(60));
}

}  // namespace
