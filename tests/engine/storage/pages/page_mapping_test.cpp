// Where pages lie in tiles, in the geometry and in the files the manager writes.
#include <gtest/gtest.h>

#include "engine/storage/pages/page_geometry.h"
#include "tests/engine/storage/pages/pages_fixture.h"

namespace tdb::test {
namespace {

class PageMapping : public toto::test::OnEachFileSystem {};
INSTANTIATE_TEST_SUITE_P(, PageMapping, toto::test::EachFileSystem(), toto::test::FileSystemName);


TEST(PageGeometry, MapsPagesToTilesAndBack) {
  struct Case {
    int pageSize;
    int pageNo;
    std::int64_t tile;
    int offset;
    int bufferSize;
  } cases[] = {
      {4096, 0, 0, 0, 8192},      {4096, 1, 0, 4096, 8192},   {4096, 2, 1, 0, 8192},
      {4096, 7, 3, 4096, 8192},   {512, 17, 1, 512, 8192},    {256, 31, 0, 7936, 8192},
      {8192, 5, 5, 0, 8192},      {16384, 0, 0, 0, 16384},    {16384, 1, 2, 0, 16384},
      {16384, 3, 6, 0, 16384},    {32768, 2, 8, 0, 32768},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "page size " << c.pageSize << ", page " << c.pageNo);
    TdwPageGeometry g{c.pageSize, 8192};
    EXPECT_EQ(g.TileOfPage(c.pageNo), c.tile);
    EXPECT_EQ(g.OffsetOfPage(c.pageNo), c.offset);
    EXPECT_EQ(g.BufferSize(), c.bufferSize);
    // Back: the page that starts at the tile and offset found.
    EXPECT_EQ(g.FirstPageOfTile(c.tile) + c.offset / c.pageSize, c.pageNo);
  }
  // Counts round up both ways.
  EXPECT_EQ((TdwPageGeometry{4096, 8192}.PageCount(3)), 6);
  EXPECT_EQ((TdwPageGeometry{16384, 8192}.PageCount(3)), 2);
  EXPECT_EQ((TdwPageGeometry{4096, 8192}.TilesForPages(5)), 3);
  EXPECT_EQ((TdwPageGeometry{16384, 8192}.TilesForPages(2)), 4);
  // Sizes that would let a page straddle a buffer are refused.
  for (int bad : {0, -4096, 3000, 12288, 65768}) EXPECT_FALSE(TdwPageGeometry::IsValidPageSize(bad, 8192)) << bad;
  for (int good : {1, 256, 512, 4096, 8192, 16384, 65536}) EXPECT_TRUE(TdwPageGeometry::IsValidPageSize(good, 8192)) << good;
}

TEST_P(PageMapping, TwoSmallPagesShareOneTileBuffer) {
  PagesFixture f;
  auto file = f.NewFile("data.tdbt", 4096);
  auto p0 = file->CreatePageSite();
  auto p1 = file->CreatePageSite();
  p0->InitPage(0);
  p1->InitPage(1);
  // One buffer: page 1 begins 4096 bytes after page 0.
  EXPECT_EQ(p1->GetMemory() - p0->GetMemory(), 4096);
  EXPECT_EQ(file->GetPageCount(), 2);  // one tile holds two pages
  p0->WriteInt32(0, 0x11223344);
  p1->WriteInt32(0, 0x55667788);
  file->Flush();
  std::vector<std::uint8_t> bytes = f.FileBytes("data.tdbt");
  ASSERT_EQ(bytes.size(), 8192u);
  EXPECT_EQ(bytes[0], 0x44);
  EXPECT_EQ(bytes[4096], 0x88);
  EXPECT_EQ(bytes[4099], 0x55);
}

TEST_P(PageMapping, LargePageCoversConsecutiveTiles) {
  PagesFixture f;
  auto file = f.NewFile("index.tdbi", 16384);
  auto site = file->CreatePageSite();
  site->InitPage(1);
  EXPECT_EQ(file->GetPageCount(), 2);
  EXPECT_EQ(file->GetSize(), 4 * 8192);
  site->WriteInt32(0, 1);
  site->WriteInt32(16380, 2);  // last bytes of the page, in its second tile
  file->Flush();
  std::vector<std::uint8_t> bytes = f.FileBytes("index.tdbi");
  ASSERT_EQ(bytes.size(), 4u * 8192);
  EXPECT_EQ(bytes[16384], 1);
  EXPECT_EQ(bytes[32764], 2);
  // Reopened, the page reads back from both tiles.
  file->Close();
  file->Open(false, false);
  site->LoadPage(1);
  EXPECT_EQ(site->ReadInt32(0), 1);
  EXPECT_EQ(site->ReadInt32(16380), 2);
}

TEST_P(PageMapping, PageSizeIsTheStoragesForEveryClient) {
  PagesFixture f;
  auto first = f.NewFile("blob.tdbb", 512);
  auto second = f.Client("blob.tdbb", 4096);
  second->Open(false, false);
  EXPECT_EQ(second->GetPageSize(), 512);  // the open storage decides
  auto third = f.Client("blob.tdbb");
  third->Open(false, false);
  EXPECT_EQ(third->GetPageSize(), 512);
  auto plain = f.NewFile("other.tdbt");
  EXPECT_EQ(plain->GetPageSize(), 8192);  // none chosen: the tile size
  EXPECT_NE(MessageOf<ETdbPageManager>([&] { plain->SetPageSize(3000); }).find("Page size 3000 is invalid"),
            std::string::npos);
}

}  // namespace
}  // namespace tdb::test
