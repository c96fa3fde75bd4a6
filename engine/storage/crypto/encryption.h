#pragma once
// The encryption object that data, memo, blob and index files use on their units.
//
// A unit is a record, a data block, the definition area or a tile; each unit is
// encrypted separately, in place, and keeps its length. The same object may be used
// by several threads at once: EncryptBlock and DecryptBlock do not change it.
#include <cstddef>
#include <cstdint>

namespace tdb {

class TTdbEncryption {
 public:
  virtual ~TTdbEncryption() = default;
  virtual void EncryptBlock(std::uint8_t* data, std::size_t size) const = 0;
  virtual void DecryptBlock(std::uint8_t* data, std::size_t size) const = 0;
  // False for the object that leaves the data as it is.
  virtual bool Encrypts() const { return true; }
};

// Leaves every unit unchanged (methods none and protection).
class TTdbNoEncryption final : public TTdbEncryption {
 public:
  void EncryptBlock(std::uint8_t*, std::size_t) const override {}
  void DecryptBlock(std::uint8_t*, std::size_t) const override {}
  bool Encrypts() const override { return false; }
};

// Whether a storage that is already open with `existing` may be shared by a table
// object that brings `added`: the integers 0 to 999 (4000 bytes, little-endian) are
// encrypted with `added` and decrypted with `existing` and must come back unchanged.
// A null pointer stands for no encryption; an encrypting object and a non-encrypting
// one never match. The caller reports a mismatch ("Wrong encryption").
bool IsSameEncryption(const TTdbEncryption* added, const TTdbEncryption* existing);

}  // namespace tdb
