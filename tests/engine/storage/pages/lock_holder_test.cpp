// The manager's lock-order check knows which thread holds its lock, and the manager can
// be used from destructors that run while a thread ends (its thread-local objects).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/engine/storage/pages/pages_fixture.h"

namespace tdb::test {
namespace {

class PageManagerLockHolder : public toto::test::OnEachFileSystem {};
INSTANTIATE_TEST_SUITE_P(, PageManagerLockHolder, toto::test::EachFileSystem(),
                         toto::test::FileSystemName);

// A call that reaches the file system is refused while the calling thread holds the
// manager's lock, and only then: the same call waits while another thread holds it.
TEST_P(PageManagerLockHolder, LockOrderCheckRefusesOnlyTheHoldingThread) {
  PagesFixture f;
  auto file = f.NewFile("Quoten.tdbt", 4096);
  file->NewPage(0).WriteInt32(0, 7);
  {
    TTdbPMGuard guard(f.Pm);
    EXPECT_NE(MessageOf<ETdbPageManager>([&] { file->Flush(); }).find("(lock order)"),
              std::string::npos);
  }

  std::atomic<bool> held{false};
  std::thread holder([&] {
    TTdbPMGuard guard(f.Pm);
    held = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  });
  while (!held) std::this_thread::yield();
  EXPECT_NO_THROW(file->Flush());
  holder.join();
  EXPECT_EQ(f.FileBytes("Quoten.tdbt").at(0), 7);
}

// A worker's thread-local object that outlives the worker's first use of the manager
// flushes and closes a storage from its destructor as the thread ends.
struct ClosesAtThreadEnd {
  std::unique_ptr<TTdbClientStorage> File;
  ~ClosesAtThreadEnd() {
    if (!File) return;
    File->Flush();
    File->Close();
  }
};

TEST_P(PageManagerLockHolder, ThreadLocalDestructorUsesTheManagerAsTheThreadEnds) {
  PagesFixture f;
  std::string error;
  std::thread worker([&] {
    thread_local ClosesAtThreadEnd closer;
    try {
      closer.File = f.NewFile("Tipp.tdbt", 4096);
      closer.File->NewPage(0).WriteInt32(0, 42);
    } catch (const std::exception& e) {
      error = e.what();
    }
  });
  worker.join();
  EXPECT_EQ(error, "");
  EXPECT_EQ(f.Pm.OpenStorageCount(), 0);
  EXPECT_EQ(f.FileBytes("Tipp.tdbt").at(0), 42);
}

}  // namespace
}  // namespace tdb::test
