// Several processes on one container: writers see each other's files once the
// write lock is released; ten readers hold all read bytes and an eleventh gives up;
// a process killed inside an update leaves nothing of it.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "engine/storage/container/compound_file_intf.h"
#include "tests/engine/storage/container/container_test_util.h"
#include "tests/support/helper_process.h"
#include "tests/support/temp_dir.h"

namespace tdb {
namespace {

using namespace std::chrono_literals;

void Touch(const std::string& path) { std::ofstream(path) << "x"; }
bool Exists(const std::string& path) { return std::ifstream(path).good(); }

// args: container, own tag, other tag, file count. Writes its files one write lock
// at a time, then waits until all files of the other writer are there.
TOTO_TEST_HELPER(container_writer) {
  TdwCompoundFileIntf cf(args[0]);
  cf.Open();
  const int count = std::stoi(args[3]);
  for (int i = 0; i < count; ++i) {
    const std::string name = args[1] + std::to_string(i);
    while (!cf.BeginWrite()) {}
    test::PutFile(cf, name, std::string(1000 + i * 3000, char('a' + i % 26)) + name);
    cf.EndWrite();
  }
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  for (;;) {
    int seen = 0;
    for (int i = 0; i < count; ++i) {
      const std::string name = args[2] + std::to_string(i);
      const std::string expect = std::string(1000 + i * 3000, char('a' + i % 26)) + name;
      if (test::GetFile(cf, name) == expect) ++seen;
    }
    if (seen == count) break;
    if (std::chrono::steady_clock::now() > deadline) return 2;
    std::this_thread::sleep_for(20ms);
  }
  cf.Close();
  return 0;
}

TEST(ContainerProcesses, TwoWritersSeeEachOthersFiles) {
  toto::test::TempDir dir;
  const std::string name = dir.File("shared.tdbd");
  TdwCompoundFileIntf cf(name);
  cf.NewFile();
  auto a = toto::test::SpawnHelper("container_writer", {name, "A", "B", "12"});
  auto b = toto::test::SpawnHelper("container_writer", {name, "B", "A", "12"});
  EXPECT_EQ(a.Wait(), 0);
  EXPECT_EQ(b.Wait(), 0);
  EXPECT_EQ(cf.PerformCheck([](const std::string& f, const std::string& m) {
    ADD_FAILURE() << f << ": " << m;
  }), 0);
}

// args: container, ready file, release file. Holds a logical read lock (and with it
// one byte of the lock area) until the release file appears.
TOTO_TEST_HELPER(container_reader) {
  TdwCompoundFileIntf cf(args[0]);
  cf.Open();
  if (!cf.BeginRead()) return 3;
  Touch(args[1]);
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!Exists(args[2])) {
    if (std::chrono::steady_clock::now() > deadline) return 2;
    std::this_thread::sleep_for(10ms);
  }
  cf.EndRead();
  cf.Close();
  return 0;
}

TEST(ContainerProcesses, EleventhReaderGivesUpWithSharingViolation) {
  toto::test::TempDir dir;
  const std::string name = dir.File("readers.tdbd");
  TdwCompoundFileIntf cf(name);
  cf.NewFile();
  cf.Open();
  test::PutFile(cf, "f", "content");
  // Wait until the background thread has released this process's locks.
  std::this_thread::sleep_for(200ms);
  std::vector<toto::test::HelperProcess> readers;
  for (int i = 0; i < 10; ++i)
    readers.push_back(toto::test::SpawnHelper(
        "container_reader", {name, dir.File("ready" + std::to_string(i)), dir.File("release")}));
  for (int i = 0; i < 10; ++i)
    ASSERT_TRUE(toto::test::WaitForFile(dir.File("ready" + std::to_string(i))));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(cf.OpenFile("f", 0x40), -1);
  EXPECT_EQ(cf.GetLastError(), 32);
  const auto waited = std::chrono::steady_clock::now() - start;
  // 100 rounds with pauses of 10 to 19 ms.
  EXPECT_GE(waited, 1000ms);
  EXPECT_LT(waited, 10000ms);
  Touch(dir.File("release"));
  for (auto& r : readers) EXPECT_EQ(r.Wait(), 0);
  EXPECT_EQ(test::GetFile(cf, "f"), "content");
  cf.Close();
}

// args: container, ready file, "end" to end the update. Inside an update: rewrites
// "Daten", changes its size (alone a size change commits at once) and creates
// "Index"; then waits to be killed, with time for several background commits.
TOTO_TEST_HELPER(container_update) {
  TdwCompoundFileIntf cf(args[0]);
  cf.Open();
  cf.BeginUpdate();
  const int h = cf.OpenFile("Daten", 0x42);
  if (h < 0 || cf.FileWrite(h, "neu", 3, 0) != 3) return 2;
  cf.SetFileSize(h, 20000);
  cf.CloseFile(h);
  test::PutFile(cf, "Index", "neu");
  if (args[2] == "end") cf.EndUpdate();
  Touch(args[1]);
  std::this_thread::sleep_for(60s);
  return 3;
}

TEST(ContainerProcesses, AKillInsideAnUpdateLeavesNothingOfItAndAfterItsEndAll) {
  for (const bool ended : {false, true}) {
    SCOPED_TRACE(ended ? "killed after the update ended" : "killed inside the update");
    toto::test::TempDir dir;
    const std::string name = dir.File("update.tdbd");
    TdwCompoundFileIntf cf(name);
    cf.NewFile();
    cf.Open();
    test::PutFile(cf, "Daten", "alt");
    cf.Close();
    auto writer = toto::test::SpawnHelper("container_update", {name, dir.File("ready"), ended ? "end" : "open"});
    ASSERT_TRUE(toto::test::WaitForFile(dir.File("ready")));
    std::this_thread::sleep_for(300ms);
    writer.Kill(SIGKILL);
    writer.Wait();

    EXPECT_EQ(cf.PerformCheck([](const std::string& f, const std::string& m) {
      ADD_FAILURE() << f << ": " << m;
    }), 0);
    cf.Open();
    const std::string daten = test::GetFile(cf, "Daten");
    EXPECT_EQ(daten.substr(0, 3), ended ? "neu" : "alt");
    EXPECT_EQ(daten.size(), ended ? 20000u : 3u);
    EXPECT_EQ(test::GetFile(cf, "Index"), ended ? "neu" : "<missing>");
    cf.Close();
  }
}

}  // namespace
}  // namespace tdb
