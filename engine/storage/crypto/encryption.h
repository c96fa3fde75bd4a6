#pragma once
// The encryption of a table's files: one object per key, applied in place to fixed
// units of bytes (a record, a memo or blob block, an index tile). Units are
// independent: each one starts afresh, so any unit can be read on its own.
#include <cstddef>
#include <cstdint>

namespace tdb {

class TTdbEncryption {
 public:
  virtual ~TTdbEncryption() = default;
  virtual void EncryptBlock(std::uint8_t* data, int size) = 0;
  virtual void DecryptBlock(std::uint8_t* data, int size) = 0;
  // True when this object and `other` turn the same plain bytes into the same
  // encrypted bytes (same method and key), so that a file can be shared by both.
  virtual bool SameEncryption(const TTdbEncryption& other) const = 0;
};

// Base of the engine's encryption objects. The unit operations do not change the
// object, so one object may serve several threads at once. SameEncryption encrypts
// the 32-bit integers 0 to 999 (4000 bytes, little-endian) with this object and
// decrypts them with `other`; they must come back unchanged. An object that encrypts
// and one that does not never match. A negative unit size raises an Exception.
class TTdbUnitEncryption : public TTdbEncryption {
 public:
  void EncryptBlock(std::uint8_t* data, int size) override;
  void DecryptBlock(std::uint8_t* data, int size) override;
  bool SameEncryption(const TTdbEncryption& other) const override;

  virtual void EncryptUnit(std::uint8_t* data, std::size_t size) const = 0;
  virtual void DecryptUnit(std::uint8_t* data, std::size_t size) const = 0;
  // False for the object that leaves the data as it is.
  virtual bool Encrypts() const { return true; }
};

// Leaves every unit unchanged (methods none and protection).
class TTdbNoEncryption final : public TTdbUnitEncryption {
 public:
  void EncryptUnit(std::uint8_t*, std::size_t) const override {}
  void DecryptUnit(std::uint8_t*, std::size_t) const override {}
  bool Encrypts() const override { return false; }
};

// SameEncryption for a storage that may have no encryption object (nullptr): two
// storages without encryption match, one with and one without never do. `added` is
// the newly opening table's object, `existing` the storage's.
bool IsSameEncryption(const TTdbEncryption* added, const TTdbEncryption* existing);

}  // namespace tdb
