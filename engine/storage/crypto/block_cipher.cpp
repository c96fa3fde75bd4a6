/*
 * Turns a password into a 16-byte key and runs single-block Blowfish or Rijndael from nettle
 * behind one base class, whose public calls check that the cipher is keyed before reaching the
 * subclass hooks. TTdbDCPEncryption owns one keyed cipher and derives its chaining vector from it
 * once. It then applies CBC in place to each unit, with a stream-style XOR for a short tail, so a
 * unit never changes length. The password classes build a cipher, key it through Keyed and hand it
 * to that base, so the cipher is keyed before the base constructor encrypts with it.
 */
#include "engine/storage/crypto/block_cipher.h"

#include <nettle/aes.h>
#include <nettle/blowfish.h>
#include <nettle/md5.h>

#include <cstring>

#include "engine/storage/errors/exceptions.h"

namespace tdb {

// Each UTF-16 code unit adds its low byte and then its high byte, so u"Ab" hashes the bytes 41 00
// 62 00; an empty password hashes zero bytes.
std::array<std::uint8_t, 16> PasswordDigest(const std::u16string& password) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(password.size() * 2);
  for (char16_t c : password) {
    bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  md5_ctx ctx;
  md5_init(&ctx);
  md5_update(&ctx, bytes.size(), bytes.data());
  std::array<std::uint8_t, 16> digest{};
  md5_digest(&ctx, digest.size(), digest.data());
  return digest;
}

// The modulo test runs first, so a 10-byte key fails before the cipher's own range is asked. The
// 16-byte digest passes both ciphers. FInitialized is set only after SetKey has run.
void TdwBlockCipher::Init(const std::uint8_t* key, std::size_t keyBytes) {
  if (keyBytes % 4 != 0 || !KeySizeAllowed(keyBytes))
    throw ETdbEngine(186, "Invalid key size", true);
  SetKey(key, keyBytes);
  FInitialized = true;
}

void TdwBlockCipher::CheckInitialized() const {
  if (!FInitialized) throw ETdbEngine(186, "Cipher not initialized", true);
}

void TdwBlockCipher::EncryptECB(const std::uint8_t* in, std::uint8_t* out) const {
  CheckInitialized();
  Encrypt(in, out);
}

void TdwBlockCipher::DecryptECB(const std::uint8_t* in, std::uint8_t* out) const {
  CheckInitialized();
  Decrypt(in, out);
}

namespace {

class BlowfishCipher final : public TdwBlockCipher {
 public:
  std::size_t BlockSize() const override { return BLOWFISH_BLOCK_SIZE; }

 protected:
  bool KeySizeAllowed(std::size_t n) const override {
    return n >= BLOWFISH_MIN_KEY_SIZE && n <= BLOWFISH_MAX_KEY_SIZE;
  }
  // A weak key (nettle's result 0) is still a valid Blowfish key; it is used as is.
  void SetKey(const std::uint8_t* key, std::size_t n) override {
    (void)blowfish_set_key(&FCtx, n, key);
  }
  void Encrypt(const std::uint8_t* in, std::uint8_t* out) const override {
    blowfish_encrypt(&FCtx, BLOWFISH_BLOCK_SIZE, out, in);
  }
  void Decrypt(const std::uint8_t* in, std::uint8_t* out) const override {
    blowfish_decrypt(&FCtx, BLOWFISH_BLOCK_SIZE, out, in);
  }

 private:
  blowfish_ctx FCtx{};
};

class RijndaelCipher final : public TdwBlockCipher {
 public:
  std::size_t BlockSize() const override { return AES_BLOCK_SIZE; }

 protected:
  bool KeySizeAllowed(std::size_t n) const override {
    return n == AES128_KEY_SIZE || n == AES192_KEY_SIZE || n == AES256_KEY_SIZE;
  }
  // Stores the size so that Encrypt and Decrypt can pick the matching union member. The default
  // branch is the 32-byte key, because KeySizeAllowed lets only 16, 24 or 32 reach here. Separate
  // encrypt and decrypt schedules are built because nettle's AES keeps them in different contexts.
  void SetKey(const std::uint8_t* key, std::size_t n) override {
    FKeyBytes = n;
    switch (n) {
      case AES128_KEY_SIZE:
        aes128_set_encrypt_key(&FEnc.k128, key);
        aes128_set_decrypt_key(&FDec.k128, key);
        break;
      case AES192_KEY_SIZE:
        aes192_set_encrypt_key(&FEnc.k192, key);
        aes192_set_decrypt_key(&FDec.k192, key);
        break;
      default:
        aes256_set_encrypt_key(&FEnc.k256, key);
        aes256_set_decrypt_key(&FDec.k256, key);
        break;
    }
  }
  void Encrypt(const std::uint8_t* in, std::uint8_t* out) const override {
    switch (FKeyBytes) {
      case AES128_KEY_SIZE: aes128_encrypt(&FEnc.k128, AES_BLOCK_SIZE, out, in); break;
      case AES192_KEY_SIZE: aes192_encrypt(&FEnc.k192, AES_BLOCK_SIZE, out, in); break;
      default: aes256_encrypt(&FEnc.k256, AES_BLOCK_SIZE, out, in); break;
    }
  }
  void Decrypt(const std::uint8_t* in, std::uint8_t* out) const override {
    switch (FKeyBytes) {
      case AES128_KEY_SIZE: aes128_decrypt(&FDec.k128, AES_BLOCK_SIZE, out, in); break;
      case AES192_KEY_SIZE: aes192_decrypt(&FDec.k192, AES_BLOCK_SIZE, out, in); break;
      default: aes256_decrypt(&FDec.k256, AES_BLOCK_SIZE, out, in); break;
    }
  }

 private:
  // Only the member that matches FKeyBytes holds a key schedule; the other members are never read.
  union Ctx {
    aes128_ctx k128;
    aes192_ctx k192;
    aes256_ctx k256;
  };
  Ctx FEnc{};
  Ctx FDec{};
  std::size_t FKeyBytes = 0;
};

// The largest block of the two ciphers (AES 16, Blowfish 8); it sizes the stack buffers used for
// chaining values and tail pads.
constexpr std::size_t kMaxBlock = 16;

}  // namespace

std::unique_ptr<TdwBlockCipher> NewBlowfishCipher() { return std::make_unique<BlowfishCipher>(); }
std::unique_ptr<TdwBlockCipher> NewRijndaelCipher() { return std::make_unique<RijndaelCipher>(); }

TTdbDCPEncryption::TTdbDCPEncryption(std::unique_ptr<TdwBlockCipher> cipher)
    : FCipher(std::move(cipher)) {
  // The vector is the encryption of an all-zero block, so the cipher must already be keyed or
  // EncryptECB raises error 186.
  const std::size_t bs = FCipher->BlockSize();
  FVector.assign(bs, 0);
  FCipher->EncryptECB(FVector.data(), FVector.data());
}

// Encrypting and decrypting a tail are the same XOR with E(chain). Because n is below the block
// size, only part of the pad is used.
void TTdbDCPEncryption::XorTail(const std::uint8_t* chain, std::uint8_t* tail,
                                std::size_t n) const {
  std::uint8_t pad[kMaxBlock];
  FCipher->EncryptECB(chain, pad);
  for (std::size_t i = 0; i < n; ++i) tail[i] ^= pad[i];
}

void TTdbDCPEncryption::EncryptUnit(std::uint8_t* data, std::size_t size) const {
  const std::size_t bs = FCipher->BlockSize();
  // chain points into data itself: each encrypted block becomes the next block's chaining value.
  // Example with AES and size 20: bytes 0 to 15 form one CBC block, and bytes 16 to 19 are XORed
  // with the encryption of that cipher block. With Blowfish and size 5 there is no full block, so
  // the tail uses the vector.
  const std::uint8_t* chain = FVector.data();
  std::size_t pos = 0;
  for (; pos + bs <= size; pos += bs) {
    std::uint8_t* block = data + pos;
    for (std::size_t i = 0; i < bs; ++i) block[i] ^= chain[i];
    FCipher->EncryptECB(block, block);
    chain = block;
  }
  if (pos < size) XorTail(chain, data + pos, size - pos);
}

void TTdbDCPEncryption::DecryptUnit(std::uint8_t* data, std::size_t size) const {
  const std::size_t bs = FCipher->BlockSize();
  std::uint8_t chain[kMaxBlock];
  std::uint8_t next[kMaxBlock];
  std::memcpy(chain, FVector.data(), bs);
  std::size_t pos = 0;
  for (; pos + bs <= size; pos += bs) {
    std::uint8_t* block = data + pos;
    // The ciphertext is saved before the block is decrypted in place, because it is the chaining
    // value for the next block or the tail, matching what EncryptUnit chained on.
    std::memcpy(next, block, bs);
    FCipher->DecryptECB(block, block);
    for (std::size_t i = 0; i < bs; ++i) block[i] ^= chain[i];
    std::memcpy(chain, next, bs);
  }
  if (pos < size) XorTail(chain, data + pos, size - pos);
}

namespace {
// Both ciphers accept the 16-byte digest in their key checks, so Init does not raise here; the
// keyed cipher is then moved into the TTdbDCPEncryption constructor.
std::unique_ptr<TdwBlockCipher> Keyed(std::unique_ptr<TdwBlockCipher> c,
                                      const std::u16string& password) {
  const auto key = PasswordDigest(password);
  c->Init(key.data(), key.size());
  return c;
}
}  // namespace

TTdbBlowfishEncryption::TTdbBlowfishEncryption(const std::u16string& password)
    : TTdbDCPEncryption(Keyed(NewBlowfishCipher(), password)) {}

TTdbRijndaelEncryption::TTdbRijndaelEncryption(const std::u16string& password)
    : TTdbDCPEncryption(Keyed(NewRijndaelCipher(), password)) {}

}  // namespace tdb
