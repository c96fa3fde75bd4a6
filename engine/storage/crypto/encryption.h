#pragma once
// The encryption of a table's files: one object per key, applied in place to fixed
// units of bytes (a record, a memo or blob block, an index tile). Units are
// independent: each one starts afresh, so any unit can be read on its own.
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

}  // namespace tdb
