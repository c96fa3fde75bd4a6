/*
 * Tests the memo file's on-disk layout and text handling on each test file system. A new file is a
 * 256-byte header holding the first free block, the last block and the block size, and each data
 * block starts with a 4-byte next field. The tests then read the raw bytes back or reopen the file
 * and check text length, line-break forms, the end mark, empty values, block reuse, Check's defect
 * report and CopyFrom.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/storage/blob/blob_fixture.h"

namespace tdb::test {
namespace {

class MemoFile : public toto::test::OnEachFileSystem {};
INSTANTIATE_TEST_SUITE_P(, MemoFile, toto::test::EachFileSystem(), toto::test::FileSystemName);


// A new file is checked twice: in its raw header bytes, and through a reopened object that must
// read the same header values and not mark the file damaged.
TEST_P(MemoFile, NewFileHasHeaderOnly) {
  BlobFixture fx;
  auto memo = fx.NewMemo("t.tdbm");
  ASSERT_EQ(memo->Flush(), 0);
  memo->Close();
  auto bytes = fx.FileBytes("t.tdbm");
  ASSERT_GE(bytes.size(), 256u);
  EXPECT_EQ(Int32At(bytes, 0), 1);    // first free
  EXPECT_EQ(Int32At(bytes, 4), 0);    // last block
  EXPECT_EQ(Int32At(bytes, 8), 256);  // block size
  auto reopened = fx.OpenMemo("t.tdbm");
  EXPECT_FALSE(reopened->IsDamaged());
  EXPECT_EQ(reopened->GetFirstFreeBlock(), 1);
  EXPECT_EQ(reopened->GetLastBlock(), 0);
}

// 252 characters of text fill a block; the terminating zero byte then needs another.
TEST_P(MemoFile, BlocksPerLength) {
  struct Case {
    std::size_t length;
    int blocks;
  };
  // With 252 text bytes per block plus one zero byte, the block count is ceil((length + 1) / 252):
  // 503 + 1 = 504 gives exactly 2, and 504 + 1 = 505 needs 3.
  for (Case c : {Case{1, 1}, Case{251, 1}, Case{252, 2}, Case{503, 2}, Case{504, 3}}) {
    SCOPED_TRACE(testing::Message() << "length " << c.length);
    BlobFixture fx;
    auto memo = fx.NewMemo("t.tdbm");
    std::string text;
    for (std::size_t i = 0; i < c.length; ++i) text.push_back(static_cast<char>('a' + i % 26));
    std::int32_t first = memo->WriteString(0, text);
    ASSERT_EQ(first, 1);
    EXPECT_EQ(memo->GetLastBlock(), c.blocks);
    // Blocks of a fresh file are taken from 1 upward, so the first free block is the one just
    // after the last.
    EXPECT_EQ(memo->GetFirstFreeBlock(), c.blocks + 1);
    EXPECT_EQ(ChainOf(*memo, first).size(), static_cast<std::size_t>(c.blocks));
    std::string back;
    ASSERT_EQ(memo->ReadString(first, back), 0);
    EXPECT_EQ(back, text);
    // The length counts only the text, not the terminating zero byte.
    EXPECT_EQ(memo->CalcMemoLength(first), static_cast<std::int64_t>(c.length));
  }
}

TEST_P(MemoFile, ExactlyOneBlockOfTextLeavesOnlyTheEndMarkInTheSecond) {
  BlobFixture fx;
  auto memo = fx.NewMemo("t.tdbm");
  std::int32_t first = memo->WriteString(0, std::string(252, 'x'));
  ASSERT_EQ(first, 1);
  ASSERT_EQ(memo->Flush(), 0);
  memo->Close();
  auto bytes = fx.FileBytes("t.tdbm");
  EXPECT_EQ(Int32At(bytes, 256), 2);      // block 1 continues in block 2
  // Block n starts at byte n * 256, and its text starts 4 bytes in, after the next field, so
  // offset 256 + 4 + 251 is the 252nd and last character of block 1.
  EXPECT_EQ(bytes[256 + 4 + 251], 'x');
  EXPECT_EQ(Int32At(bytes, 512), -1);     // block 2 ends the chain
  EXPECT_EQ(bytes[512 + 4], 0);           // and holds only the zero byte
}

TEST_P(MemoFile, LineBreaks) {
  struct Case {
    const char* written;
    const char* read;
    const char* singleLine;
  };
  // A lone LF or CR reads back as CRLF, and a single-line read turns each CRLF into one space.
  // CalcMemoLength counts the read form, so "one\ntwo\nthree" (13 written) has length 15.
  const Case cases[] = {
      {"one\r\ntwo\r\nthree", "one\r\ntwo\r\nthree", "one two three"},
      {"one\ntwo\nthree", "one\r\ntwo\r\nthree", "one two three"},
      {"one\rtwo", "one\r\ntwo", "one two"},
      {"\r\n\r\n", "\r\n\r\n", "  "},
      {"end\n", "end\r\n", "end "},
  };
  // One file serves all cases, and each WriteString(0, …) makes a new chain beside the earlier
  // ones.
  BlobFixture fx;
  auto memo = fx.NewMemo("t.tdbm");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "text " << testing::PrintToString(std::string(c.written)));
    std::int32_t first = memo->WriteString(0, c.written);
    ASSERT_GT(first, 0);
    std::string back;
    ASSERT_EQ(memo->ReadString(first, back), 0);
    EXPECT_EQ(back, c.read);
    ASSERT_EQ(memo->ReadMemo(first, back, true, -1), 0);
    EXPECT_EQ(back, c.singleLine);
    EXPECT_EQ(memo->CalcMemoLength(first), static_cast<std::int64_t>(std::string(c.read).size()));
  }
}

// A line break stored as 13 spans a block boundary the same as any character; the
// character 26 ends the text; maxLength cuts what is read.
TEST_P(MemoFile, EndMarksAndMaxLength) {
  BlobFixture fx;
  auto memo = fx.NewMemo("t.tdbm");
  std::string text = std::string(251, 'a') + "\r\n" + std::string(10, 'b');
  std::int32_t first = memo->WriteString(0, text);
  std::string back;
  ASSERT_EQ(memo->ReadString(first, back), 0);
  EXPECT_EQ(back, text);
  // The 252nd character is the CR that ends block 1, so a maxLength of 252 keeps half of the line
  // break.
  ASSERT_EQ(memo->ReadMemo(first, back, false, 252), 0);
  EXPECT_EQ(back, std::string(251, 'a') + "\r");
  ASSERT_EQ(memo->ReadMemo(first, back, false, 5), 0);
  EXPECT_EQ(back, "aaaaa");

  // The literal is split because "\x1adef" would read d, e and f as further hex digits of one
  // escape.
  std::int32_t cut = memo->WriteString(0, std::string("abc\x1a") + "def");
  ASSERT_EQ(memo->ReadString(cut, back), 0);
  EXPECT_EQ(back, "abc");
  EXPECT_EQ(memo->CalcMemoLength(cut), 3);
}

TEST_P(MemoFile, EmptyValueStoresZeroAndAllocatesNothing) {
  BlobFixture fx;
  auto memo = fx.NewMemo("t.tdbm");
  EXPECT_EQ(memo->WriteString(0, ""), 0);
  EXPECT_EQ(memo->GetLastBlock(), 0);
  EXPECT_EQ(memo->GetFirstFreeBlock(), 1);
  std::string back = "x";
  EXPECT_EQ(memo->ReadString(0, back), 0);
  EXPECT_EQ(back, "");
  EXPECT_EQ(memo->CalcMemoLength(0), 0);

  // Replacing a value with the empty one frees its blocks and stores 0.
  std::int32_t first = memo->WriteString(0, std::string(300, 'z'));
  EXPECT_EQ(memo->WriteString(first, ""), 0);
  // The freed chain's first block becomes the head of the free list.
  EXPECT_EQ(memo->GetFirstFreeBlock(), first);
}

TEST_P(MemoFile, CheckFindsSharedBlocksAndLoops) {
  BlobFixture fx;
  {
    auto memo = fx.NewMemo("t.tdbm");
    std::int32_t a = memo->WriteString(0, std::string(600, 'a'));  // blocks 1-3
    memo->WriteString(0, std::string(300, 'b'));                     // blocks 4-5
    memo->WriteString(0, std::string(10, 'c'));                      // block 6
    memo->FreeBlocks(a);                                             // free list 1-3
    std::vector<TTdbMemoDefect> defects;
    ASSERT_EQ(memo->Check(defects), 0);
    EXPECT_TRUE(defects.empty());
    ASSERT_EQ(memo->Flush(), 0);
  }
  // Block 4's next field now points to 2, which the free list also reaches, and block 6's next
  // field names block 6 itself.
  fx.PokeInt32("t.tdbm", 4 * 256, 2);  // block 4 now leads into the free list
  fx.PokeInt32("t.tdbm", 6 * 256, 6);  // block 6 points to itself
  auto memo = fx.OpenMemo("t.tdbm");
  std::vector<TTdbMemoDefect> defects;
  // Check returns 0 even when it reports defects, so the defects come only through the vector.
  ASSERT_EQ(memo->Check(defects), 0);
  bool sharedFound = false, loopFound = false;
  for (const auto& d : defects) {
    if (d.FKind == TTdbMemoDefect::BlockReachedTwice && d.FBlockNo == 2) sharedFound = true;
    if (d.FKind == TTdbMemoDefect::BlockNotReached && d.FBlockNo == 6) loopFound = true;
  }
  EXPECT_TRUE(sharedFound);
  EXPECT_TRUE(loopFound);
}

TEST_P(MemoFile, CopyFromKeepsStoredText) {
  BlobFixture fx;
  auto source = fx.NewMemo("a.tdbm");
  auto target = fx.NewMemo("b.tdbm");
  target->WriteString(0, "already here");
  const std::string text = "line 1\r\nline 2\r\n" + std::string(400, 'q');
  std::int32_t first = source->WriteString(0, text);
  std::int32_t copied = target->CopyFrom(*source, first);
  // The target's block 1 already holds "already here", so the 417 bytes of the copy (416 text
  // bytes plus the zero byte) land at block 2. Copying value 0 stores nothing and returns 0.
  ASSERT_EQ(copied, 2);
  std::string back;
  ASSERT_EQ(target->ReadString(copied, back), 0);
  EXPECT_EQ(back, text);
  EXPECT_EQ(target->CopyFrom(*source, 0), 0);
}

}  // namespace
}  // namespace tdb::test
