#pragma once
// A toy encryption for tests: each byte XOR the key and its position in the unit, so
// that equal plain bytes at different places give different bytes on disk.
#include <cstdint>

#include "engine/storage/crypto/encryption.h"

namespace tdb::test {

class TXorEncryption : public TTdbEncryption {
 public:
  explicit TXorEncryption(std::uint8_t key) : FKey(key) {}
  void EncryptBlock(std::uint8_t* data, int size) override { Apply(data, size); }
  void DecryptBlock(std::uint8_t* data, int size) override { Apply(data, size); }
  bool SameEncryption(const TTdbEncryption& other) const override {
    auto* x = dynamic_cast<const TXorEncryption*>(&other);
    return x != nullptr && x->FKey == FKey;
  }
  int Units = 0;  // units encrypted or decrypted so far

 private:
  void Apply(std::uint8_t* data, int size) {
    ++Units;
    for (int i = 0; i < size; ++i) data[i] ^= static_cast<std::uint8_t>(FKey + i * 7);
  }
  std::uint8_t FKey;
};

}  // namespace tdb::test
