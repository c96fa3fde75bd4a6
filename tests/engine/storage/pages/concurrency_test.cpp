// Sessions on several threads sharing one manager: writers on files of their own,
// readers on one shared file, under a small cache limit so that buffers move between
// storages and pools all the time.
#include <gtest/gtest.h>

#include <thread>

#include "tests/engine/storage/pages/pages_fixture.h"

namespace tdb::test {
namespace {

class PageManagerThreads : public toto::test::OnEachFileSystem {};
INSTANTIATE_TEST_SUITE_P(, PageManagerThreads, toto::test::EachFileSystem(), toto::test::FileSystemName);


// Writers and readers all share the manager's single 96 KB limit, so the pages they use exceed the
// cache together and buffers must be evicted and reused across threads.
TEST_P(PageManagerThreads, WritersAndReadersShareCacheAndPools) {
  PagesFixture f;
  f.Pm.UnregisterClient(kSession);
  f.Pm.RegisterClient(kSession, 96);  // 12 tiles for everybody
  constexpr int kPages = 40;
  {
    // The shared file gets its own scope, so its storage is flushed and closed before the readers
    // open it. Page n holds n * 3.
    auto shared = f.NewFile("shared.tdbt", 4096);
    auto site = shared->CreatePageSite();
    for (int n = 0; n < kPages; ++n) {
      site->InitPage(n);
      site->WriteInt32(0, n * 3);
    }
    site.reset();
    shared->Flush();
  }
  constexpr int kWriters = 2, kReaders = 2;
  std::vector<std::string> errors(kWriters + kReaders);
  std::vector<std::thread> threads;
  for (int t = 0; t < kWriters; ++t) {
    threads.emplace_back([&f, &errors, t] {
      // Each thread catches its own exception and stores the text in its slot; one escaping a
      // std::thread would terminate the process. After join, a slot's index names the failing
      // thread.
      try {
        auto file = f.Client("own" + std::to_string(t) + ".tdbt", 4096, nullptr, 10 + t);
        file->NewStorage();
        auto site = file->CreatePageSite();
        for (int round = 0; round < 3; ++round) {
          for (int n = 0; n < kPages; ++n) {
            site->InitPage(n);
            // Round r writes n + r at offset 4 * r. The check after Invalidate expects all three
            // rounds' values on every page.
            site->WriteInt32(4 * round, n + round);
          }
          file->Flush();
        }
        file->Invalidate();
        for (int n = 0; n < kPages; ++n) {
          site->LoadPage(n);
          for (int round = 0; round < 3; ++round)
            if (site->ReadInt32(4 * round) != n + round) throw std::runtime_error("bad value");
        }
      } catch (const std::exception& e) {
        errors[t] = e.what();
      }
    });
  }
  for (int r = 0; r < kReaders; ++r) {
    threads.emplace_back([&f, &errors, r] {
      try {
        auto file = f.Client("shared.tdbt", 4096, nullptr, 20 + r);
        file->Open(true, false);
        auto site = file->CreatePageSite();
        for (int round = 0; round < 6; ++round)
          for (int n = 0; n < kPages; ++n) {
            // Stride 7 shares no factor with 40, so each round visits all 40 pages once, in a
            // scattered order. For example, n = 1, r = 1 loads page 8 and expects 24.
            site->LoadPage((n * 7 + r) % kPages);
            if (site->ReadInt32(0) != (n * 7 + r) % kPages * 3) throw std::runtime_error("bad value");
          }
      } catch (const std::exception& e) {
        errors[kWriters + r] = e.what();
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (std::size_t t = 0; t < errors.size(); ++t) EXPECT_EQ(errors[t], "") << "thread " << t;
  // Every storage was owned by a thread-local unique_ptr, so none may still be open once all
  // threads have ended.
  EXPECT_EQ(f.Pm.OpenStorageCount(), 0);
}

}  // namespace
}  // namespace tdb::test
