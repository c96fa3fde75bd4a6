/*
 * Maps encryption methods between table options, file header codes and level rules, and builds a
 * TdwCryptor's encryption object from its method and key text. The setters drop the built object
 * whenever the method or key changes, so Init must run again before Encryption or
 * SharedEncryption. The password check keeps a short prefix of the key, stored through the
 * self-inverse TransformCheckText. Legacy files instead keep either a method marker or such a
 * check in an 8-bit field.
 */
#include "engine/storage/crypto/cryptor.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "engine/storage/crypto/block_cipher.h"
#include "engine/storage/crypto/fast_encryption.h"
#include "engine/storage/errors/exceptions.h"

namespace tdb {
namespace {

constexpr std::size_t kCheckLength = 10;

// Capitalises ASCII letters, and Latin-1 à..þ except ÷, by subtracting 32. It maps ÿ (0xFF) to Ÿ
// (U+0178) and returns every other code unit unchanged.
char16_t UpperWide(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
  if (c == 0xFF) return 0x178;
  return c;
}

char UpperAnsi(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u >= 'a' && u <= 'z') return static_cast<char>(u - 32);
  // Windows-1252: à..þ except ÷, š, œ, ž, ÿ.
  if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return static_cast<char>(u - 32);
  // Windows-1252 keeps the capitals of š, œ, ž and ÿ apart from their small letters, so each pair
  // is mapped by hand.
  if (u == 0x9A) return static_cast<char>(0x8A);
  if (u == 0x9C) return static_cast<char>(0x8C);
  if (u == 0x9E) return static_cast<char>(0x8E);
  if (u == 0xFF) return static_cast<char>(0x9F);
  return c;
}

// The 32-bit number of a classic key ("password;number"): decimal, signed or unsigned.
std::optional<std::uint32_t> ParseKeyNumber(const std::u16string& text) {
  // Any code unit above 0x7F rejects the whole text, so from_chars only ever sees ASCII.
  std::string ascii;
  for (char16_t c : text) {
    if (c > 0x7F) return std::nullopt;
    ascii += static_cast<char>(c);
  }
  if (ascii.empty()) return std::nullopt;
  std::int64_t v = 0;
  const char* end = ascii.data() + ascii.size();
  // from_chars takes an optional leading minus but no plus sign or spaces, and the whole text must
  // be consumed, so "12a" and " 12" both fail.
  auto [p, ec] = std::from_chars(ascii.data(), end, v);
  if (ec != std::errc() || p != end) return std::nullopt;
  // Accepts -2^31 to 2^32-1. Negative values wrap, so "-1" yields 0xFFFFFFFF, and "4294967296" is
  // refused.
  if (v < INT32_MIN || v > static_cast<std::int64_t>(UINT32_MAX)) return std::nullopt;
  return static_cast<std::uint32_t>(v);
}

}  // namespace

TdwEncryptionMethod MethodOfTableOption(TTdbTableEncryptionMethod option) {
  switch (option) {
    case temProtection: return emProtection;
    case temClassic: return emClassic1;
    case temFastEncrypt: return emFast;
    case temBlowfish: return emBlowfish;
    case temRijndael: return emRijndael;
    case temDefault:
    case temNone: break;
  }
  return emNone;
}

std::uint8_t FileMethodCode(TdwEncryptionMethod method) {
  switch (method) {
    case emNone: return 1;
    case emProtection: return 2;
    // Both classic variants share code 3; MethodOfFileCode tells them apart again from the key
    // text.
    case emClassic1:
    case emClassic5: return 3;
    case emFast: return 4;
    case emBlowfish: return 5;
    case emRijndael: return 6;
  }
  // Reached only for values outside the enum, which are written as none.
  return 1;
}

TdwEncryptionMethod MethodOfFileCode(std::uint8_t code, const std::u16string& key) {
  // The high bit is ignored, so 0x83 reads as classic. For the key "pw;123" that means classic
  // with a number; for "pw;abc" or "pw" it means classic with a phrase.
  switch (code & 0x7F) {
    case 2: return emProtection;
    case 3: {
      const auto semi = key.find(u';');
      if (semi != std::u16string::npos && ParseKeyNumber(key.substr(semi + 1))) return emClassic1;
      return emClassic5;
    }
    case 4: return emFast;
    case 5: return emBlowfish;
    case 6: return emRijndael;
    default: return emNone;
  }
}

void CheckMethodForLevel(TdwEncryptionMethod method, int level, const std::string& tableName) {
  const bool classic = method == emClassic1 || method == emClassic5;
  const bool strong = method == emFast || method == emBlowfish || method == emRijndael;
  // emNone and emProtection pass this check at every level.
  if (level < 4 && strong) throw ETdbEngine(117, {Arg(tableName), Arg("Strong encryption")});
  if (level >= 4 && classic) throw ETdbEngine(117, {Arg(tableName), Arg("Classic encryption")});
}

std::u16string TransformCheckText(const std::u16string& text) {
  // Reversing the order and inverting each unit are both self-inverse and commute, so applying
  // this twice restores the text.
  std::u16string out(text.rbegin(), text.rend());
  for (char16_t& c : out) c = static_cast<char16_t>(~c);
  return out;
}

std::string TransformCheckTextAnsi(const std::string& text) {
  std::string out(text.rbegin(), text.rend());
  for (char& c : out) c = static_cast<char>(~static_cast<unsigned char>(c));
  return out;
}

void TdwCryptor::SetEncryptionMethod(TdwEncryptionMethod method) {
  // Setting the same value keeps the built object; a different value drops it, and Initialized
  // stays false until Init runs.
  if (method != FEncryptionMethod) FEncryption.reset();
  FEncryptionMethod = method;
}

void TdwCryptor::SetKey(std::u16string key) {
  if (key != FKey) FEncryption.reset();
  FKey = std::move(key);
}

bool TdwCryptor::Init() {
  // Dropped first, so any failing branch leaves the cryptor uninitialised rather than holding the
  // previous object.
  FEncryption.reset();
  // Method none needs no key, so it is decided before the empty-key test; protection, unlike none,
  // fails on an empty key.
  if (FEncryptionMethod == emNone) {
    FEncryption = std::make_shared<TTdbNoEncryption>();
    return true;
  }
  if (FKey.empty()) return false;
  const auto semi = FKey.find(u';');
  switch (FEncryptionMethod) {
    case emNone:
    case emProtection:
      FEncryption = std::make_shared<TTdbNoEncryption>();
      return true;
    case emClassic1: {
      if (semi == std::u16string::npos) return false;
      const auto number = ParseKeyNumber(FKey.substr(semi + 1));
      if (!number) return false;
      FEncryption = std::make_shared<TTdbFastEncryption>(*number);
      return true;
    }
    case emClassic5:
      // The phrase after ";" must not be empty: "pw;" fails, while "pw;x" is keyed by
      // TdbKeyHash("x").
      if (semi == std::u16string::npos || semi + 1 == FKey.size()) return false;
      FEncryption = std::make_shared<TTdbFastEncryption>(TdbKeyHash(FKey.substr(semi + 1)));
      return true;
    case emFast:
      // The whole key text is hashed, including any ";" and what follows it.
      FEncryption = std::make_shared<TTdbFastEncryption>(TdbKeyHash(FKey));
      return true;
    case emBlowfish:
      FEncryption = std::make_shared<TTdbBlowfishEncryption>(FKey);
      return true;
    case emRijndael:
      FEncryption = std::make_shared<TTdbRijndaelEncryption>(FKey);
      return true;
  }
  // Reached only for method values outside the enum.
  return false;
}

void TdwCryptor::InitForNewTable() {
  if (!Init()) throw ETdbEngine(186);
}

void TdwCryptor::InitForOpen() {
  if (!Init()) throw ETdbEngine(38);
}

TTdbUnitEncryption& TdwCryptor::Encryption() const {
  if (!FEncryption) throw ETdbEngine(186, "Cipher not initialized", true);
  return *FEncryption;
}

std::shared_ptr<TTdbEncryption> TdwCryptor::SharedEncryption() const {
  if (!FEncryption) throw ETdbEngine(186, "Cipher not initialized", true);
  return FEncryption;
}

// Decided from the method alone, so it gives an answer even before Init.
bool TdwCryptor::EncryptsData() const {
  return FEncryptionMethod != emNone && FEncryptionMethod != emProtection;
}

std::u16string TdwCryptor::CheckText() const {
  switch (FEncryptionMethod) {
    case emProtection:
      return FKey.substr(0, kCheckLength);
    case emClassic1: {
      const auto semi = FKey.find(u';');
      if (semi == std::u16string::npos) throw ETdbEngine(186, "Invalid Key", true);
      // min(semi, 10) caps the prefix: "secretword;42" gives "SECRETWORD" and "ab;7" gives "AB".
      // The protection prefix above keeps its case.
      std::u16string part = FKey.substr(0, std::min(semi, kCheckLength));
      std::transform(part.begin(), part.end(), part.begin(), UpperWide);
      return part;
    }
    default:
      return std::u16string();
  }
}

void TdwCryptor::VerifyStoredPasswordCheck(const std::u16string& stored) const {
  std::u16string expected;
  try {
    expected = CheckText();
  } catch (const ETdbEngine&) {
    throw ETdbEngine(38);  // a key of the wrong form is a wrong password here
  }
  // The stored text is turned back into plain text by the self-inverse transform before the
  // comparison, so case must match exactly as CheckText produced it.
  if (TransformCheckText(stored) != expected) throw ETdbEngine(38);
}

TdwEncryptionMethod VerifyLegacyPasswordField(const std::string& field, int level,
                                              const std::string& givenPassword) {
  if (field.empty()) return emNone;
  // The method markers are compared against the raw field, before the transform is undone.
  if (field == "_en:td_") return emFast;
  if (field == "_en:bf_") return emBlowfish;
  if (field == "_en:rj_") return emRijndael;

  const std::string stored = TransformCheckTextAnsi(field);
  auto upper = [](std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), UpperAnsi);
    return s;
  };
  std::string expected;
  TdwEncryptionMethod method = emProtection;
  // From level 4 the comparison is exact and case-sensitive. Below level 4 with ";", only the
  // given prefix is capitalised, so the stored text must already be in capitals. Without ";", both
  // sides are capitalised and case is ignored, so a stored "Secret" matches "SECRET".
  if (level >= 4) {
    expected = givenPassword.substr(0, kCheckLength);
  } else {
    const auto semi = givenPassword.find(';');
    if (semi != std::string::npos) {
      method = emClassic1;
      expected = upper(givenPassword.substr(0, std::min(semi, kCheckLength)));
    } else {
      expected = upper(givenPassword.substr(0, kCheckLength));
      if (upper(stored) != expected) throw ETdbEngine(38);
      return method;
    }
  }
  if (stored != expected) throw ETdbEngine(38);
  return method;
}

}  // namespace tdb
