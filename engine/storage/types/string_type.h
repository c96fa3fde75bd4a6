#pragma once
// Strings of bounded length (8-bit and UTF-16) and the memo columns.
//
// String field value: a length prefix, then the characters, not terminated; bytes
// after the length are not significant. The prefix is 1 byte when the maximum length
// is below 256, 2 bytes up to 65535, 4 above. Wide strings: a 2-byte prefix (4 when
// the maximum exceeds 65535), then UTF-16 code units of 2 bytes. Memo and wide memo
// fields hold the 32-bit number of the first block in the memo or blob file (0
// empty); their text is the business of those files, so the field is read and written
// as an integer.
#include <string_view>

#include "engine/storage/types/collation.h"
#include "engine/storage/types/data_type.h"

namespace tdb {

class TTdbStringType : public TTdbDataType {
 public:
  int GetMaxLength() const { return FMaxLength; }
  const std::string& GetCollationName() const { return FCollationName; }
  const TTdbCollation& GetCollation() const { return *FCollation; }
  // The locale id of a named collation; 0 for the engine's own.
  std::uint32_t GetLocaleId() const { return FCollation->LocaleId(); }
  bool IsMemo() const { return GetColumnType() == ctMemo || GetColumnType() == ctWideMemo; }
  TTdbSuperType GetSuperType() const override {
    return IsMemo() ? TTdbSuperType::Memo : TTdbSuperType::String;
  }
  std::string GetTplName() const override { return IsMemo() ? "Blob" : "String"; }
  int PrefixSize() const { return FPrefixSize; }

  // Length in characters of a field's value (0 for NULL), at most the maximum.
  virtual int GetLength(const std::uint8_t* field) const = 0;
  // Extends a prefix to the greatest string of the type that starts with it: the
  // characters after the current length are the collation's greatest character, up
  // to the maximum length. Used for the upper end of prefix ranges.
  virtual void SetMaximumFill(std::uint8_t* field) const = 0;
  // Whether the value matches a LIKE pattern under the type's collation (string_match.h);
  // NULL matches nothing.
  bool Matches(const std::uint8_t* field, std::u16string_view pattern, int escape) const;
  void SetMaximum(std::uint8_t* field) const override;
  void SetMinimum(std::uint8_t* field) const override;

  // Memo fields: the block number.
  void SetInteger(std::uint8_t* field, std::int64_t value) const override;
  std::int64_t GetInteger(const std::uint8_t* field) const override;

 protected:
  TTdbStringType(std::int16_t code, std::int16_t level, bool nullable, bool hasNullByte,
                 int maxLength, std::string collationName, const TTdbCollation& collation,
                 int prefixSize)
      : TTdbDataType(code, level, nullable, hasNullByte),
        FMaxLength(maxLength),
        FCollationName(std::move(collationName)),
        FCollation(&collation),
        FPrefixSize(prefixSize) {}
  std::size_t StoredLength(const std::uint8_t* field) const;
  void StoreLength(std::uint8_t* field, std::size_t length) const;
  bool ValueIsZero(const std::uint8_t* field) const override;

 private:
  int FMaxLength;
  std::string FCollationName;
  const TTdbCollation* FCollation;
  int FPrefixSize;
};

// String (code 1) and Memo (7): 8-bit characters, Windows-1252.
class TTdbAnsiStringType final : public TTdbStringType {
 public:
  TTdbAnsiStringType(std::int16_t code, std::int16_t level, bool nullable, bool hasNullByte,
                     int maxLength, std::string collationName, const TTdbCollation& collation);
  int GetDataSize() const override;
  std::string GetSqlName() const override;
  int GetLength(const std::uint8_t* field) const override;
  void SetMaximumFill(std::uint8_t* field) const override;
  // Longer than the maximum length: "String too long" (engine error 135).
  void SetAnsiString(std::uint8_t* field, const std::string& value) const override;
  void SetAnsiStringRef(std::uint8_t* field, std::string_view value) const override;
  std::string GetAnsiString(const std::uint8_t* field) const override;
  void SetWideString(std::uint8_t* field, const std::u16string& value) const override;
  std::u16string GetWideString(const std::uint8_t* field) const override;
  int CompareValues(const std::uint8_t* a, const std::uint8_t* b) const override;
  std::string ConvertToString(const std::uint8_t* field) const override;
  void ConvertFromString(std::uint8_t* field, const std::string& text) const override;

 private:
  void StoreCharacters(std::uint8_t* field, std::string_view value) const;
};

// Wide string (code 18) and wide Memo (19): UTF-16 code units.
class TTdbWideStringType final : public TTdbStringType {
 public:
  TTdbWideStringType(std::int16_t code, std::int16_t level, bool nullable, bool hasNullByte,
                     int maxLength, std::string collationName, const TTdbCollation& collation);
  int GetDataSize() const override;
  std::string GetSqlName() const override;
  int GetLength(const std::uint8_t* field) const override;
  void SetMaximumFill(std::uint8_t* field) const override;
  void SetAnsiString(std::uint8_t* field, const std::string& value) const override;
  std::string GetAnsiString(const std::uint8_t* field) const override;
  void SetWideString(std::uint8_t* field, const std::u16string& value) const override;
  std::u16string GetWideString(const std::uint8_t* field) const override;
  int CompareValues(const std::uint8_t* a, const std::uint8_t* b) const override;
  std::string ConvertToString(const std::uint8_t* field) const override;
  void ConvertFromString(std::uint8_t* field, const std::string& text) const override;
};

// The maximum length of a stored string column from its size: the null byte (when
// present) is taken off first; then size − 1 for sizes up to 256, else size − 2.
// Wide strings: (size − 2) / 2.
int CalcMaxLength(int code, int size, bool hasNullByte);

}  // namespace tdb
