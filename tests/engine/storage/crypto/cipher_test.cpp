// The ciphers: published vectors through the wrappers, the unit encryption's bytes,
// and round trips of every method over unit sizes with short tails.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/storage/crypto/block_cipher.h"
#include "engine/storage/crypto/cryptor.h"
#include "engine/storage/crypto/fast_encryption.h"
#include "engine/storage/errors/exceptions.h"

namespace tdb {
namespace {

// Hex turns each pair of hex digits into a byte. A lone last digit is dropped because the loop
// needs i + 1 < size, and std::stoi throws on a pair that is not hex.
std::vector<std::uint8_t> Hex(const std::string& hex) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// Counting gives the bytes 0, 1, 2 and so on, wrapping after 255.
std::vector<std::uint8_t> Counting(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i);
  return v;
}

// Each case sets the key, encrypts one block in place, compares it with the published result, then
// decrypts it back. Rijndael is given 16- and 32-byte keys, and Blowfish 8-byte keys.
TEST(BlockCipher, PublishedVectors) {
  struct Case {
    const char* name;
    std::unique_ptr<TdwBlockCipher> (*make)();
    const char* key;
    const char* plain;
    const char* cipher;
  } cases[] = {
      {"AES-128 FIPS-197", NewRijndaelCipher, "000102030405060708090a0b0c0d0e0f",
       "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {"AES-256 FIPS-197", NewRijndaelCipher,
       "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
       "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
      {"Blowfish zero", NewBlowfishCipher, "0000000000000000", "0000000000000000",
       "4ef997456198dd78"},
      {"Blowfish ones", NewBlowfishCipher, "ffffffffffffffff", "ffffffffffffffff",
       "51866fd5b85ecb8a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto cipher = c.make();
    const auto key = Hex(c.key);
    cipher->Init(key.data(), key.size());
    auto block = Hex(c.plain);
    cipher->EncryptECB(block.data(), block.data());
    EXPECT_EQ(block, Hex(c.cipher));
    cipher->DecryptECB(block.data(), block.data());
    EXPECT_EQ(block, Hex(c.plain));
  }
}

TEST(BlockCipher, KeyDigestIsMd5OfUtf16Le) {
  // MD5("s\0e\0c\0r\0e\0t\0")
  const auto d = PasswordDigest(u"secret");
  EXPECT_EQ(std::vector<std::uint8_t>(d.begin(), d.end()),
            Hex("09433e1853385270b51511571e35eeca"));
}

// Expected bytes computed independently (CBC with vector E(0), tail XORed with the
// encryption of the last chaining value).
TEST(BlockCipher, UnitEncryptionBytes) {
  // The sizes cover short tails: 40 bytes are two 16-byte AES blocks plus 8, 5 bytes are less than
  // one block, and 10 bytes are one 8-byte Blowfish block plus 2.
  struct Case {
    const char* name;
    bool rijndael;
    const char16_t* password;
    std::size_t size;
    const char* expected;
  } cases[] = {
      {"AES 2 blocks + 8", true, u"secret", 40,
       "00d41b050aaedd891b0d6000c49e6a903e21826a4cb5db853ee9aa78d58687047b83b88792fd4a2c"},
      {"AES shorter than a block", true, u"secret", 5, "292dfa82af"},
      {"Blowfish 10 bytes", false, u"secret", 10, "44d9aa31eb7252ab82e7"},
      {"Blowfish 3 bytes", false, u"Toto", 3, "7ec00e"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TTdbUnitEncryption> enc;
    if (c.rijndael) enc = std::make_unique<TTdbRijndaelEncryption>(c.password);
    else enc = std::make_unique<TTdbBlowfishEncryption>(c.password);
    auto data = Counting(c.size);
    // The unit is encrypted in place with its length kept, so no padding is added, and decrypting
    // must give back the counting bytes.
    enc->EncryptUnit(data.data(), data.size());
    EXPECT_EQ(data, Hex(c.expected));
    enc->DecryptUnit(data.data(), data.size());
    EXPECT_EQ(data, Counting(c.size));
  }
}

TEST(BlockCipher, KeyAndStateErrors) {
  auto bf = NewBlowfishCipher();
  std::uint8_t block[8] = {};
  try {
    // ECB before Init throws code 186 with "Cipher not initialized".
    bf->EncryptECB(block, block);
    FAIL() << "no error before Init";
  } catch (const ETdbEngine& e) {
    EXPECT_EQ(e.ErrorCode(), 186);
    EXPECT_STREQ(e.what(), "Cipher not initialized");
  }
  const std::uint8_t key[20] = {};
  // Each of these Blowfish key sizes is refused with code 186 and "Invalid key size".
  for (std::size_t size : {6u, 10u, 4u, 60u}) {
    SCOPED_TRACE(size);
    try {
      bf->Init(key, size);
      FAIL() << "key size accepted";
    } catch (const ETdbEngine& e) {
      EXPECT_EQ(e.ErrorCode(), 186);
      EXPECT_STREQ(e.what(), "Invalid key size");
    }
  }
  auto aes = NewRijndaelCipher();
  // A 20-byte key is refused for Rijndael, and the cipher stays uninitialized.
  EXPECT_THROW(aes->Init(key, 20), ETdbEngine);
  EXPECT_FALSE(aes->Initialized());
}

TEST(FastCipher, KeyHash) {
  // The empty key leaves the hash at its start value.
  EXPECT_EQ(TdbKeyHash(u""), 0x5B1654DCu);
  // "A": h = 0x5B1654DC + 0x00410000 = 0x5B5754DC, rotated right by 8.
  EXPECT_EQ(TdbKeyHash(u"A"), 0xDC5B5754u);
  // "AB": then + 0x42 and rotate again.
  EXPECT_EQ(TdbKeyHash(u"AB"), 0x96DC5B57u + 0u);
}

TEST(FastCipher, OneByteChangesAndLongUnitsRoundTrip) {
  const std::uint32_t seed = 20240611;
  std::mt19937 rng(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  for (std::size_t size : {1u, 2u, 3u, 17u, 4096u, 8192u, 65535u}) {
    SCOPED_TRACE(size);
    // Each size gets a fresh key from the generator, and the sizes run from 1 byte to 65535.
    TTdbFastEncryption enc(rng());
    std::vector<std::uint8_t> plain(size);
    for (auto& b : plain) b = static_cast<std::uint8_t>(rng());
    auto data = plain;
    enc.EncryptUnit(data.data(), data.size());
    // A single-byte unit gives too weak a check on its own, so all 256 values are encrypted one by
    // one and none may map to itself. data is not touched by this.
    if (size == 1) {
      // Every one-byte unit changes: check all 256 values for this key.
      for (int v = 0; v < 256; ++v) {
        std::uint8_t b = static_cast<std::uint8_t>(v);
        enc.EncryptUnit(&b, 1);
        EXPECT_NE(b, v);
      }
    } else {
      // For longer units only the whole result is compared with the plain bytes.
      EXPECT_NE(data, plain);
    }
    enc.DecryptUnit(data.data(), data.size());
    EXPECT_EQ(data, plain);
  }
}

// The units differ only in their last byte, yet byte 0 differs after encryption, so a change is
// carried from the end back to the start.
TEST(FastCipher, BackwardPassSpreadsChangesToEarlierBytes) {
  TTdbFastEncryption enc(0x12345678u);
  std::vector<std::uint8_t> a(64, 0), b(64, 0);
  b[63] = 1;
  enc.EncryptUnit(a.data(), a.size());
  enc.EncryptUnit(b.data(), b.size());
  EXPECT_NE(a[0], b[0]);
}

// Every method through the cryptor, over sizes with and without short tails.
TEST(Cryptor, RoundTripEveryMethod) {
  const std::uint32_t seed = 77;
  std::mt19937 rng(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  struct Case {
    TdwEncryptionMethod method;
    const char16_t* key;
    // Classic keys take the form "password;part". emNone and emProtection leave the data unchanged
    // but must still round-trip.
    bool encrypts;
  } cases[] = {
      {emNone, u"", false},          {emProtection, u"geheim", false},
      {emClassic1, u"geheim;4711", true}, {emClassic5, u"geheim;Phrase", true},
      {emFast, u"geheim", true},     {emBlowfish, u"geheim", true},
      {emRijndael, u"geheim", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.method));
    TdwCryptor cryptor(c.method, c.key);
    ASSERT_TRUE(cryptor.Init());
    EXPECT_EQ(cryptor.EncryptsData(), c.encrypts);
    for (std::size_t size : {1u, 7u, 8u, 10u, 15u, 16u, 33u, 4096u, 8192u, 8197u}) {
      SCOPED_TRACE(size);
      std::vector<std::uint8_t> plain(size);
      for (auto& b : plain) b = static_cast<std::uint8_t>(rng());
      auto data = plain;
      cryptor.Encryption().EncryptUnit(data.data(), data.size());
      // Encrypting methods must change only units of 8 bytes or more. Sizes 1 and 7 are checked by
      // the round trip alone.
      if (c.encrypts && size >= 8) {
        EXPECT_NE(data, plain);
      } else if (!c.encrypts) {
        EXPECT_EQ(data, plain);
      }
      cryptor.Encryption().DecryptUnit(data.data(), data.size());
      EXPECT_EQ(data, plain);
    }
  }
}

TEST(Cryptor, ClassicKeysUseTheirParts) {
  // Classic with a number: the number is the key.
  TdwCryptor c1(emClassic1, u"pw;305419896");
  ASSERT_TRUE(c1.Init());
  TTdbFastEncryption direct(305419896u);
  // Classic with a phrase: the hash of the phrase is the key.
  TdwCryptor c5(emClassic5, u"pw;Phrase");
  ASSERT_TRUE(c5.Init());
  TTdbFastEncryption hashed(TdbKeyHash(u"Phrase"));
  std::vector<std::uint8_t> a(100, 7), b(100, 7), c(100, 7), d(100, 7);
  c1.Encryption().EncryptUnit(a.data(), a.size());
  direct.EncryptUnit(b.data(), b.size());
  EXPECT_EQ(a, b);
  c5.Encryption().EncryptUnit(c.data(), c.size());
  hashed.EncryptUnit(d.data(), d.size());
  EXPECT_EQ(c, d);
}

}  // namespace
}  // namespace tdb
