// The cryptor: initialisation failures, level rules, the stored password check and
// the same-encryption test used when two table objects share a storage.
#include <gtest/gtest.h>

#include <string>

#include "engine/storage/crypto/block_cipher.h"
#include "engine/storage/crypto/cryptor.h"
#include "engine/storage/crypto/fast_encryption.h"
#include "engine/storage/errors/exceptions.h"

namespace tdb {
namespace {

// Runs the callable and returns the ErrorCode of any ETdbEngine it throws, or 0 when it returns
// normally; exceptions of other types are not caught and leave the test.
template <typename F>
std::int16_t EngineCode(F&& f) {
  try {
    f();
  } catch (const ETdbEngine& e) {
    return e.ErrorCode();
  }
  return 0;
}

// Each case pairs a method with a key it cannot use: empty keys for the non-classic methods, and
// for the classic methods keys with no ';', letters after ';', nothing after ';', or an
// eleven-digit number after ';'.
TEST(Cryptor, InitFailsWithoutUsableKey) {
  struct Case {
    TdwEncryptionMethod method;
    const char16_t* key;
  } cases[] = {
      {emProtection, u""}, {emFast, u""},           {emBlowfish, u""},
      {emRijndael, u""},   {emClassic1, u"nosemi"}, {emClassic1, u"pw;12x"},
      {emClassic1, u"pw;"}, {emClassic5, u"pw"},    {emClassic1, u"pw;99999999999"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.method));
    // The same unusable key is reported differently by entry point: InitForNewTable gives 186,
    // while InitForOpen gives 38 and leaves the cryptor uninitialised.
    TdwCryptor made(c.method, c.key);
    EXPECT_EQ(EngineCode([&] { made.InitForNewTable(); }), 186);
    TdwCryptor opened(c.method, c.key);
    EXPECT_EQ(EngineCode([&] { opened.InitForOpen(); }), 38);
    EXPECT_FALSE(opened.Initialized());
    // Asking an uninitialised cryptor for its Encryption throws 186 instead of returning a cipher.
    EXPECT_EQ(EngineCode([&] { (void)opened.Encryption(); }), 186);
  }
  // Unlike every keyed case above, a default-constructed cryptor is expected to pass Init.
  TdwCryptor none;
  EXPECT_TRUE(none.Init());
}

// CheckMethodForLevel returns normally when the method is allowed and otherwise throws 117 with
// the quoted name and the refused feature; the table shows emFast and emBlowfish refused at levels
// 3 and 2, classic refused at 4 and 6, and the rest allowed.
TEST(Cryptor, MethodsAllowedPerLevel) {
  struct Case {
    TdwEncryptionMethod method;
    int level;
    const char* refused;  // nullptr: allowed
  } cases[] = {
      {emClassic1, 3, nullptr},          {emClassic5, 1, nullptr},
      {emProtection, 3, nullptr},        {emFast, 3, "Strong encryption"},
      {emBlowfish, 2, "Strong encryption"}, {emRijndael, 4, nullptr},
      {emFast, 6, nullptr},              {emClassic1, 4, "Classic encryption"},
      {emClassic5, 6, "Classic encryption"}, {emNone, 6, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.method) + " level " + std::to_string(c.level));
    try {
      CheckMethodForLevel(c.method, c.level, "Wahl");
      EXPECT_EQ(c.refused, nullptr);
    } catch (const ETdbEngine& e) {
      // ASSERT_NE ends the case when an allowed method throws, so the message check below never
      // appends a null refused pointer.
      ASSERT_NE(c.refused, nullptr);
      EXPECT_EQ(e.ErrorCode(), 117);
      EXPECT_EQ(std::string(e.what()),
                std::string("\"Wahl\" uses a feature that is not supported by tables of this "
                            "level: ") + c.refused);
    }
  }
}

// Only the first ten characters of the key form the check text; the stored form reverses them and
// inverts every bit, so stored[0] holds ~'j' (the tenth character) and stored[9] holds ~'A'.
TEST(Cryptor, StoredCheckIsReversedAndInverted) {
  TdwCryptor c(emProtection, u"Abcdefghijklmn");
  EXPECT_EQ(c.CheckText(), u"Abcdefghij");
  const std::u16string stored = c.StoredPasswordCheck();
  ASSERT_EQ(stored.size(), 10u);
  EXPECT_EQ(stored[0], static_cast<char16_t>(~u'j'));
  EXPECT_EQ(stored[9], static_cast<char16_t>(~u'A'));
  EXPECT_EQ(TransformCheckText(stored), c.CheckText());
  EXPECT_EQ(TransformCheckTextAnsi(TransformCheckTextAnsi("x\xE4y")), "x\xE4y");
  EXPECT_EQ(TransformCheckTextAnsi("ab"), std::string("\x9D\x9E"));
}

// Each case stores a check made from one key and verifies it with another; 0 means accepted and 38
// refused.
TEST(Cryptor, PasswordCheckOnOpen) {
  struct Case {
    const char* name;
    TdwEncryptionMethod method;
    const char16_t* written;
    const char16_t* given;
    bool accepted;
  } cases[] = {
      {"protection right", emProtection, u"Geheim", u"Geheim", true},
      {"protection other case", emProtection, u"Geheim", u"geheim", false},
      {"protection wrong", emProtection, u"Geheim", u"Falsch", false},
      {"protection only 10 chars count", emProtection, u"0123456789abc", u"0123456789xyz", true},
      {"classic number: case-insensitive part", emClassic1, u"Geheim;12", u"GEHEIM;12", true},
      {"classic number: other part", emClassic1, u"Geheim;12", u"Anders;12", false},
      {"classic number: key without ;", emClassic1, u"Geheim;12", u"Geheim", false},
      {"fast: empty check text", emFast, u"eins", u"zwei", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The stored check comes from a temporary cryptor, so the opening cryptor only ever sees the
    // given key.
    const std::u16string stored = TdwCryptor(c.method, c.written).StoredPasswordCheck();
    TdwCryptor opening(c.method, c.given);
    const auto code = EngineCode([&] { opening.VerifyStoredPasswordCheck(stored); });
    EXPECT_EQ(code, c.accepted ? 0 : 38);
  }
  // A classic key without ';' makes CheckText throw "Invalid Key"; FAIL() catches the case where
  // nothing is thrown.
  try {
    (void)TdwCryptor(emClassic1, u"Geheim").CheckText();
    FAIL();
  } catch (const ETdbEngine& e) {
    EXPECT_STREQ(e.what(), "Invalid Key");
  }
}

// The five listed methods survive a round trip through their file code; the two classic methods
// share code 3, so the key decides: a number after ';' gives emClassic1 and letters give
// emClassic5.
TEST(Cryptor, FileMethodCodes) {
  for (auto m : {emNone, emProtection, emFast, emBlowfish, emRijndael})
    EXPECT_EQ(MethodOfFileCode(FileMethodCode(m), u"pw"), m);
  EXPECT_EQ(FileMethodCode(emClassic5), 3);
  EXPECT_EQ(MethodOfFileCode(3, u"pw;42"), emClassic1);
  EXPECT_EQ(MethodOfFileCode(3, u"pw;abc"), emClassic5);
  // 0x85 masked to its low seven bits is 5, the code this test expects for emBlowfish; the unknown
  // codes 0 and 9 both read as emNone.
  EXPECT_EQ(MethodOfFileCode(0x85, u"pw"), emBlowfish);  // the low 7 bits count
  EXPECT_EQ(MethodOfFileCode(0, u"pw"), emNone);
  EXPECT_EQ(MethodOfFileCode(9, u"pw"), emNone);
  EXPECT_EQ(MethodOfTableOption(temFastEncrypt), emFast);
  EXPECT_EQ(MethodOfTableOption(temClassic), emClassic1);
}

// Empty field means no encryption, and three marker strings name the block ciphers; any other
// field is taken as a transformed check text and compared with the key.
TEST(Cryptor, LegacyPasswordField) {
  EXPECT_EQ(VerifyLegacyPasswordField("", 4, "x"), emNone);
  EXPECT_EQ(VerifyLegacyPasswordField("_en:td_", 4, "x"), emFast);
  EXPECT_EQ(VerifyLegacyPasswordField("_en:bf_", 4, "x"), emBlowfish);
  EXPECT_EQ(VerifyLegacyPasswordField("_en:rj_", 4, "x"), emRijndael);
  const std::string stored = TransformCheckTextAnsi("Geheim");
  EXPECT_EQ(VerifyLegacyPasswordField(stored, 4, "Geheim"), emProtection);
  EXPECT_EQ(EngineCode([&] { VerifyLegacyPasswordField(stored, 4, "geheim"); }), 38);
  // Below level 4 compared in capitals.
  EXPECT_EQ(VerifyLegacyPasswordField(TransformCheckTextAnsi("GEHEIM"), 3, "geheim"),
            emProtection);
  // At level 3 the part before ';' matches "GEHEIM" in capitals, and the ';' in the key makes the
  // result classic instead of protection.
  EXPECT_EQ(VerifyLegacyPasswordField(TransformCheckTextAnsi("GEHEIM"), 3, "Geheim;17"),
            emClassic1);
  EXPECT_EQ(EngineCode([&] { VerifyLegacyPasswordField(stored, 3, "Anders"); }), 38);
}

// Two ciphers count as the same only when both class and password match; nullptr matches only
// nullptr or TTdbNoEncryption, and TTdbNoEncryption matches nothing else.
TEST(SameEncryption, DecidesBySharedProbe) {
  TTdbBlowfishEncryption bfA(u"eins"), bfA2(u"eins"), bfB(u"zwei");
  TTdbRijndaelEncryption rj(u"eins");
  TTdbFastEncryption fast(TdbKeyHash(u"eins")), fast2(TdbKeyHash(u"eins"));
  TTdbNoEncryption none;
  EXPECT_TRUE(IsSameEncryption(&bfA2, &bfA));
  EXPECT_FALSE(IsSameEncryption(&bfB, &bfA));  // same table, other password
  EXPECT_FALSE(IsSameEncryption(&rj, &bfA));
  EXPECT_TRUE(IsSameEncryption(&fast2, &fast));
  EXPECT_FALSE(IsSameEncryption(&fast, &bfA));
  EXPECT_TRUE(IsSameEncryption(&none, nullptr));
  EXPECT_TRUE(IsSameEncryption(nullptr, nullptr));
  EXPECT_FALSE(IsSameEncryption(&none, &bfA));
  EXPECT_FALSE(IsSameEncryption(&bfA, nullptr));
  EXPECT_TRUE(rj.SameEncryption(rj));
  EXPECT_FALSE(none.SameEncryption(rj));
}

// SharedEncryption hands out the cryptor's cipher after InitForNewTable, and EncryptBlock and
// DecryptBlock change the buffer in place.
TEST(SameEncryption, SharedInterfaceWorksInPlace) {
  TdwCryptor cryptor(emRijndael, u"Wahl");
  cryptor.InitForNewTable();
  std::shared_ptr<TTdbEncryption> enc = cryptor.SharedEncryption();
  std::uint8_t unit[8192];
  // The pattern i*7 puts 0 in unit[0], so a nonzero byte after encryption shows a change;
  // unit[8191] is 57337 mod 256, which is 249, and must return after decryption.
  for (int i = 0; i < 8192; ++i) unit[i] = static_cast<std::uint8_t>(i * 7);
  enc->EncryptBlock(unit, 8192);
  EXPECT_NE(unit[0], 0);
  enc->DecryptBlock(unit, 8192);
  EXPECT_EQ(unit[8191], static_cast<std::uint8_t>(8191 * 7));
  // A negative length is refused with an Exception and not used as a size.
  EXPECT_THROW(enc->EncryptBlock(unit, -1), Exception);
}

}  // namespace
}  // namespace tdb
