// Pages that pass through a cache far smaller than the file: clean pages are read
// again from their file, changed pages come back from the spill file with their
// change; a changed page read back and evicted again unchanged keeps its change
// (for Flush) and loses it on Undo like any other unflushed change.
#include <gtest/gtest.h>

#include "tests/engine/storage/pages/pages_fixture.h"

namespace tdb::test {
namespace {

class EvictedPages : public toto::test::OnEachFileSystem {};
INSTANTIATE_TEST_SUITE_P(, EvictedPages, toto::test::EachFileSystem(), toto::test::FileSystemName);

constexpr int kTile = 8192;
constexpr int kCacheKb = 64;  // 8 tiles
constexpr int kPages = 40;    // one tile each, five times the cache

std::int32_t Value(int page, int version) { return page * 100 + version; }

enum class TEnd { Flush, Undo };

struct TEvictionCase {
  const char* Name;
  bool Change;        // version 2 written over the flushed version 1
  bool ChangeAgain;   // version 3 written after version 2 was read back
  TEnd End;
  int Expected;       // the version the pages show at the end
};

TEST_P(EvictedPages, PagesRoundTripThroughASmallCache) {
  const TEvictionCase cases[] = {
      {"clean pages", false, false, TEnd::Flush, 1},
      {"changed, read back unchanged, flushed", true, false, TEnd::Flush, 2},
      {"changed, read back unchanged, undone", true, false, TEnd::Undo, 1},
      {"changed again after reading back, flushed", true, true, TEnd::Flush, 3},
      {"changed again after reading back, undone", true, true, TEnd::Undo, 1},
  };
  for (const TEvictionCase& c : cases) {
    SCOPED_TRACE(c.Name);
    PagesFixture f;
    f.Pm.UnregisterClient(kSession);
    f.Pm.RegisterClient(kSession, kCacheKb);
    auto file = f.NewFile("evict.tdbt", kTile);
    auto site = file->CreatePageSite();
    auto writeAll = [&](int version) {
      for (int n = 0; n < kPages; ++n) {
        site->InitPage(n);
        site->WriteInt32(0, Value(n, version));
      }
      site->UnloadPage();
    };
    // Two passes: the first starts with the pages used last (still cached), the
    // second with those used first; every page is evicted between its two reads.
    auto readAll = [&](int version) {
      for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < kPages; ++i) {
          const int n = pass == 0 ? kPages - 1 - i : i;
          site->LoadPage(n);
          ASSERT_EQ(site->ReadInt32(0), Value(n, version)) << "page " << n << ", pass " << pass;
        }
      site->UnloadPage();
    };

    writeAll(1);
    file->Flush();
    ASSERT_EQ(f.Pm.GetSpilledSize(), 0);
    int current = 1;
    if (c.Change) {
      writeAll(current = 2);
      ASSERT_GT(f.Pm.GetSpilledSize(), 0);
    }
    readAll(current);
    // Clean pages never reach the spill file; changed ones read back and evicted
    // again unchanged keep one slot each, not one per eviction.
    if (!c.Change) EXPECT_EQ(f.Pm.GetSpilledSize(), 0);
    else EXPECT_LE(f.Pm.GetSpilledSize(), static_cast<std::int64_t>(kPages) * kTile);
    if (c.ChangeAgain) {
      writeAll(current = 3);
      readAll(current);
    }
    if (c.End == TEnd::Flush) file->Flush();
    else file->Undo();
    EXPECT_EQ(f.Pm.GetSpilledSize(), 0);
    readAll(c.Expected);
    const auto disk = f.FileBytes("evict.tdbt");
    ASSERT_EQ(disk.size(), static_cast<std::size_t>(kPages) * kTile);
    for (int n = 0; n < kPages; ++n) {
      const std::uint8_t* p = disk.data() + static_cast<std::size_t>(n) * kTile;
      ASSERT_EQ(p[0] | (p[1] << 8), Value(n, c.Expected)) << "page " << n << " on disk";
    }
    EXPECT_EQ(f.LogText().find("Cache size is over limit"), std::string::npos);
  }
}

// A sibling client changes the page size while a site holds a page: reading through
// the site afterwards addresses the file by the new page size.
TEST_P(EvictedPages, ReadAtFollowsAPageSizeChangedByAnotherClient) {
  PagesFixture f;
  auto file = f.NewFile("sized.tdbt", 4096);
  auto site = file->CreatePageSite();
  for (int n = 0; n < 4; ++n) {
    site->InitPage(n);
    site->WriteInt32(0, Value(n, 1));
  }
  file->Flush();
  std::int32_t value = 0;
  site->ReadAt(4096, &value, 4);  // page 1 at 4096 bytes a page
  ASSERT_EQ(value, Value(1, 1));
  auto sibling = file->CreateSibling();
  sibling->SetPageSize(kTile);
  // Byte 8192 is page 2 in the file; at 8192 bytes a page it is page 1.
  site->ReadAt(kTile, &value, 4);
  EXPECT_EQ(value, Value(2, 1));
  EXPECT_EQ(site->GetPageNo(), 1);
  EXPECT_EQ(site->GetPageSize(), kTile);
}

}  // namespace
}  // namespace tdb::test
