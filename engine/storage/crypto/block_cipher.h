#pragma once
// Blowfish and Rijndael block ciphers (the published algorithms, from nettle) and the
// unit encryption built on them.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/crypto/encryption.h"

namespace tdb {

// MD5 digest of a password's UTF-16LE bytes: the 128-bit key of methods Blowfish and
// Rijndael.
std::array<std::uint8_t, 16> PasswordDigest(const std::u16string& password);

// A block cipher on single blocks. Init raises engine error 186 with "Invalid key
// size" for a key that is not a whole number of 32-bit words or out of the cipher's
// range; EncryptECB/DecryptECB raise 186 with "Cipher not initialized" before Init.
class TdwBlockCipher {
 public:
  virtual ~TdwBlockCipher() = default;
  virtual std::size_t BlockSize() const = 0;
  void Init(const std::uint8_t* key, std::size_t keyBytes);
  bool Initialized() const { return FInitialized; }
  // One block from `in` to `out` (they may be the same).
  void EncryptECB(const std::uint8_t* in, std::uint8_t* out) const;
  void DecryptECB(const std::uint8_t* in, std::uint8_t* out) const;

 protected:
  virtual bool KeySizeAllowed(std::size_t keyBytes) const = 0;
  virtual void SetKey(const std::uint8_t* key, std::size_t keyBytes) = 0;
  virtual void Encrypt(const std::uint8_t* in, std::uint8_t* out) const = 0;
  virtual void Decrypt(const std::uint8_t* in, std::uint8_t* out) const = 0;

 private:
  void CheckInitialized() const;
  bool FInitialized = false;
};

// Blowfish, 64-bit blocks, keys of 64 to 448 bits.
std::unique_ptr<TdwBlockCipher> NewBlowfishCipher();
// Rijndael with 128-bit blocks (AES), keys of 128, 192 or 256 bits.
std::unique_ptr<TdwBlockCipher> NewRijndaelCipher();

// CBC over each unit with the vector = encryption of the all-zero block, restarting
// for every unit. A final part shorter than a block is XORed with the encryption of
// the last chaining value (the last cipher block, or the vector in a unit shorter
// than one block), so a unit keeps its length.
class TTdbDCPEncryption : public TTdbUnitEncryption {
 public:
  // Takes an initialised cipher.
  explicit TTdbDCPEncryption(std::unique_ptr<TdwBlockCipher> cipher);
  void EncryptUnit(std::uint8_t* data, std::size_t size) const override;
  void DecryptUnit(std::uint8_t* data, std::size_t size) const override;
  const TdwBlockCipher& Cipher() const { return *FCipher; }

 private:
  void XorTail(const std::uint8_t* chain, std::uint8_t* tail, std::size_t n) const;
  std::unique_ptr<TdwBlockCipher> FCipher;
  std::vector<std::uint8_t> FVector;
};

class TTdbBlowfishEncryption final : public TTdbDCPEncryption {
 public:
  explicit TTdbBlowfishEncryption(const std::u16string& password);
};

class TTdbRijndaelEncryption final : public TTdbDCPEncryption {
 public:
  explicit TTdbRijndaelEncryption(const std::u16string& password);
};

}  // namespace tdb
