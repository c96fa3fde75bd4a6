// The container's bytes on disk: a new container, the first tiles of a file, the
// free list and shrinking, names, and the header checks on opening.
#include <gtest/gtest.h>

#include "engine/storage/container/compound_file_intf.h"
#include "engine/storage/errors/exceptions.h"
#include "tests/engine/storage/container/container_test_util.h"
#include "tests/support/temp_dir.h"

namespace tdb {
namespace {

using test::Le32;
using test::ReadBytes;

// The test checks the header fields of a new container one by one. Offset 4 holds the version, 8
// the tile size, 12 the tile count, 16 holds 109 (the bytes past the first tile), 20 the empty
// free list, and 24 a count that one change raises to 1.
TEST(ContainerFormat, NewContainerBytes) {
  toto::test::TempDir dir;
  TdwCompoundFileIntf cf(dir.File("new.tdbd"));
  cf.NewFile();
  const auto b = ReadBytes(dir.File("new.tdbd"));
  ASSERT_EQ(b.size(), 8192u + 109u);
  const std::vector<std::uint8_t> magic = {0x81, 0x75, 0xE4, 0x39};
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin(), b.begin() + 4), magic);
  EXPECT_EQ(Le32(b, 4), 1);
  EXPECT_EQ(Le32(b, 8), 8192);
  EXPECT_EQ(Le32(b, 12), 2);
  EXPECT_EQ(Le32(b, 16), 109);
  EXPECT_EQ(std::uint32_t(Le32(b, 20)), 0x80000000u);
  EXPECT_EQ(Le32(b, 24), 0);
  // Everything between the header fields and offset 1024 is zero.
  for (std::size_t i = 28; i < 1024; ++i) ASSERT_EQ(b[i], 0) << "offset " << i;
  // The table of successors starts at 1024, four bytes per tile; tiles 0 and 1 both end their
  // chains with -1.
  EXPECT_EQ(Le32(b, 1024), -1);
  EXPECT_EQ(Le32(b, 1028), -1);
  for (std::size_t i = 1032; i < 8192 + 105; ++i) ASSERT_EQ(b[i], 0) << "offset " << i;
  // The root entry's fields start at 8192: the name at +0, the size at +81, and the first tile at
  // +105.
  EXPECT_EQ(Le32(b, 8192 + 105), -1);  // the free root entry has no tiles
}

TEST(ContainerFormat, FirstByteOfFirstFileGetsTileTwo) {
  toto::test::TempDir dir;
  const std::string name = dir.File("c.tdbd");
  {
    TdwCompoundFileIntf cf(name);
    cf.NewFile();
    cf.Open();
    const int h = cf.CreateFile("a.tdbt");
    ASSERT_GE(h, 32);
    ASSERT_EQ(cf.FileWrite(h, "x", 1, 0), 1);
    cf.CloseFile(h);
    // One byte already takes a whole tile. The first tile is 2, it ends the chain, and the count
    // becomes 3.
    EXPECT_EQ(cf.GetFirstPageNo("a.tdbt"), 2);
    EXPECT_EQ(cf.GetSuccessorPage(2), -1);
    EXPECT_EQ(cf.PageCount(), 3);
    cf.Close();
  }
  const auto b = ReadBytes(name);
  // The file is at least three tiles long.
  EXPECT_GE(b.size(), 3u * 8192u);
  EXPECT_EQ(Le32(b, 12), 3);
  // Tile 2's table entry is at 1024 + 2 * 4 and holds -1, the end of the chain.
  EXPECT_EQ(Le32(b, 1024 + 8), -1);
  EXPECT_EQ(b[2 * 8192], 'x');
  EXPECT_EQ(Le32(b, 24), 1) << "one write lock taken, one change";
  // The root entry: name, size 1, first tile 2.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[8192])), "a.tdbt");
  // The root entry holds size 1 at +81 and first tile 2 at +105.
  EXPECT_EQ(Le32(b, 8192 + 81), 1);
  EXPECT_EQ(Le32(b, 8192 + 105), 2);
}

TEST(ContainerFormat, SecondTileOnlyWhenItsFirstByteIsWritten) {
  toto::test::TempDir dir;
  TdwCompoundFileIntf cf(dir.File("c.tdbd"));
  cf.NewFile();
  cf.Open();
  const int h = cf.CreateFile("f");
  std::string page(8192, 'p');
  // 8192 bytes fill tile 2 exactly, and no tile 3 is taken yet.
  ASSERT_EQ(cf.FileWrite(h, page.data(), 8192, 0), 8192);
  cf.CloseFile(h);  // commits
  const int h2 = cf.OpenFile("f", 0x42);
  EXPECT_EQ(cf.GetFileSize(h2), 8192);
  EXPECT_EQ(cf.PageCount(), 3);
  EXPECT_EQ(cf.GetSuccessorPage(2), -1);
  char c = 0;
  // Reads at or past the end return 0 bytes instead of throwing.
  EXPECT_EQ(cf.FileRead(h2, &c, 1, 8192), 0) << "reading at the end";
  EXPECT_EQ(cf.FileRead(h2, &c, 1, 9000), 0) << "reading past the end";
  // EndOfFile is true exactly at the file size.
  EXPECT_TRUE(cf.EndOfFile(h2, 8192));
  EXPECT_FALSE(cf.EndOfFile(h2, 8191));
  // Writing at position 8192, which equals the size, appends. Only this write takes tile 3,
  // linking 2 to 3 and raising the count to 4.
  ASSERT_EQ(cf.FileWrite(h2, "q", 1, 8192), 1);
  cf.CloseFile(h2);
  EXPECT_EQ(cf.PageCount(), 4);
  EXPECT_EQ(cf.GetSuccessorPage(2), 3);
  EXPECT_EQ(test::GetFile(cf, "f"), page + "q");
  cf.Close();
}

TEST(ContainerFormat, InvalidFilePosition) {
  toto::test::TempDir dir;
  TdwCompoundFileIntf cf(dir.File("c.tdbd"));
  cf.NewFile();
  cf.Open();
  const int h = cf.CreateFile("f");
  ASSERT_EQ(cf.FileWrite(h, "abc", 3, 0), 3);
  char buf[4];
  // Three cases: a read at -1, a write at -1, and a write at 4 into a 3-byte file. Each throws
  // with the same message, while a write at 3 would append.
  for (auto [pos, write] : {std::pair<std::int64_t, bool>{-1, false}, {-1, true}, {4, true}}) {
    try {
      if (write) cf.FileWrite(h, buf, 1, pos);
      else cf.FileRead(h, buf, 1, pos);
      ADD_FAILURE() << "no error at " << pos;
    } catch (const EInOutError& e) {
      EXPECT_STREQ(e.what(), "Invalid file position.");
    }
  }
  // A 4-byte read at 1 returns the 2 bytes "bc" that remain.
  EXPECT_EQ(cf.FileRead(h, buf, 4, 1), 2) << "a read that reaches the end stops there";
  cf.CloseFile(h);
  cf.Close();
}

TEST(ContainerFormat, DeletedChainGoesToFrontOfFreeListAndLastTileLeaves) {
  toto::test::TempDir dir;
  const std::string name = dir.File("c.tdbd");
  TdwCompoundFileIntf cf(name);
  cf.NewFile();
  cf.Open();
  test::PutFile(cf, "a", std::string(3 * 8192, 'a'));  // tiles 2, 3, 4
  test::PutFile(cf, "b", "b");                         // tile 5
  test::PutFile(cf, "c", "c");                         // tile 6, the last tile
  ASSERT_EQ(cf.PageCount(), 7);
  ASSERT_TRUE(cf.DeleteFile("a"));
  // The deleted chain keeps its order, 2 to 3 to 4, and its head becomes the free-list head. The
  // count stays 7 because tile 6 is still in use.
  EXPECT_EQ(cf.GetFreeListPage(), 2);
  EXPECT_EQ(cf.GetSuccessorPage(2), 3);
  EXPECT_EQ(cf.GetSuccessorPage(4), -1);
  EXPECT_EQ(cf.FreePagesCount(), 3);
  EXPECT_EQ(cf.PageCount(), 7);
  // Deleting the file in the last tile: it heads the free list and leaves.
  ASSERT_TRUE(cf.DeleteFile("c"));
  // The freed last tile is cut from the container instead of being listed. The file shrinks to 6
  // tiles, and the free list is still 2, 3, 4.
  EXPECT_EQ(cf.PageCount(), 6);
  EXPECT_EQ(cf.GetFreeListPage(), 2);
  EXPECT_EQ(cf.FreePagesCount(), 3);
  EXPECT_EQ(ReadBytes(name).size(), 6u * 8192u);
  // A new file takes the head of the free list.
  test::PutFile(cf, "d", "d");
  EXPECT_EQ(cf.GetFirstPageNo("d"), 2);
  // Tile 2 is taken by "d", so the head of the free list moves to 3.
  EXPECT_EQ(cf.GetFreeListPage(), 3);
  EXPECT_EQ(test::GetFile(cf, "b"), "b");
  // The deleted file cannot be opened: -1 and code 2.
  EXPECT_EQ(cf.OpenFile("a", 0), -1);
  EXPECT_EQ(cf.GetLastError(), 2);
  cf.Close();
  EXPECT_EQ(cf.PerformCheck(nullptr), 0);
}

TEST(ContainerFormat, NameOfEightyCharactersIsCutTo79) {
  toto::test::TempDir dir;
  TdwCompoundFileIntf cf(dir.File("c.tdbd"));
  cf.NewFile();
  cf.Open();
  const std::string longName(80, 'n');
  test::PutFile(cf, longName, "x");
  TdwFindFileRec rec;
  // The search returns the stored name, cut to 79 characters.
  ASSERT_TRUE(cf.FindFirstFile("*", 0, rec));
  EXPECT_EQ(rec.Name, std::string(79, 'n'));
  EXPECT_EQ(test::GetFile(cf, longName), "x") << "the long name finds the cut one";
  cf.Close();
}

TEST(ContainerFormat, HeaderChecksOnOpen) {
  toto::test::TempDir dir;
  const std::string name = dir.File("h.tdbd");
  struct Case {
    std::size_t offset;
    std::int32_t value;
    std::string message;
  } cases[] = {
      {0, 0x12345678, "File " + name + " is not a valid Kestrel Compound file."},
      {4, 2, "Do not support Kestrel Compound file version 2 (" + name + ")."},
  };
  for (const Case& c : cases) {
    // Each case builds a new container, overwrites one 32-bit header field in its raw bytes and
    // writes them back. Open must then throw this exact message and leave cf closed.
    TdwCompoundFileIntf cf(name);
    cf.NewFile();
    auto b = ReadBytes(name);
    test::PutLe32(b, c.offset, c.value);
    test::WriteBytes(name, b);
    try {
      cf.Open();
      ADD_FAILURE() << "opened with " << c.value << " at " << c.offset;
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    EXPECT_FALSE(cf.IsOpen());
  }
  // A container that was never created also fails to open.
  TdwCompoundFileIntf missing(dir.File("missing.tdbd"));
  EXPECT_THROW(missing.Open(), EInOutError);
}

TEST(ContainerFormat, IsCompoundFile) {
  toto::test::TempDir dir;
  TdwCompoundFileIntf cf(dir.File("c.tdbd"));
  cf.NewFile();
  test::WriteBytes(dir.File("short"), {0x81, 0x75, 0xE4});
  test::WriteBytes(dir.File("other"), {1, 2, 3, 4, 5});
  EXPECT_TRUE(TdwCompoundFileIntf::IsCompoundFile(dir.File("c.tdbd")));
  // A path that does not exist is accepted. A 3-byte file is refused even though it starts with
  // the same bytes, and so is any other content.
  EXPECT_TRUE(TdwCompoundFileIntf::IsCompoundFile(dir.File("does-not-exist.tdbd")));
  EXPECT_FALSE(TdwCompoundFileIntf::IsCompoundFile(dir.File("short")));
  EXPECT_FALSE(TdwCompoundFileIntf::IsCompoundFile(dir.File("other")));
}

TEST(ContainerFormat, GrowsTheTableBeyondTileZero) {
  // 2048 tiles no longer fit the table into tile 0: the master file takes a new
  // tile at the end of the container and everything stays consistent.
  toto::test::TempDir dir;
  const std::string name = dir.File("big.tdbd");
  TdwCompoundFileIntf cf(name);
  cf.NewFile();
  cf.Open();
  std::string content(2100 * 8192, '\0');
  // The first byte of each tile holds the low byte of the tile's index, so a tile read out of
  // order shows up. Example: tile 300 starts with 44.
  for (std::size_t i = 0; i < content.size(); i += 8192) content[i] = char(i / 8192);
  test::PutFile(cf, "big", content);
  // 2 header tiles, 2100 data tiles and 1 tile for the table's second part make 2103.
  EXPECT_EQ(cf.PageCount(), 2 + 2100 + 1);
  // 1792 equals the number of table entries tile 0 holds: (8192 - 1024) / 4, with 4 bytes per
  // entry from offset 1024.
  EXPECT_EQ(cf.GetSuccessorPage(0), 1792) << "the table's second tile: 1792 entries fit tile 0";
  EXPECT_EQ(test::GetFile(cf, "big"), content);
  cf.Close();
  // The check runs on the closed container, then a reopen shows the grown table is read back
  // correctly.
  EXPECT_EQ(cf.PerformCheck([](const std::string& f, const std::string& m) {
    ADD_FAILURE() << f << ": " << m;
  }), 0);
  cf.Open();
  EXPECT_EQ(test::GetFile(cf, "big"), content);
  cf.Close();
}

}  // namespace
}  // namespace tdb
