#pragma once
// The engine's own cipher (methods classic and fast) and its key hash.
#include <cstdint>
#include <string>

#include "engine/storage/crypto/encryption.h"

namespace tdb {

// The 32-bit key of a text: h starts as 0x5B1654DC; for each UTF-16 code unit at
// positions 1, 2, ... the code is added shifted left by 16 bits at odd positions and
// as it is at even positions (32-bit wrap-around), then h is rotated right by 8 bits.
std::uint32_t TdbKeyHash(const std::u16string& text);

// A byte-wise stream cipher of three passes (forward, backward, forward), each
// starting afresh from the 32-bit key. Every byte of a unit depends on every other
// byte of it after the backward pass. Works on units of any length, in place.
class TTdbFastEncryption final : public TTdbUnitEncryption {
 public:
  explicit TTdbFastEncryption(std::uint32_t key) : FKey(key) {}
  void EncryptUnit(std::uint8_t* data, std::size_t size) const override;
  void DecryptUnit(std::uint8_t* data, std::size_t size) const override;
  std::uint32_t Key() const { return FKey; }

 private:
  std::uint32_t FKey;
};

}  // namespace tdb
