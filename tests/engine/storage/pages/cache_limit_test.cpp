// The soft cache limit: trimming the pools, dropping unused buffers, and the warning
// when pinned or changed buffers alone exceed it.
#include <gtest/gtest.h>

#include "tests/engine/storage/pages/pages_fixture.h"

namespace tdb::test {
namespace {

class CacheLimit : public toto::test::OnEachFileSystem {};
INSTANTIATE_TEST_SUITE_P(, CacheLimit, toto::test::EachFileSystem(), toto::test::FileSystemName);


constexpr int kTile = 8192;
const char* kWarning = "Cache size is over limit (65536) but cannot be reduced";

// A fixture whose session allows 64 KB (8 tiles) and a file of `tiles` tiles whose
// tile n holds n at offset 0.
struct SmallCache : PagesFixture {
  std::unique_ptr<TTdbClientStorage> File;
  explicit SmallCache(int tiles) {
    Pm.UnregisterClient(kSession);
    Pm.RegisterClient(kSession, 64);
    File = NewFile("big.tdbt");
    auto site = File->CreatePageSite();
    for (int n = 0; n < tiles; ++n) {
      site->InitPage(n);
      site->WriteInt32(0, n);
      File->Flush();  // made pages are changes, kept until flushed
    }
    site.reset();
    File->Flush();
  }
};

TEST_P(CacheLimit, ScanningStaysWithinTheLimitWithoutWarning) {
  SmallCache f(40);
  EXPECT_EQ(f.Pm.GetCacheLimit(), 64 * 1024);
  auto site = f.File->CreatePageSite();
  for (int round = 0; round < 2; ++round) {
    for (int n = 0; n < 40; ++n) {
      site->LoadPage(n);
      ASSERT_EQ(site->ReadInt32(0), n);
      // One buffer beyond the limit at most: the one just loaded.
      ASSERT_LE(f.Pm.GetCacheSize(), 64 * 1024 + kTile) << "page " << n;
    }
  }
  EXPECT_EQ(f.LogText().find(kWarning), std::string::npos);
}

TEST_P(CacheLimit, PinnedWorkingSetAboveTheLimitKeepsWorkingAndWarns) {
  SmallCache f(20);
  std::vector<std::unique_ptr<TTdbStoragePageSite>> pinned;
  for (int n = 0; n < 12; ++n) {
    pinned.push_back(f.File->CreatePageSite());
    pinned.back()->LoadPage(n);
  }
  for (int n = 0; n < 12; ++n) EXPECT_EQ(pinned[n]->ReadInt32(0), n);
  EXPECT_GE(f.Pm.GetCacheSize(), 12 * kTile);
  // The warning is a severity-2 line: "War", time stamp, message.
  std::string log = f.LogText();
  std::size_t at = log.find(kWarning);
  ASSERT_NE(at, std::string::npos) << log;
  std::size_t lineStart = log.rfind("\r\n", at);
  lineStart = lineStart == std::string::npos ? 0 : lineStart + 2;
  EXPECT_EQ(log.substr(lineStart, 4), "War ");
  EXPECT_EQ(at - lineStart, 4u + 23u + 1u);

  // Changed buffers are kept as well, even when no site pins them.
  pinned[5]->WriteInt32(4, 55);
  pinned.clear();
  auto site = f.File->CreatePageSite();
  for (int n = 12; n < 20; ++n) site->LoadPage(n);
  site->LoadPage(5);
  EXPECT_EQ(site->ReadInt32(4), 55);
}

TEST_P(CacheLimit, UnregisteringTrimsAndPoolsRecycleBuffers) {
  SmallCache f(8);
  auto site = f.File->CreatePageSite();
  for (int n = 0; n < 8; ++n) site->LoadPage(n);
  const std::int64_t before = f.Pm.GetCacheSize();
  EXPECT_GE(before, 8 * kTile);
  // Closing hands the buffers to the pools; a new storage takes them from there.
  site.reset();
  f.File->Close();
  EXPECT_EQ(f.Pm.GetPooledSize(), f.Pm.GetCacheSize());
  auto again = f.Client("big.tdbt");
  again->Open(true, false);
  auto reader = again->CreatePageSite();
  for (int n = 0; n < 4; ++n) reader->LoadPage(n);
  // The pools were over the limit, so they were halved first; the rest was reused.
  EXPECT_EQ(f.Pm.GetPooledSize(), 0);
  EXPECT_EQ(f.Pm.GetCacheSize(), 4 * kTile);
  // Without a session the limit is 0: everything that is not pinned is given back.
  f.Pm.UnregisterClient(kSession);
  EXPECT_EQ(f.Pm.GetCacheLimit(), 0);
  EXPECT_EQ(f.Pm.GetCacheSize(), kTile);  // the tile the reader pins
  EXPECT_EQ(reader->ReadInt32(0), 3);
}

}  // namespace
}  // namespace tdb::test
