// What the cache holds in memory: buffers reused from the pools never show bytes of
// their former tile, changed pages leave memory through the spill file when the cache
// is full and come back unchanged, and the file system is never called while the
// manager's lock is held.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "tests/engine/storage/pages/pages_fixture.h"
#include "tests/support/faulty_file_system.h"

namespace tdb::test {
namespace {

class PageMemory : public toto::test::OnEachFileSystem {};
INSTANTIATE_TEST_SUITE_P(, PageMemory, toto::test::EachFileSystem(), toto::test::FileSystemName);

constexpr int kTile = 8192;

TEST_P(PageMemory, ReusedBufferShowsNoBytesPastTheEndOfTheFile) {
  PagesFixture f;
  // A file whose last tile is short: one full tile of 0xAA, then 100 bytes of 0x11.
  std::vector<std::uint8_t> bytes(kTile, 0xAA);
  bytes.insert(bytes.end(), 100, 0x11);
  f.Files.Put("short.tdbt", bytes);
  auto file = f.Client("short.tdbt", kTile);
  file->Open(true, false);
  auto site = file->CreatePageSite();
  site->LoadPage(0);
  ASSERT_EQ(site->ReadInt8(kTile - 1), static_cast<std::int8_t>(0xAA));
  // The buffer of tile 0 goes back to the pool, and tile 1 is read into it.
  site->UnloadPage();
  file->Invalidate();
  ASSERT_GT(f.Pm.GetPooledSize(), 0);
  site->LoadPage(1);
  EXPECT_EQ(site->ReadInt8(99), 0x11);
  for (int offset : {100, 101, 4096, kTile - 1})
    EXPECT_EQ(site->ReadInt8(offset), 0) << "offset " << offset << " keeps a byte of tile 0";
}

TEST_P(PageMemory, ChangedPagesLeaveMemoryThroughTheSpillFile) {
  PagesFixture f;
  f.Pm.UnregisterClient(kSession);
  f.Pm.RegisterClient(kSession, 64);  // 8 tiles
  constexpr int kPages = 200;         // 100 tiles, none flushed
  auto file = f.NewFile("big.tdbt", 4096);
  auto site = file->CreatePageSite();
  for (int n = 0; n < kPages; ++n) {
    site->InitPage(n);
    site->WriteInt32(0, n * 7 + 1);
    ASSERT_LE(f.Pm.GetCacheSize(), 64 * 1024 + kTile) << "page " << n;
  }
  EXPECT_GT(f.Pm.GetSpilledSize(), 0);
  EXPECT_EQ(f.LogText().find("Cache size is over limit"), std::string::npos);
  for (int n = 0; n < kPages; ++n) {
    site->LoadPage(n);
    ASSERT_EQ(site->ReadInt32(0), n * 7 + 1) << "page " << n;
  }
  // Undo drops the spilled changes as well: nothing of them reaches the file.
  site->UnloadPage();
  file->Undo();
  EXPECT_EQ(f.Pm.GetSpilledSize(), 0);
  EXPECT_EQ(file->GetPageCount(), 0);
  // Written again and flushed, every page reaches the file in order.
  for (int n = 0; n < kPages; ++n) {
    site->InitPage(n);
    site->WriteInt32(8, n);
  }
  site->UnloadPage();
  file->Flush();
  EXPECT_EQ(f.Pm.GetSpilledSize(), 0);
  const auto disk = f.FileBytes("big.tdbt");
  ASSERT_EQ(disk.size(), static_cast<std::size_t>(kPages) * 4096);
  for (int n = 0; n < kPages; ++n) {
    ASSERT_EQ(disk[static_cast<std::size_t>(n) * 4096 + 8], n % 256) << "page " << n;
    ASSERT_EQ(disk[static_cast<std::size_t>(n) * 4096], 0) << "page " << n;
  }
}

// A file system that, on every call, asks another thread to use the page manager: if
// the calling thread held the manager's lock, that thread would wait, as a thread
// holding a container's lock would deadlock.
class LockProbe : public toto::test::FaultyFileSystem {
 public:
  LockProbe(TdwFileSystem& inner, TTdbPageManager& pm) : FaultyFileSystem(inner), FPm(pm) {}
  int Calls = 0;
  int Blocked = 0;

  std::int64_t FileRead(int h, void* d, std::int64_t n, std::int64_t p) override {
    Probe();
    return FaultyFileSystem::FileRead(h, d, n, p);
  }
  std::int64_t FileWrite(int h, const void* d, std::int64_t n, std::int64_t p) override {
    Probe();
    return FaultyFileSystem::FileWrite(h, d, n, p);
  }
  std::int64_t GetFileSize(int h) override {
    Probe();
    return FaultyFileSystem::GetFileSize(h);
  }
  void SetFileSize(int h, std::int64_t size) override {
    Probe();
    FaultyFileSystem::SetFileSize(h, size);
  }
  int OpenFile(const std::string& path, std::uint32_t mode) override {
    Probe();
    return FaultyFileSystem::OpenFile(path, mode);
  }
  void CloseFile(int h) override {
    Probe();
    FaultyFileSystem::CloseFile(h);
  }
  bool FlushFile(int h) override {
    Probe();
    return FaultyFileSystem::FlushFile(h);
  }

 private:
  void Probe() {
    ++Calls;
    auto other = std::async(std::launch::async, [this] { return FPm.GetCacheSize(); });
    if (other.wait_for(std::chrono::seconds(5)) != std::future_status::ready) ++Blocked;
    other.wait();
  }
  TTdbPageManager& FPm;
};

TEST_P(PageMemory, FileSystemIsNeverCalledUnderTheManagersLock) {
  PagesFixture f;
  LockProbe probe(f.Fs, f.Pm);
  auto file = std::make_unique<TTdbClientStorage>(f.Pm, nullptr, kSession, probe);
  file->SetName("probe.tdbt");
  file->SetPageSize(4096);
  file->NewStorage();
  auto site = file->CreatePageSite();
  for (int n = 0; n < 8; ++n) {
    site->InitPage(n);
    site->WriteInt32(0, n);
  }
  file->Flush(true);
  file->Invalidate();
  for (int n = 0; n < 8; ++n) {
    site->LoadPage(n);
    EXPECT_EQ(site->ReadInt32(0), n);
  }
  file->UpdateDir();
  file->Undo();
  site.reset();
  file->Close();
  EXPECT_GT(probe.Calls, 10);
  EXPECT_EQ(probe.Blocked, 0);
}

}  // namespace
}  // namespace tdb::test
