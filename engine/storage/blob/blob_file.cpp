/*
 * Keeps blob values as chains of blocks whose first block carries the value's 4-byte little-endian
 * total length before the bytes. Every read goes through ReadPrefix, which walks the chain with
 * WalkChain, checks the stored length against Capacity and gathers only as many bytes as asked
 * for. Every write goes through WriteStored, which encodes the length and hands it to WriteChain
 * as the first block's header; WriteChain frees the old chain first. CopyFrom relies on ReadStored
 * and WriteStored being exact inverses.
 */
#include "engine/storage/blob/blob_file.h"

#include <algorithm>
#include <cstring>

namespace tdb {

TTdbBlobFile::TTdbBlobFile(std::unique_ptr<TTdbClientStorage> storage)
    : TTdbBlockedBinaryFile(std::move(storage)) {
  // Blob files start from 512-byte blocks; SetBlockSize may change this before NewFile, and
  // ReadHeader adopts the stored size on open.
  FBlockSize = kDefaultBlobBlockSize;
}

std::int64_t TTdbBlobFile::Capacity() const {
  // Room of blocks 1 to last: the first block loses 8 bytes to next and length, every further
  // block 4. For 512-byte blocks and last block 3: 504 + 2 * 508 = 1520.
  if (FLastBlock < 1) return 0;
  return static_cast<std::int64_t>(FBlockSize - 8) +
         static_cast<std::int64_t>(FLastBlock - 1) * (FBlockSize - 4);
}

int TTdbBlobFile::ReadPrefix(std::int32_t blockIdx, std::int64_t limit,
                             std::vector<std::uint8_t>& data, std::int64_t& total) {
  data.clear();
  total = 0;
  // Block 0 and below mean an empty value: no data, total 0, success.
  if (blockIdx <= 0) return 0;
  bool first = true;
  std::int64_t wanted = 0;
  bool badLength = false;
  // The visitor returns whether more bytes are wanted, so the walk stops as soon as `wanted` bytes
  // are in; WalkChain reports -112 only if a link is bad while bytes are still wanted.
  int rc = WalkChain(blockIdx, [&](const std::uint8_t* block) {
    int pos = 4;
    if (first) {
      auto length = static_cast<std::int32_t>(static_cast<std::uint32_t>(block[4]) |
                                         static_cast<std::uint32_t>(block[5]) << 8 |
                                         static_cast<std::uint32_t>(block[6]) << 16 |
                                         static_cast<std::uint32_t>(block[7]) << 24);
      // A length the file's blocks cannot hold means the chain is damaged.
      if (length < 0 || length > Capacity()) {
        badLength = true;
        return false;
      }
      total = length;
      // A limit of 0 leaves wanted 0, so only the first block is read, which is enough for
      // CalcBlobLength.
      wanted = limit < 0 ? total : std::min(total, limit);
      data.reserve(static_cast<std::size_t>(wanted));
      pos = 8;
      first = false;
    }
    // Takes the rest of this block or what is still missing, whichever is less. For 600 bytes in
    // 512-byte blocks: 504 from the first block, then min(508, 96) = 96 from the second.
    std::int64_t n = std::min<std::int64_t>(FBlockSize - pos,
                                            wanted - static_cast<std::int64_t>(data.size()));
    data.insert(data.end(), block + pos, block + pos + n);
    return static_cast<std::int64_t>(data.size()) < wanted;
  });
  if (badLength) {
    FDamaged = true;
    return Fail(kBlobChainBroken);
  }
  return rc;
}

int TTdbBlobFile::ReadData(std::int32_t blockIdx, std::vector<std::uint8_t>& data) {
  std::int64_t total = 0;
  return ReadPrefix(blockIdx, -1, data, total);
}

int TTdbBlobFile::ReadStored(std::int32_t blockIdx, std::vector<std::uint8_t>& stored) {
  return ReadData(blockIdx, stored);
}

int TTdbBlobFile::ReadString(std::int32_t blockIdx, std::string& s) {
  std::vector<std::uint8_t> data;
  int rc = ReadData(blockIdx, data);
  // On failure s gets whatever bytes were gathered before the walk stopped.
  s.assign(data.begin(), data.end());
  return rc;
}

std::int64_t TTdbBlobFile::CalcBlobLength(std::int32_t blockIdx) {
  std::vector<std::uint8_t> data;
  std::int64_t total = 0;
  int rc = ReadPrefix(blockIdx, 0, data, total);
  return rc < 0 ? rc : total;
}

std::int32_t TTdbBlobFile::ReadBlobType(std::int32_t blockIdx) {
  std::vector<std::uint8_t> data;
  std::int64_t total = 0;
  int rc = ReadPrefix(blockIdx, 2, data, total);
  if (rc < 0) return rc;
  if (data.size() < 2) return 0;
  // Little-endian 16 bits, sign-extended through the int16 cast.
  return static_cast<std::int16_t>(data[0] | data[1] << 8);
}

std::int32_t TTdbBlobFile::WriteStored(std::int32_t blockIdx,
                                       std::span<const std::uint8_t> stored) {
  // The length field is a 32-bit signed number, so larger values are refused as file full.
  if (stored.size() > static_cast<std::size_t>(INT32_MAX)) return Fail(kBlobFileFull);
  auto size = static_cast<std::uint32_t>(stored.size());
  const std::uint8_t length[4] = {static_cast<std::uint8_t>(size),
                                  static_cast<std::uint8_t>(size >> 8),
                                  static_cast<std::uint8_t>(size >> 16),
                                  static_cast<std::uint8_t>(size >> 24)};
  return WriteChain(blockIdx, length, stored);
}

std::int32_t TTdbBlobFile::WriteData(std::int32_t blockIdx, const void* data,
                                     std::int64_t size) {
  // A negative size counts as empty: the old chain is freed and 0 is returned.
  if (size < 0) size = 0;
  return WriteStored(blockIdx, std::span<const std::uint8_t>(
                                   static_cast<const std::uint8_t*>(data),
                                   static_cast<std::size_t>(size)));
}

std::int32_t TTdbBlobFile::WriteString(std::int32_t blockIdx, const std::string& s) {
  return WriteData(blockIdx, s.data(), static_cast<std::int64_t>(s.size()));
}

}  // namespace tdb
