#pragma once
// The type objects: the single place where the engine reads and writes a column's
// bytes.
//
// A "field" is the bytes of one column inside a record (or an index key, or a value
// of its own), GetSize() bytes long, null byte included. Layout of a field:
//
//   level >= 6, with null byte:  [null byte][value: GetDataSize() bytes]
//   level <  6, with null byte:  [value: GetDataSize() bytes][null byte]
//   without null byte:           [value]
//
// The null byte is 1 when a value is present and 0 for NULL. Without a null byte a
// nullable column is NULL when its value is 0 (or its length is 0); the types of
// ZeroIsNull() are always so. Integers are little-endian, floats IEEE 754 doubles.
//
// Type objects are immutable and shared: GetDataType() and the other class operations
// hand out the process-wide object for a combination of code, level, nullability,
// null byte and (where they apply) length, collation, scale and precision. They are
// never freed, so a pointer to one stays valid for the process.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/storage/types/arithmetic_operator.h"
#include "engine/storage/types/date_time.h"
#include "engine/storage/types/type_codes.h"

namespace tdb {

class TTdbCollation;
using TTdbGuid = std::array<std::uint8_t, 16>;
// An instance of a class of the engine's procedural language. No column type holds
// one; the type objects only refuse them.
class TTdbObject;

// Families of types that compare and convert among themselves.
enum class TTdbSuperType { Null, Integer, Float, String, Date, Time, TimeStamp, Guid, Memo,
                           Binary, Relation, Enum };

class TTdbDataType {
 public:
  virtual ~TTdbDataType() = default;
  TTdbDataType(const TTdbDataType&) = delete;
  TTdbDataType& operator=(const TTdbDataType&) = delete;

  std::int16_t GetColumnType() const { return FColumnType; }
  std::int16_t GetLevel() const { return FLevel; }
  bool GetNullable() const { return FNullable; }
  bool GetHasNullByte() const { return FHasNullByte; }
  // Width of the value in the record without null byte.
  virtual int GetDataSize() const = 0;
  // Width of the field: data size plus the null byte.
  int GetSize() const { return GetDataSize() + (FHasNullByte ? 1 : 0); }
  // The type name in SQL text ("SmallInt", "VARCHAR(20)", ...).
  virtual std::string GetSqlName() const = 0;
  // The name procedural and dataset code shows ("Integer", "Real", "String", ...).
  virtual std::string GetTplName() const = 0;
  virtual TTdbSuperType GetSuperType() const = 0;
  // The same type with other nullability or level (null byte by the default rule).
  const TTdbDataType* GetNullableType(bool nullable) const;
  const TTdbDataType* GetLevelType(int level) const;

  // Offsets of the value and of the null byte inside a field.
  int ValueOffset() const { return FHasNullByte && FLevel >= 6 ? 1 : 0; }
  int NullByteOffset() const { return FLevel >= 6 ? 0 : GetDataSize(); }
  const std::uint8_t* Value(const std::uint8_t* field) const { return field + ValueOffset(); }
  std::uint8_t* Value(std::uint8_t* field) const { return field + ValueOffset(); }

  // --- NULL and defaults -----------------------------------------------------------
  bool IsNull(const std::uint8_t* field) const;
  // Engine error 47 with the SQL name when the type is not nullable.
  void SetNull(std::uint8_t* field) const;
  // All bytes 0: NULL, or zero / empty for a type that is not nullable. The state of
  // a field in a new record.
  void Clear(std::uint8_t* field) const;
  // Open index ranges: the smallest and greatest field of the type. The minimum is
  // NULL for a nullable type at level 4 and above.
  virtual void SetMinimum(std::uint8_t* field) const;
  virtual void SetMaximum(std::uint8_t* field) const;

  // --- Typed access; a type that lacks one raises engine error 135 with "Is not an
  // integer." / "Cannot assign integer." and the like. -----------------------------
  virtual void SetInteger(std::uint8_t* field, std::int64_t value) const;
  virtual std::int64_t GetInteger(const std::uint8_t* field) const;
  virtual void SetDouble(std::uint8_t* field, double value) const;
  virtual double GetDouble(const std::uint8_t* field) const;
  virtual void SetGuid(std::uint8_t* field, const TTdbGuid& value) const;
  virtual TTdbGuid GetGuid(const std::uint8_t* field) const;
  virtual void SetTime(std::uint8_t* field, std::int64_t ticks) const;
  virtual std::int64_t GetTime(const std::uint8_t* field) const;
  virtual void SetDate(std::uint8_t* field, const TTdbDate& value) const;
  virtual TTdbDate GetDate(const std::uint8_t* field) const;
  virtual void SetTimeStamp(std::uint8_t* field, const TTdbTimeStamp& value) const;
  virtual TTdbTimeStamp GetTimeStamp(const std::uint8_t* field) const;
  virtual void SetAnsiString(std::uint8_t* field, const std::string& value) const;
  // 8-bit characters the caller holds, stored without going through a std::string:
  // only the 8-bit string types (String, Char) take them; every other type, the wide
  // strings included, raises "Cannot assign ANSI string reference.".
  virtual void SetAnsiStringRef(std::uint8_t* field, std::string_view value) const;
  virtual std::string GetAnsiString(const std::uint8_t* field) const;
  virtual void SetWideString(std::uint8_t* field, const std::u16string& value) const;
  virtual std::u16string GetWideString(const std::uint8_t* field) const;
  virtual void SetBytes(std::uint8_t* field, std::span<const std::uint8_t> value) const;
  virtual std::vector<std::uint8_t> GetBytes(const std::uint8_t* field) const;
  // Objects: "Cannot assign object." and "Is not a class." for every column type.
  virtual void SetObject(std::uint8_t* field, TTdbObject* value) const;
  virtual TTdbObject* GetObject(const std::uint8_t* field) const;

  // --- Comparison --------------------------------------------------------------------
  virtual bool CanCompareTo(const TTdbDataType& other) const;
  // 0 when either is NULL, else 1 when this is smaller, 2 equal, 3 greater. Types
  // that do not compare raise engine error 135 "Cannot compare these types".
  int CompareTo(const std::uint8_t* field, const TTdbDataType& otherType,
                const std::uint8_t* other) const;
  // Two fields of this type, both not NULL: <0, 0, >0. The order of index keys.
  virtual int CompareValues(const std::uint8_t* a, const std::uint8_t* b) const;
  // Index order: NULL before every value, two NULLs equal.
  int CompareForIndex(const std::uint8_t* a, const std::uint8_t* b) const;

  // --- Conversion --------------------------------------------------------------------
  // Text of a value (8-bit); NULL gives the empty text.
  virtual std::string ConvertToString(const std::uint8_t* field) const = 0;
  // The empty text sets NULL (or zero where not nullable) for every type but the
  // strings.
  virtual void ConvertFromString(std::uint8_t* field, const std::string& text) const = 0;
  bool CanConvertFrom(const TTdbDataType& source) const;
  // Assigns a field of another type, converting within the numeric, string and date
  // families and through text; other pairs raise engine error 44 ("A->B").
  void Assign(std::uint8_t* field, const TTdbDataType& sourceType,
              const std::uint8_t* source) const;

  // --- Arithmetic (type_arithmetic.cpp; rules in arithmetic_operator.h) -----------------
  // The type of `op` applied to a value of this type (aoNegate), or to a value of this
  // type and one of `other`; raises for operands the operator does not take.
  const TTdbDataType* GetResultDataType(TTdbArithmeticOp op) const;
  const TTdbDataType* GetResultDataTypeWith(TTdbArithmeticOp op,
                                            const TTdbDataType& other) const;
  // Computes into `result`, a field of the type the two operations above gave.
  void CalculateWith(TTdbArithmeticOp op, const std::uint8_t* field,
                     const TTdbDataType& resultType, std::uint8_t* result) const;
  void CalculateWith(TTdbArithmeticOp op, const std::uint8_t* field,
                     const TTdbDataType& otherType, const std::uint8_t* other,
                     const TTdbDataType& resultType, std::uint8_t* result) const;

 protected:
  TTdbDataType(std::int16_t code, std::int16_t level, bool nullable, bool hasNullByte)
      : FLevel(level), FColumnType(code), FNullable(nullable), FHasNullByte(hasNullByte) {}
  [[noreturn]] static void Fail(const char* message);
  // Marks the value present (null byte 1).
  void SetPresent(std::uint8_t* field) const {
    if (FHasNullByte) field[NullByteOffset()] = 1;
  }
  // Whether the value bytes are "empty" (NULL when there is no null byte).
  virtual bool ValueIsZero(const std::uint8_t* field) const;

 private:
  std::int16_t FLevel;
  std::int16_t FColumnType;
  bool FNullable;
  bool FHasNullByte;
};

// Which columns get a null byte when a table is defined: nullable columns of every
// type except those of ZeroIsNull().
bool DefaultHasNullByte(int code, bool nullable, int level);
// The nullability a column can have: RecordId never; at level 3 and below Char,
// String and wide String never.
bool EffectiveNullable(int code, bool nullable, int level);

// --- Class operations: the shared type objects ----------------------------------------
// Types without parameters (and, for strings, the defaults of length 1 and the engine
// collation). hasNullByte -1 means the default rule. A code that is not a type
// raises engine error 144.
const TTdbDataType* GetDataType(int code, bool nullable, int level, int hasNullByte = -1);
// String, wide string, memo, wide memo and Char: maximum length in characters (ignored
// for memos); an unknown collation raises 138, a length outside 1 to the maximum 189.
const TTdbDataType* GetStringType(int code, bool nullable, int level,
                                  const std::string& collation, int maxLength,
                                  int hasNullByte = -1);
const TTdbDataType* GetFloatType(bool nullable, int level, int scale, int hasNullByte = -1);
// Date, Time, TimeStamp; precision applies to Time.
const TTdbDataType* GetDateTimeType(int code, bool nullable, int level, int hasNullByte,
                                    int precision);
struct TTdbEnumItem {
  std::string Name;
  std::uint8_t Value;
};
const TTdbDataType* GetEnumType(bool nullable, int level, const std::string& name,
                                std::uint32_t flags, const std::vector<TTdbEnumItem>& items);
// Blob (maximum length ignored) and bounded binary.
const TTdbDataType* GetBinaryType(int code, bool nullable, int level, int maxLength,
                                  int hasNullByte = -1);
const TTdbDataType* GetNullType();

}  // namespace tdb
