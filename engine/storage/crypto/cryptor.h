#pragma once
// The table's cryptor: encryption method plus key text, the encryption object made
// from them, and the password check stored in a data file.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/storage/crypto/encryption.h"

namespace tdb {

// Methods as the engine counts them (TdwCryptor.FEncryptionMethod).
enum TdwEncryptionMethod : std::uint8_t {
  emNone = 0,
  emProtection = 1,  // no data encryption, only the password is checked
  emClassic1 = 2,    // own cipher, key text "password;number", the number is the key
  emClassic5 = 3,    // own cipher, key text "password;phrase", the key is the phrase's hash
  emFast = 4,        // own cipher, the key is the hash of the whole password
  emBlowfish = 5,    // Blowfish, key MD5 of the password
  emRijndael = 6,    // Rijndael (AES), key MD5 of the password
};

// The table-level option as the table component offers it.
enum TTdbTableEncryptionMethod : std::uint8_t {
  temDefault,
  temNone,
  temProtection,
  temClassic,
  temFastEncrypt,
  temBlowfish,
  temRijndael,
};

// The method an explicit table option stands for; temDefault is decided by the
// caller (it gives emNone here). temClassic gives emClassic1.
TdwEncryptionMethod MethodOfTableOption(TTdbTableEncryptionMethod option);

// The method code of a data file header: 1 none, 2 protection, 3 classic, 4 fast,
// 5 Blowfish, 6 Rijndael.
std::uint8_t FileMethodCode(TdwEncryptionMethod method);
// Reading a header code: the low 7 bits count; 2 protection, 3 classic (classic with
// a number when the key's part after ";" is a number, else classic with a phrase),
// 4 to 6 as written, anything else none.
TdwEncryptionMethod MethodOfFileCode(std::uint8_t code, const std::u16string& key);

// Raises engine error 117 with `tableName` when the method is not available at the
// table level: below level 4 only none, protection and classic ("Strong encryption"),
// from level 4 on no classic ("Classic encryption").
void CheckMethodForLevel(TdwEncryptionMethod method, int level, const std::string& tableName);

// The stored form of a check text: the characters in reverse order with every bit of
// each UTF-16 code unit inverted (its own inverse). Below level 6 the same over the
// 8-bit characters.
std::u16string TransformCheckText(const std::u16string& text);
std::string TransformCheckTextAnsi(const std::string& text);

class TdwCryptor {
 public:
  TdwCryptor() = default;
  TdwCryptor(TdwEncryptionMethod method, std::u16string key)
      : FEncryptionMethod(method), FKey(std::move(key)) {}

  TdwEncryptionMethod EncryptionMethod() const { return FEncryptionMethod; }
  void SetEncryptionMethod(TdwEncryptionMethod method);
  const std::u16string& Key() const { return FKey; }
  void SetKey(std::u16string key);

  // Makes the encryption object. False when the method needs a key and has none, or
  // the classic key text lacks its ";" part (or, for classic with a number, the part
  // after ";" is not a 32-bit number). The object stays uninitialised then.
  bool Init();
  // Init for a table being made: failure raises engine error 186.
  void InitForNewTable();
  // Init for a table being opened: failure raises engine error 38.
  void InitForOpen();
  bool Initialized() const { return FEncryption != nullptr; }
  // The encryption object; a cryptor that is not initialised gives engine error 186.
  // Storages hold it shared, so it outlives the cryptor when needed.
  TTdbUnitEncryption& Encryption() const;
  std::shared_ptr<TTdbEncryption> SharedEncryption() const;
  // Whether units are encrypted at all (false for none and protection).
  bool EncryptsData() const;

  // The password check text: protection the first 10 characters of the key; classic
  // with a number the part before ";" in capitals, first 10 characters (a key without
  // ";" raises engine error 186 "Invalid Key"); all other methods the empty text.
  std::u16string CheckText() const;
  // The check text as it is stored (TransformCheckText).
  std::u16string StoredPasswordCheck() const { return TransformCheckText(CheckText()); }
  // Compares a stored check with the key's; a difference raises engine error 38.
  void VerifyStoredPasswordCheck(const std::u16string& stored) const;

 private:
  TdwEncryptionMethod FEncryptionMethod = emNone;
  std::u16string FKey;
  std::shared_ptr<TTdbUnitEncryption> FEncryption;
};

// Data files below level 5 keep the method in the password field: "_en:td_" fast,
// "_en:bf_" Blowfish, "_en:rj_" Rijndael, an empty field none. Any other content is
// the transformed check text (TransformCheckTextAnsi) of a password, checked as
// protection at level 4; below level 4 as classic with a number when the given
// password contains ";" (part before ";" in capitals), otherwise as protection in
// capitals. Returns the method; a password that does not match raises engine error 38.
TdwEncryptionMethod VerifyLegacyPasswordField(const std::string& field, int level,
                                              const std::string& givenPassword);

}  // namespace tdb
