// Reading and writing through a page site: integers, texts, copies, bounds.
#include <gtest/gtest.h>

#include <random>

#include "tests/engine/storage/pages/pages_fixture.h"

namespace tdb::test {
namespace {

// Each test runs once per file system from EachFileSystem.
class PageSite : public toto::test::OnEachFileSystem {};
INSTANTIATE_TEST_SUITE_P(, PageSite, toto::test::EachFileSystem(), toto::test::FileSystemName);


TEST_P(PageSite, ValuesRoundTripLittleEndian) {
  PagesFixture f;
  auto file = f.NewFile("t.tdbt", 512);
  auto site = file->CreatePageSite();
  // With 512-byte pages and 8192-byte tiles a tile holds 16 pages, so page 20 is in tile 1 at (20
  // - 16) * 512 = 2048.
  site->InitPage(20);  // tile 1, offset 2048
  site->WriteInt8(0, -2);
  site->WriteInt16(1, -12345);
  site->WriteInt32(3, 0x12345678);
  // The text is 13 bytes; it is stored as a 2-byte length at offset 7 with the characters after
  // it.
  site->WriteWPAnsiString(7, "Zusatzspiel \xE4");
  // The length takes offsets 100 and 101, so 'W' starts at 102 with its high byte 0 at 103.
  site->WriteWPWideString(100, u"Woche \u00FC\u20AC");
  EXPECT_EQ(site->ReadInt8(0), -2);
  EXPECT_EQ(site->ReadInt16(1), -12345);
  EXPECT_EQ(site->ReadInt32(3), 0x12345678);
  EXPECT_EQ(site->ReadWPAnsiString(7), "Zusatzspiel \xE4");
  EXPECT_EQ(site->ReadWPWideString(100), u"Woche \u00FC\u20AC");
  const std::uint8_t* m = site->GetMemory();
  // The int32 at offset 3 lies little-endian: 0x78 at 3 through 0x12 at 6.
  EXPECT_EQ(m[3], 0x78);
  EXPECT_EQ(m[6], 0x12);
  EXPECT_EQ(m[7], 13);  // length, low byte first
  EXPECT_EQ(m[8], 0);
  EXPECT_EQ(m[102], 'W');
  EXPECT_EQ(m[103], 0);
  file->Flush();
  // Tile 1 begins at 8192, the page at 2048 inside it, and the field 3 bytes into the page.
  EXPECT_EQ(f.FileBytes("t.tdbt")[8192 + 2048 + 3], 0x78);
}

TEST_P(PageSite, AccessOutsideThePageIsRefused) {
  PagesFixture f;
  auto file = f.NewFile("t.tdbt", 4096);
  auto site = file->CreatePageSite();
  // Any access before a page is loaded is refused.
  EXPECT_EQ(MessageOf<ETdbPageManager>([&] { site->ReadInt32(0); }),
            "Accessing page site: No page is loaded");
  site->InitPage(1);
  struct Case {
    const char* what;
    std::function<void()> fn;
  } cases[] = {
      {"int32 at the end", [&] { site->ReadInt32(4093); }},
      {"negative offset", [&] { site->WriteInt16(-1, 0); }},
      {"copy past the end", [&] { char b[8]; site->CopyTo(4090, b, 8); }},
      {"copy negative count", [&] { char b[8] = {}; site->CopyFrom(0, b, -1); }},
      {"text too long", [&] { site->WriteWPAnsiString(4000, std::string(200, 'x')); }},
  };
  // Each refusal names the page and storage, e.g. an int32 at 4093 needs bytes up to 4096 in a
  // 4096-byte page.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string msg = MessageOf<ETdbPageManager>(c.fn);
    EXPECT_NE(msg.find("page 1 of storage \"t.tdbt\": Offset"), std::string::npos) << msg;
  }
  // A stored length that runs past the page (damaged data) is refused too.
  site->WriteInt16(4000, 500);
  // The length 500 read at 4000 would need bytes up to 4502, past the page end.
  EXPECT_THROW(site->ReadWPAnsiString(4000), ETdbPageManager);
  site->WriteInt16(4000, -3);
  EXPECT_THROW(site->ReadWPWideString(4000), ETdbPageManager);
}

TEST_P(PageSite, CopiesWithinAndBetweenPages) {
  // A fixed seed makes the random page contents the same on every run.
  const unsigned seed = 20240611;
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 rng(seed);
  PagesFixture f;
  auto file = f.NewFile("t.tdbt", 4096);
  auto a = file->CreatePageSite();
  auto b = a->CreateSibling();
  a->InitPage(0);
  b->InitPage(1);  // same tile as page 0
  std::vector<std::uint8_t> data(4096);
  for (auto& x : data) x = static_cast<std::uint8_t>(rng());
  a->CopyFrom(0, data.data(), 4096);
  // Copies page 0 into page 1, which lies in the same tile buffer.
  b->CopyFrom(0, *a, 0, 4096);
  std::vector<std::uint8_t> out(4096);
  b->CopyTo(0, out.data(), 4096);
  EXPECT_EQ(out, data);
  // Overlapping copy within a page moves like memmove.
  a->Copy(0, 1, 100);
  EXPECT_EQ(a->ReadInt8(1), static_cast<std::int8_t>(data[0]));
  EXPECT_EQ(a->ReadInt8(100), static_cast<std::int8_t>(data[99]));
  // MovePage copies the page to another number and moves the site there.
  a->MovePage(9);
  EXPECT_EQ(a->GetPageNo(), 9);
  EXPECT_EQ(file->GetPageCount(), 10);
  EXPECT_EQ(a->ReadInt8(1), static_cast<std::int8_t>(data[0]));
  file->Flush();
  std::vector<std::uint8_t> disk = f.FileBytes("t.tdbt");
  // Ten 4096-byte pages fill five 8192-byte tiles.
  ASSERT_EQ(disk.size(), 5u * 8192);
  // Page 1 is compared because the overlapping copy changed page 0.
  EXPECT_TRUE(std::equal(data.begin(), data.end(), disk.begin() + 4096));
  EXPECT_EQ(disk[9 * 4096 + 1], data[0]);
}

}  // namespace
}  // namespace tdb::test
