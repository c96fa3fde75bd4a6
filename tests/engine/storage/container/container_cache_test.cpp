// The tile cache and the chains behind it: a bounded cache that still gives every
// byte back, tables that grow by several tiles in one session, tiles that come back
// from the free list, tiles read past the end of the file.
#include <gtest/gtest.h>

#include <random>

#include "engine/storage/container/compound_file_intf.h"
#include "engine/storage/errors/exceptions.h"
#include "tests/engine/storage/container/container_test_util.h"
#include "tests/support/temp_dir.h"

namespace tdb {
namespace {

constexpr std::int64_t kTile = 8192;

int CheckClean(TdwCompoundFileIntf& cf) {
  return cf.PerformCheck(
      [](const std::string& f, const std::string& m) { ADD_FAILURE() << f << ": " << m; });
}

// Every tile of a file carries its file number and tile index.
std::string Tiles(int file, int tiles) {
  std::string s(std::size_t(tiles) * kTile, '\0');
  for (int t = 0; t < tiles; ++t) {
    const std::string tag = "file " + std::to_string(file) + " tile " + std::to_string(t);
    s.replace(std::size_t(t) * kTile, tag.size(), tag);
    s[std::size_t(t) * kTile + kTile - 1] = char('a' + file);
  }
  return s;
}

TEST(ContainerCache, TableGrowingByTwoTilesInOneSessionKeepsEveryFile) {
  // 4,000 tiles need three tiles of table (1792 + 2048 + ...): both new table tiles
  // are added in one open session, between the writes of the files.
  toto::test::TempDir dir;
  TdwCompoundFileIntf cf(dir.File("t.tdbd"));
  cf.NewFile();
  cf.SetCacheBudget(64 * kTile);
  cf.Open();
  std::vector<std::string> files;
  for (int f = 0; f < 8; ++f) {
    files.push_back(Tiles(f, 500));
    test::PutFile(cf, "f" + std::to_string(f), files.back());
  }
  ASSERT_GT(cf.PageCount(), 4000);
  ASSERT_EQ(cf.GetSuccessorPage(0), 1792);
  ASSERT_GE(cf.GetSuccessorPage(1792), 0) << "the table's third tile";
  cf.Close();
  EXPECT_EQ(CheckClean(cf), 0);
  cf.Open();
  std::vector<std::int32_t> firsts;
  for (int f = 0; f < 8; ++f) {
    EXPECT_TRUE(test::GetFile(cf, "f" + std::to_string(f)) == files[std::size_t(f)]) << f;
    firsts.push_back(cf.GetFirstPageNo("f" + std::to_string(f)));
  }
  for (std::int32_t t : firsts) EXPECT_GT(t, 1) << "no file starts in tile 0 or 1";
  cf.Close();
}

TEST(ContainerCache, FileExtendedFromFreeTilesReadsZeros) {
  toto::test::TempDir dir;
  TdwCompoundFileIntf cf(dir.File("z.tdbd"));
  cf.NewFile();
  cf.Open();
  test::PutFile(cf, "old", std::string(6 * kTile, 'x'));
  test::PutFile(cf, "keep", "k");  // the old tiles are not at the end
  ASSERT_TRUE(cf.DeleteFile("old"));
  ASSERT_EQ(cf.FreePagesCount(), 6);
  const int h = cf.CreateFile("grown");
  ASSERT_EQ(cf.FileWrite(h, "abc", 3, 0), 3);
  cf.SetFileSize(h, 5 * kTile + 100);  // from the free list, the last tile partly used
  cf.CloseFile(h);
  EXPECT_LE(cf.FreePagesCount(), 1);
  auto expectZeros = [&] {
    const std::string g = test::GetFile(cf, "grown");
    ASSERT_EQ(g.size(), std::size_t(5 * kTile + 100));
    EXPECT_EQ(g.substr(0, 3), "abc");
    EXPECT_EQ(g.find_first_not_of('\0', 3), std::string::npos)
        << "stale bytes at " << g.find_first_not_of('\0', 3);
  };
  expectZeros();
  cf.Close();
  cf.Open();
  expectZeros();
  cf.Close();
}

TEST(ContainerCache, TileReadPastTheEndOfTheFileReadsZerosInAReusedBuffer) {
  // "y" lies in the last tile, which the file holds only in part (a container whose
  // last tile was never filled up). Its missing bytes read as zeros, also when the
  // tile is read into a buffer that held another tile before.
  toto::test::TempDir dir;
  const std::string name = dir.File("e.tdbd");
  {
    TdwCompoundFileIntf cf(name);
    cf.NewFile();
    cf.Open();
    test::PutFile(cf, "x", std::string(8 * kTile, '\xAB'));  // tiles 2..9
    test::PutFile(cf, "y", std::string(100, 'y'));           // tile 10
    cf.Close();
  }
  auto b = test::ReadBytes(name);
  ASSERT_EQ(b.size(), std::size_t(11 * kTile));
  b.resize(std::size_t(10 * kTile + 50));
  test::WriteBytes(name, b);
  TdwCompoundFileIntf cf(name);
  cf.SetCacheBudget(4 * kTile);
  cf.Open();
  const int hx = cf.OpenFile("x", 0x40);
  const int hy = cf.OpenFile("y", 0x40);
  char c;
  for (int round = 0; round < 3; ++round) {
    // Pieces of x fill the cache's buffers with 0xAB, then y is read into one.
    for (int t = 0; t < 8; ++t) ASSERT_EQ(cf.FileRead(hx, &c, 1, t * kTile + 5), 1);
    std::string y(100, '?');
    ASSERT_EQ(cf.FileRead(hy, y.data(), 100, 0), 100);
    EXPECT_EQ(y, std::string(50, 'y') + std::string(50, '\0')) << "round " << round;
  }
  cf.CloseFile(hx);
  cf.CloseFile(hy);
  cf.Close();
}

TEST(ContainerCache, BoundedCacheReadsAndWritesEveryByte) {
  // Far more data than the cache holds, read and written in pieces that cross tiles,
  // forwards, backwards and at random.
  toto::test::TempDir dir;
  TdwCompoundFileIntf cf(dir.File("b.tdbd"));
  cf.NewFile();
  cf.SetCacheBudget(8 * kTile);
  cf.Open();
  std::string model(200 * kTile, '\0');
  std::mt19937 rng(4242);
  for (std::size_t i = 0; i < model.size(); ++i) model[i] = char(rng());
  const int h = cf.CreateFile("big");
  for (std::int64_t pos = 0; pos < std::int64_t(model.size()); pos += 5000)
    cf.FileWrite(h, model.data() + pos, std::min<std::int64_t>(5000, std::int64_t(model.size()) - pos),
                 pos);
  for (int k = 0; k < 300; ++k) {
    const std::int64_t pos = std::int64_t(rng() % model.size());
    const std::int64_t n = std::min<std::int64_t>(1 + rng() % 20000, std::int64_t(model.size()) - pos);
    if (k % 3 == 0) {
      const std::string piece(static_cast<std::size_t>(n), static_cast<char>(k));
      model.replace(std::size_t(pos), std::size_t(n), piece);
      ASSERT_EQ(cf.FileWrite(h, piece.data(), n, pos), n);
    } else {
      std::string got(std::size_t(n), '\0');
      ASSERT_EQ(cf.FileRead(h, got.data(), n, pos), n);
      ASSERT_TRUE(got == model.substr(std::size_t(pos), std::size_t(n))) << "seed 4242, step " << k;
    }
    EXPECT_LE(cf.CacheBytes(), std::size_t(8 * kTile) + 4 * kTile) << "step " << k;
  }
  std::string back(model.size(), '\0');
  for (std::int64_t t = 199; t >= 0; --t)
    ASSERT_EQ(cf.FileRead(h, back.data() + t * kTile, kTile, t * kTile), kTile);
  EXPECT_TRUE(back == model);
  cf.CloseFile(h);
  cf.Close();
  EXPECT_EQ(CheckClean(cf), 0);
  cf.Open();
  EXPECT_TRUE(test::GetFile(cf, "big") == model);
  cf.Close();
}

}  // namespace
}  // namespace tdb
