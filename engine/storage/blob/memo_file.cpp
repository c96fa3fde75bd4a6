/*
 * Reads and writes memo values as chains of 256-byte blocks through the blocked binary file it
 * derives from. Each block holds a 4-byte next field and then 252 bytes of text. WalkChain hands
 * each block of a chain to a callback whose result says whether to go on. Reading uses memo_text's
 * functions to find where a block's text ends and to convert it. Writing converts text to its
 * stored form and passes the bytes, with a zero end mark, to WriteChain.
 */
#include "engine/storage/blob/memo_file.h"

#include "engine/storage/blob/memo_text.h"

namespace tdb {

TTdbMemoFile::TTdbMemoFile(std::unique_ptr<TTdbClientStorage> storage)
    : TTdbBlockedBinaryFile(std::move(storage)) {
  FBlockSize = kMemoBlockSize;
  FFixedBlockSize = true;
}

int TTdbMemoFile::ReadMemo(std::int32_t blockIdx, std::string& s, bool singleLine,
                           int maxLength) {
  s.clear();
  // A block index of 0 or less means no memo, and maxLength 0 asks for nothing, so both return 0
  // with s left empty.
  if (blockIdx <= 0 || maxLength == 0) return 0;
  return WalkChain(blockIdx, [&](const std::uint8_t* block) {
    std::size_t n = MemoTextLength(block + 4, kMemoTextPerBlock);
    bool more = AppendStoredToText(block + 4, n, singleLine, maxLength, s);
    // The walk goes on only while the limit is not reached and the block's 252 text bytes held no
    // end mark; a block whose text ends at byte 100 stops it whatever its next field says.
    return more && n == static_cast<std::size_t>(kMemoTextPerBlock);
  });
}

int TTdbMemoFile::ReadString(std::int32_t blockIdx, std::string& s) {
  // Returns the whole text, with line breaks as 13 10.
  return ReadMemo(blockIdx, s, false, -1);
}

int TTdbMemoFile::ReadStored(std::int32_t blockIdx, std::vector<std::uint8_t>& stored) {
  stored.clear();
  if (blockIdx <= 0) return 0;
  return WalkChain(blockIdx, [&](const std::uint8_t* block) {
    std::size_t n = MemoTextLength(block + 4, kMemoTextPerBlock);
    stored.insert(stored.end(), block + 4, block + 4 + n);
    // The stored bytes are kept as they are, without the conversion ReadMemo applies.
    return n == static_cast<std::size_t>(kMemoTextPerBlock);
  });
}

std::int64_t TTdbMemoFile::CalcMemoLength(std::int32_t blockIdx) {
  std::vector<std::uint8_t> stored;
  int rc = ReadStored(blockIdx, stored);
  if (rc < 0) return rc;
  // Each stored 13 counts twice, as ReadMemo gives it without singleLine; stored "a", 13, "b" (3
  // bytes) gives 4.
  return static_cast<std::int64_t>(MemoReadLength(stored.data(), stored.size()));
}

std::int32_t TTdbMemoFile::WriteStored(std::int32_t blockIdx,
                                       std::span<const std::uint8_t> stored) {
  std::vector<std::uint8_t> data(stored.begin(), stored.end());
  // An empty value gets no end mark, so WriteChain receives no bytes at all.
  if (!data.empty()) data.push_back(0);  // the end mark, which may need a block of its own
  return WriteChain(blockIdx, {}, data);
}

std::int32_t TTdbMemoFile::WriteString(std::int32_t blockIdx, const std::string& s) {
  std::string stored = MemoTextToStored(s);
  return WriteStored(blockIdx, std::span<const std::uint8_t>(
                                   reinterpret_cast<const std::uint8_t*>(stored.data()),
                                   stored.size()));
}

}  // namespace tdb
