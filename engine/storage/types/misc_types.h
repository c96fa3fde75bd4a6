/*
 * Declares the small column types. Each is a final subclass of TTdbDataType that fixes its data
 * size, SQL and template names and super type, and overrides only the accessors its stored form
 * supports. One binary class covers both Blob and bounded binary, choosing size, super type and
 * behaviour from the column code through IsBlob. Relation and the NULL type occupy no bytes and
 * refuse text.
 */
#pragma once
// The small types: Char (one 8-bit character), enumeration (one byte, the item's
// value, 0 NULL), Guid (16 bytes, compared bytewise), Blob (32-bit number of the first
// block in the blob file) and bounded binary (32-bit length and the bytes), Relation
// (nothing in the record) and the untyped NULL of expressions.
#include "engine/storage/types/data_type.h"

namespace tdb {

// Char holds one byte of 8-bit character, and byte 0 reads back as empty text.
class TTdbCharType final : public TTdbDataType {
 public:
  TTdbCharType(std::int16_t level, bool nullable, bool hasNullByte)
      : TTdbDataType(ctChar, level, nullable, hasNullByte) {}
  int GetDataSize() const override { return 1; }
  std::string GetSqlName() const override { return "CHAR(1)"; }
  std::string GetTplName() const override { return "String"; }
  TTdbSuperType GetSuperType() const override { return TTdbSuperType::String; }
  void SetMaximum(std::uint8_t* field) const override;
  // More than one character: "String too long".
  void SetAnsiString(std::uint8_t* field, const std::string& value) const override;
  // SetAnsiString forwards here, so both share the one-character limit and the empty-to-NULL rule.
  void SetAnsiStringRef(std::uint8_t* field, std::string_view value) const override;
  std::string GetAnsiString(const std::uint8_t* field) const override;
  void SetWideString(std::uint8_t* field, const std::u16string& value) const override;
  std::u16string GetWideString(const std::uint8_t* field) const override;
  int CompareValues(const std::uint8_t* a, const std::uint8_t* b) const override;
  std::string ConvertToString(const std::uint8_t* field) const override;
  void ConvertFromString(std::uint8_t* field, const std::string& text) const override;
};

// An enumeration is built without a null byte; NULL is the stored value 0, and any other value
// must belong to an item.
class TTdbEnumType final : public TTdbDataType {
 public:
  // Items left without a name are named "Enum" plus their value during construction.
  TTdbEnumType(std::int16_t level, bool nullable, std::string name, std::uint32_t flags,
               std::vector<TTdbEnumItem> items);
  int GetDataSize() const override { return 1; }
  std::string GetSqlName() const override { return "<enumeration>"; }
  std::string GetTplName() const override { return "<enumeration>"; }
  TTdbSuperType GetSuperType() const override { return TTdbSuperType::Enum; }
  const std::string& GetName() const { return FName; }
  std::uint32_t GetFlags() const { return FFlags; }
  // Returns the items after construction, so callers see the generated names too.
  const std::vector<TTdbEnumItem>& GetItems() const { return FItems; }
  void SetMaximum(std::uint8_t* field) const override;
  // 0 sets NULL; a value that is no item's raises ""%d" is not a valid enumeration
  // value for %s." (engine error 135).
  void SetInteger(std::uint8_t* field, std::int64_t value) const override;
  std::int64_t GetInteger(const std::uint8_t* field) const override;
  int CompareValues(const std::uint8_t* a, const std::uint8_t* b) const override;
  // The item's name; reading takes an item name (without case).
  std::string ConvertToString(const std::uint8_t* field) const override;
  void ConvertFromString(std::uint8_t* field, const std::string& text) const override;

 private:
  std::string FName;
  std::uint32_t FFlags;
  std::vector<TTdbEnumItem> FItems;
};

// Guid holds 16 bytes copied as given by SetGuid and ordered bytewise.
class TTdbGuidType final : public TTdbDataType {
 public:
  TTdbGuidType(std::int16_t level, bool nullable, bool hasNullByte)
      : TTdbDataType(ctGuid, level, nullable, hasNullByte) {}
  int GetDataSize() const override { return 16; }
  std::string GetSqlName() const override { return "Guid"; }
  std::string GetTplName() const override { return "Guid"; }
  TTdbSuperType GetSuperType() const override { return TTdbSuperType::Guid; }
  void SetMaximum(std::uint8_t* field) const override;
  void SetGuid(std::uint8_t* field, const TTdbGuid& value) const override;
  TTdbGuid GetGuid(const std::uint8_t* field) const override;
  int CompareValues(const std::uint8_t* a, const std::uint8_t* b) const override;
  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"; the first three groups are stored
  // little-endian.
  std::string ConvertToString(const std::uint8_t* field) const override;
  void ConvertFromString(std::uint8_t* field, const std::string& text) const override;
};

class TTdbBinaryType final : public TTdbDataType {
 public:
  TTdbBinaryType(std::int16_t code, std::int16_t level, bool nullable, bool hasNullByte,
                 int maxLength)
      : TTdbDataType(code, level, nullable, hasNullByte), FMaxLength(maxLength) {}
  // A Blob field holds only its 4-byte block number. Bounded binary adds room for FMaxLength bytes
  // after the 4-byte length, so a maximum of 16 gives 20 bytes.
  int GetDataSize() const override { return IsBlob() ? 4 : 4 + FMaxLength; }
  std::string GetSqlName() const override { return "LONGVARBINARY"; }
  std::string GetTplName() const override { return "Blob"; }
  // Blob reports the Memo super type; bounded binary reports Binary.
  TTdbSuperType GetSuperType() const override {
    return IsBlob() ? TTdbSuperType::Memo : TTdbSuperType::Binary;
  }
  int GetMaxLength() const { return FMaxLength; }
  // Chooses between the two stored forms. Integer access works only for Blob, while byte access,
  // comparison and reading text work only for bounded binary; the wrong form fails.
  bool IsBlob() const { return GetColumnType() == ctBlob; }
  void SetMaximum(std::uint8_t* field) const override;
  // Blob: the block number (0 to 2147483647).
  void SetInteger(std::uint8_t* field, std::int64_t value) const override;
  std::int64_t GetInteger(const std::uint8_t* field) const override;
  // Bounded binary: longer than the maximum raises "String too long".
  void SetBytes(std::uint8_t* field, std::span<const std::uint8_t> value) const override;
  std::vector<std::uint8_t> GetBytes(const std::uint8_t* field) const override;
  int CompareValues(const std::uint8_t* a, const std::uint8_t* b) const override;
  // Hexadecimal digits.
  std::string ConvertToString(const std::uint8_t* field) const override;
  void ConvertFromString(std::uint8_t* field, const std::string& text) const override;

 protected:
  // Zero is judged from the four-byte length or block number alone, ignoring any data bytes.
  bool ValueIsZero(const std::uint8_t* field) const override;

 private:
  // The length word, capped at FMaxLength.
  std::size_t StoredLength(const std::uint8_t* field) const;
  // Data capacity of bounded binary; the Blob paths never consult it.
  int FMaxLength;
};

class TTdbRelationType final : public TTdbDataType {
 public:
  // Always nullable with no null byte, and zero data size, so the column takes no record bytes.
  explicit TTdbRelationType(std::int16_t level) : TTdbDataType(ctRelation, level, true, false) {}
  int GetDataSize() const override { return 0; }
  std::string GetSqlName() const override { return "Relation"; }
  std::string GetTplName() const override { return "Relation"; }
  TTdbSuperType GetSuperType() const override { return TTdbSuperType::Relation; }
  void SetMaximum(std::uint8_t*) const override {}
  void SetMinimum(std::uint8_t*) const override {}
  std::string ConvertToString(const std::uint8_t*) const override { return std::string(); }
  void ConvertFromString(std::uint8_t* field, const std::string& text) const override;
};

class TTdbNullType final : public TTdbDataType {
 public:
  // Nullable at level 6 with no null byte and no data; this is the type of a bare NULL in
  // expressions.
  TTdbNullType() : TTdbDataType(ctNull, 6, true, false) {}
  int GetDataSize() const override { return 0; }
  std::string GetSqlName() const override { return "<null type>"; }
  std::string GetTplName() const override { return "<null type>"; }
  TTdbSuperType GetSuperType() const override { return TTdbSuperType::Null; }
  // It accepts comparison with every type, so a bare NULL can meet an operand of any type.
  bool CanCompareTo(const TTdbDataType&) const override { return true; }
  void SetMaximum(std::uint8_t*) const override {}
  void SetMinimum(std::uint8_t*) const override {}
  std::string ConvertToString(const std::uint8_t*) const override { return std::string(); }
  void ConvertFromString(std::uint8_t* field, const std::string& text) const override;
};

}  // namespace tdb
