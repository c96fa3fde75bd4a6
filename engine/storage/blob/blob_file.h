#pragma once
// TTdbBlobFile: a table's blob file, bytes of Blob and wide-Memo values (the latter as
// UTF-16LE bytes) in blocks of the size the file was made with.
//
// Blob block n >= 1:
//   first block of a value:  offset 0 int32 next block (-1 last), offset 4 int32 total
//                            length of the value in bytes, offset 8 the value's bytes
//   further blocks:          offset 0 int32 next block, offset 4 the value's bytes
//
// A value of 504 bytes thus fits one 512-byte block; 505 bytes take two. The first two
// bytes of a value of at least 2 bytes are its blob type.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/blob/blocked_binary_file.h"

namespace tdb {

constexpr int kDefaultBlobBlockSize = 512;

class TTdbBlobFile : public TTdbBlockedBinaryFile {
 public:
  explicit TTdbBlobFile(std::unique_ptr<TTdbClientStorage> storage);

  int ReadString(std::int32_t blockIdx, std::string& s) override;
  std::int32_t WriteString(std::int32_t blockIdx, const std::string& s) override;
  // Replaces the value held at blockIdx with size bytes of data; returns the new first
  // block (0 for size 0) or a negative code.
  std::int32_t WriteData(std::int32_t blockIdx, const void* data, std::int64_t size);
  int ReadData(std::int32_t blockIdx, std::vector<std::uint8_t>& data);
  // The stored total length, or a negative code.
  std::int64_t CalcBlobLength(std::int32_t blockIdx);
  // The first two bytes of the value as a 16-bit number; 0 for shorter values. A
  // negative code when the value cannot be read.
  std::int32_t ReadBlobType(std::int32_t blockIdx);

 protected:
  int ReadStored(std::int32_t blockIdx, std::vector<std::uint8_t>& stored) override;
  std::int32_t WriteStored(std::int32_t blockIdx, std::span<const std::uint8_t> stored) override;

 private:
  // Reads up to `limit` bytes of the value (its whole length when limit < 0).
  int ReadPrefix(std::int32_t blockIdx, std::int64_t limit, std::vector<std::uint8_t>& data,
                 std::int64_t& total);
  // The most bytes a chain of the file's blocks can hold.
  std::int64_t Capacity() const;
};

}  // namespace tdb
