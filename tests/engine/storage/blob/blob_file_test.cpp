#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/engine/storage/blob/blob_fixture.h"

namespace tdb::test {
namespace {

class BlobFile : public toto::test::OnEachFileSystem {};
INSTANTIATE_TEST_SUITE_P(, BlobFile, toto::test::EachFileSystem(), toto::test::FileSystemName);


std::vector<std::uint8_t> RandomBytes(std::size_t n, std::mt19937& rng) {
  std::vector<std::uint8_t> v(n);
  for (auto& b : v) b = static_cast<std::uint8_t>(rng());
  return v;
}

// The first block holds block size - 8 bytes, every further one block size - 4.
TEST_P(BlobFile, BlocksPerLength) {
  struct Case {
    int blockSize;
    std::size_t length;
    int blocks;
  };
  const Case cases[] = {{512, 1, 1},    {512, 504, 1},  {512, 505, 2},   {512, 1012, 2},
                        {512, 1013, 3}, {256, 248, 1},  {256, 249, 2},   {4096, 4088, 1},
                        {1000, 992, 1}, {1000, 993, 2}, {1000, 5000, 6}};
  const unsigned seed = 4711;
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 rng(seed);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "block size " << c.blockSize << ", length " << c.length);
    BlobFixture fx;
    auto blob = fx.NewBlob("t.tdbb", c.blockSize);
    auto data = RandomBytes(c.length, rng);
    std::int32_t first = blob->WriteData(0, data.data(), static_cast<std::int64_t>(data.size()));
    ASSERT_EQ(first, 1);
    EXPECT_EQ(blob->GetLastBlock(), c.blocks);
    EXPECT_EQ(blob->CalcBlobLength(first), static_cast<std::int64_t>(c.length));
    ASSERT_EQ(blob->Flush(), 0);
    blob->Close();
    // The stored block size decides on reopening, whatever the object was set to.
    auto reopened = fx.OpenBlob("t.tdbb");
    EXPECT_EQ(reopened->GetBlockSize(), c.blockSize);
    EXPECT_FALSE(reopened->IsDamaged());
    std::vector<std::uint8_t> back;
    ASSERT_EQ(reopened->ReadData(first, back), 0) << reopened->LastError().Message() << " / " << reopened->LastError().Cause();
    EXPECT_EQ(back, data);
    std::int32_t expectedType = c.length >= 2 ? static_cast<std::int16_t>(data[0] | data[1] << 8) : 0;
    EXPECT_EQ(reopened->ReadBlobType(first), expectedType);
  }
}

TEST_P(BlobFile, FirstBlockCarriesTheTotalLength) {
  BlobFixture fx;
  auto blob = fx.NewBlob("t.tdbb");
  std::string value(600, 'v');
  ASSERT_EQ(blob->WriteString(0, value), 1);
  ASSERT_EQ(blob->Flush(), 0);
  blob->Close();
  auto bytes = fx.FileBytes("t.tdbb");
  EXPECT_EQ(Int32At(bytes, 512), 2);       // next block
  EXPECT_EQ(Int32At(bytes, 516), 600);     // total length
  EXPECT_EQ(bytes[520], 'v');
  EXPECT_EQ(Int32At(bytes, 1024), -1);
  EXPECT_EQ(Int32At(bytes, 8), 512);
}

// Freed chains go to the front of the free list, and new values take blocks from the
// front: the most recently freed chain first.
TEST_P(BlobFile, ReplacingReusesFreedBlocksFrontFirst) {
  BlobFixture fx;
  auto blob = fx.NewBlob("t.tdbb");
  std::string three(1200, 'a');  // 3 blocks
  std::string two(700, 'b');     // 2 blocks
  std::int32_t a = blob->WriteString(0, three);
  std::int32_t b = blob->WriteString(0, two);
  ASSERT_EQ(a, 1);
  ASSERT_EQ(b, 4);
  ASSERT_EQ(blob->FreeBlocks(a), 0);
  EXPECT_EQ(blob->GetFirstFreeBlock(), 1);
  // Replacing b puts its blocks 4, 5 in front of 1, 2, 3; a 4-block value then takes
  // 4, 5, 1, 2 and leaves 3 at the head of the list.
  std::string four(1800, 'c');
  std::int32_t c = blob->WriteString(b, four);
  EXPECT_EQ(c, 4);
  EXPECT_EQ(ChainOf(*blob, c), (std::vector<std::int32_t>{4, 5, 1, 2}));
  EXPECT_EQ(blob->GetFirstFreeBlock(), 3);
  EXPECT_EQ(blob->GetLastBlock(), 5);
  // The rest of the list is used up, then blocks are appended.
  std::int32_t d = blob->WriteString(0, three);
  EXPECT_EQ(ChainOf(*blob, d), (std::vector<std::int32_t>{3, 6, 7}));
  EXPECT_EQ(blob->GetFirstFreeBlock(), 8);
  std::string back;
  ASSERT_EQ(blob->ReadString(c, back), 0);
  EXPECT_EQ(back, four);
  ASSERT_EQ(blob->ReadString(d, back), 0);
  EXPECT_EQ(back, three);
}

TEST_P(BlobFile, EmptyValueStoresZeroAndEmptyResetsTheFile) {
  BlobFixture fx;
  auto blob = fx.NewBlob("t.tdbb");
  EXPECT_EQ(blob->WriteData(0, nullptr, 0), 0);
  EXPECT_EQ(blob->GetLastBlock(), 0);
  EXPECT_EQ(blob->CalcBlobLength(0), 0);
  EXPECT_EQ(blob->ReadBlobType(0), 0);
  blob->WriteString(0, std::string(2000, 'x'));
  ASSERT_EQ(blob->Empty(), 0);
  EXPECT_EQ(blob->GetFirstFreeBlock(), 1);
  EXPECT_EQ(blob->GetLastBlock(), 0);
  EXPECT_EQ(blob->WriteString(0, "again"), 1);
}

TEST_P(BlobFile, CopyFromAnotherBlockSize) {
  BlobFixture fx;
  auto source = fx.NewBlob("a.tdbb", 4096);
  auto target = fx.NewBlob("b.tdbb", 512);
  std::string value(5000, '\0');
  for (std::size_t i = 0; i < value.size(); ++i) value[i] = static_cast<char>(i * 7);
  std::int32_t first = source->WriteString(0, value);
  std::int32_t copied = target->CopyFrom(*source, first);
  ASSERT_GT(copied, 0);
  std::string back;
  ASSERT_EQ(target->ReadString(copied, back), 0);
  EXPECT_EQ(back, value);
}

}  // namespace
}  // namespace tdb::test
