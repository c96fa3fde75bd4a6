#pragma once
// TTdbMemoFile: a table's memo file, 8-bit text in blocks of 256 bytes.
//
// Memo block n >= 1:
//   offset 0   int32      next block of the chain, -1 in the last block
//   offset 4   252 bytes  text; the value ends at the first zero byte or character 26,
//                         a block whose 252 bytes hold neither continues in the next
//
// Text is stored with single 13s for line breaks (see memo_text.h); every value is
// followed by a zero byte, so a value of exactly 252 characters takes two blocks.
#include <string>
#include <vector>

#include "engine/storage/blob/blocked_binary_file.h"

namespace tdb {

constexpr int kMemoBlockSize = 256;
constexpr int kMemoTextPerBlock = kMemoBlockSize - 4;

// One defect found by the memo check.
struct TTdbMemoDefect {
  enum Kind {
    BlockReachedTwice,  // a block belongs to two chains (or twice to one)
    ChainOutsideFile,   // a next field points outside the file
    BlockNotReached,    // a block lies on no chain (a loop without a start)
  };
  Kind FKind;
  std::int32_t FBlockNo;  // the block concerned
};

class TTdbMemoFile : public TTdbBlockedBinaryFile {
 public:
  explicit TTdbMemoFile(std::unique_ptr<TTdbClientStorage> storage);

  // The text read back with line breaks 13 10 (blanks with singleLine), at most
  // maxLength characters (maxLength < 0: all).
  int ReadMemo(std::int32_t blockIdx, std::string& s, bool singleLine, int maxLength);
  int ReadString(std::int32_t blockIdx, std::string& s) override;
  std::int32_t WriteString(std::int32_t blockIdx, const std::string& s) override;
  // The length of the text as ReadMemo gives it (each stored 13 counts twice), or a
  // negative code.
  std::int64_t CalcMemoLength(std::int32_t blockIdx);

  // Walks the free list and every chain, marking blocks; reports blocks reached twice,
  // chains that leave the file and blocks on no chain. Returns 0 or a negative code
  // when the blocks cannot be read.
  int Check(std::vector<TTdbMemoDefect>& defects);

 protected:
  int ReadStored(std::int32_t blockIdx, std::vector<std::uint8_t>& stored) override;
  std::int32_t WriteStored(std::int32_t blockIdx, std::span<const std::uint8_t> stored) override;
};

}  // namespace tdb
