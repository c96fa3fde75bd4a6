// Chains of blocks: giving out blocks for a new value, freeing a value's chain onto
// the free list, and the chain information used by checks.
#include <algorithm>
#include <cstring>

#include "engine/storage/blob/blocked_binary_file.h"
#include "engine/storage/errors/exceptions.h"

namespace tdb {

// The block for the next piece of a value: the head of the free list, or a block
// appended after the last one when the list is empty. `next` receives the block the
// following piece goes to (-1 for the last piece). FWorkBlock is left untouched.
std::int32_t TTdbBlockedBinaryFile::TakeBlock(bool lastPiece, std::int32_t& next) {
  if (FNextBlock > kMaxBlockNo) return kBlobFileFull;
  if (FNextBlock <= 0 || FNextBlock > FLastBlock) {
    std::int32_t block = FLastBlock + 1;
    next = lastPiece ? -1 : FLastBlock + 2;
    FLastBlock = block;
    FNextBlock = block + 1;
    return block;
  }
  std::int32_t block = FNextBlock;
  ReadBlock(block, FTempBlock.data());
  std::int32_t nextFree = NextOf(FTempBlock.data());
  if (nextFree <= 0 || nextFree > FLastBlock + 1) {
    FDamaged = true;
    return kBlobFileDamaged;
  }
  next = lastPiece ? -1 : nextFree;
  FNextBlock = nextFree;
  return block;
}

std::int32_t TTdbBlockedBinaryFile::WriteChain(std::int32_t oldFirst,
                                               std::span<const std::uint8_t> firstHeader,
                                               std::span<const std::uint8_t> data) {
  if (FDamaged || !BlockSizeUsable()) return Fail(kBlobFileDamaged);
  try {
    if (oldFirst > 0) {
      int freed = FreeChain(oldFirst);
      if (freed < 0) return Fail(freed);
    }
    if (data.empty()) return 0;
    // When a block cannot be had, the header returns to its state after the old chain
    // was freed: the pieces written so far lie in blocks that stay free (their next
    // fields are the free list's own links) or past the last block.
    const std::int32_t savedNext = FNextBlock;
    const std::int32_t savedLast = FLastBlock;
    std::int32_t first = 0;
    std::size_t done = 0;
    bool firstPiece = true;
    while (done < data.size()) {
      int room = FBlockSize - 4 - (firstPiece ? static_cast<int>(firstHeader.size()) : 0);
      std::size_t piece = std::min<std::size_t>(static_cast<std::size_t>(room), data.size() - done);
      bool lastPiece = done + piece == data.size();
      std::int32_t next = -1;
      std::int32_t block = TakeBlock(lastPiece, next);
      if (block < 0) {
        FNextBlock = savedNext;
        FLastBlock = savedLast;
        return Fail(block);
      }
      std::fill(FWorkBlock.begin(), FWorkBlock.end(), 0);
      SetNext(FWorkBlock.data(), next);
      int pos = 4;
      if (firstPiece) {
        if (!firstHeader.empty())
          std::memcpy(FWorkBlock.data() + pos, firstHeader.data(), firstHeader.size());
        pos += static_cast<int>(firstHeader.size());
        first = block;
      }
      std::memcpy(FWorkBlock.data() + pos, data.data() + done, piece);
      WriteBlock(block, FWorkBlock.data());
      done += piece;
      firstPiece = false;
    }
    WriteHeader();
    return first;
  } catch (const Exception& e) {
    return FailStorage(e, true);
  }
}

// Follows the chain to its last block, links that block to the current head of the
// free list and makes the chain's first block the new head.
int TTdbBlockedBinaryFile::FreeChain(std::int32_t first) {
  if (!BlockSizeUsable()) return kBlobFileDamaged;
  std::int32_t block = first;
  std::int64_t visited = 0;
  while (true) {
    if (!ValidLink(block) || ++visited > FLastBlock) {
      FDamaged = true;
      return kBlobFileDamaged;
    }
    ReadBlock(block, FTempBlock.data());
    std::int32_t next = NextOf(FTempBlock.data());
    if (next == -1) break;
    block = next;
  }
  SetNext(FTempBlock.data(), FNextBlock);
  WriteBlock(block, FTempBlock.data());
  FNextBlock = first;
  WriteHeader();
  return 0;
}

int TTdbBlockedBinaryFile::FreeBlocks(std::int32_t blockIdx) {
  if (blockIdx <= 0) return 0;
  if (FDamaged) return Fail(kBlobFileDamaged);
  try {
    return Fail(FreeChain(blockIdx));
  } catch (const Exception& e) {
    return FailStorage(e, true);
  }
}

std::int32_t TTdbBlockedBinaryFile::CopyFrom(TTdbBlockedBinaryFile& source,
                                             std::int32_t blockIdx) {
  if (blockIdx <= 0) return 0;
  std::vector<std::uint8_t> stored;
  int rc = source.ReadStored(blockIdx, stored);
  if (rc < 0) return rc;
  return WriteStored(0, stored);
}

int TTdbBlockedBinaryFile::ReadBlockInfo(std::int32_t blockNo, TTdbBlockInfo& info) {
  if (!BlockSizeUsable()) return Fail(kBlobFileDamaged);
  if (blockNo < 1 || blockNo > FLastBlock) return Fail(kBlobChainBroken);
  try {
    ReadBlock(blockNo, FTempBlock.data());
  } catch (const Exception& e) {
    return FailStorage(e, false);
  }
  info.BlockNo = blockNo;
  info.NextBlock = NextOf(FTempBlock.data());
  return 0;
}

int TTdbBlockedBinaryFile::CreateBlockList(std::vector<TTdbBlockInfo>& list) {
  list.clear();
  // The header's last block is trusted only as far as the file holds blocks.
  if (!BlockSizeUsable() || FLastBlock < 0 ||
      (FLastBlock > 0 && FLastBlock >= FStorage->GetSize() / FBlockSize))
    return Fail(kBlobFileDamaged);
  list.reserve(static_cast<std::size_t>(FLastBlock));
  for (std::int32_t b = 1; b <= FLastBlock; ++b) {
    TTdbBlockInfo info;
    int rc = ReadBlockInfo(b, info);
    if (rc < 0) return rc;
    list.push_back(info);
  }
  return 0;
}

}  // namespace tdb
