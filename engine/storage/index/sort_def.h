#pragma once
// TTdbSortDef: the definition of an index.
//
// An index orders items: a 32-bit record number, then per level the bytes of the
// level's column exactly as they stand in the record (null byte, length prefix,
// characters), in level order. Items compare level by level (NULL smaller than any
// value, two NULLs equal, strings by their column's collation, a descending level
// inverted); the first level that differs decides, and equal keys are ordered by
// record number, so that every item is distinct.
//
// A variable-size definition (level 6 and above with a String or wide-String level)
// stores items compact: a string level takes only its null byte, its length prefix
// and its actual characters. Items enter and leave the index file in full (FSize
// bytes); CompactItem and ExpandItem convert.
//
// A calculated index has one expression instead of column levels; its items carry
// the expression's result.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/storage/index/item_order.h"
#include "engine/storage/types/column_def.h"

namespace tdb {

struct TTdbSortLevel {
  std::int16_t ColumnNo = 0;  // 1-based
  std::int16_t Size = 0;      // bytes of the column, null byte included
  std::uint8_t TypeCode = 0;
  bool Descending = false;
  // Set by Bind: the column's type and position in the record.
  const TTdbDataType* Type = nullptr;
  std::int32_t RecordPosition = 0;
  bool VarSize = false;  // a string level stored compact
  // A compact 8-bit string level, compared without the type objects: its collation,
  // length prefix and the rest of its layout (set by Bind).
  const TTdbCollation* AnsiCollation = nullptr;
  int AnsiPrefix = 0;
  int AnsiMaxLength = 0;
  bool AnsiNullByte = false;
  bool AnsiNullable = false;
};

struct TTdbSortExpression {
  std::u16string Source;  // with the leading "@" of a first-kind expression
  std::uint8_t ResultType = 0;
  std::int16_t ResultSize = 0;
};

// One entry of an index specification: a column number and its direction.
struct TTdbSortSpec {
  int ColumnNo = 0;
  bool Descending = false;
};

constexpr int kMaxSortLevels = 256;
constexpr int kMaxSortLevelsOld = 10;      // below level 4
constexpr int kMaxItemSize = 32767;
constexpr int kMaxItemSizeOld = 512;       // below level 4
constexpr int kItemRecordNoSize = 4;

class TTdbSortDef final : public TTdbItemOrder {
 public:
  std::string Name;
  std::int16_t Version = 6;
  bool IsCalculated = false;
  bool IsUnique = false;
  bool IsVarSize = false;
  std::vector<TTdbSortLevel> Levels;  // empty for a calculated index
  TTdbSortExpression Expression;      // calculated index only
  int FSize = 0;                      // item size: record number plus levels

  // A definition over columns of a table (columns[i] is column number i + 1). The
  // levels are bound at once. Errors: see Validate.
  static TTdbSortDef FromColumns(const std::string& name, int version,
                                 const std::vector<const TTdbColumnDef*>& columns,
                                 const std::vector<TTdbSortSpec>& specs);
  static TTdbSortDef Calculated(const std::string& name, int version, std::u16string source,
                                int resultType, int resultSize);

  int LevelCount() const { return IsCalculated ? 1 : static_cast<int>(Levels.size()); }
  // Computes FSize and, from level 6 on, IsVarSize; then Validate.
  void CalcSize();
  // Engine error 61 for too many levels, 11 for an item that is too large (with the
  // specification as text), 117 "Variable size" for a variable-size index below
  // level 6, 28 for a level without size.
  void Validate() const;
  // Binds each level to its column's type and position. With columns, the stored
  // type code and size must match the column (else engine error 28); without, the
  // type is derived from the code and size alone (the engine collation for strings),
  // unless a level is still bound to a type of its code, size and level.
  void Bind(const std::vector<const TTdbColumnDef*>* columns);

  // The text form: columns separated by ", ", "-" before a descending level,
  // "${name}" when names are given, else "$" and the column number; a calculated
  // index "(" expression ")".
  std::u16string GetText(const std::vector<std::u16string>* columnNames = nullptr) const;
  // Reads the text form of a column index; `lookup` maps a name to its column number
  // (0 when unknown). A malformed text raises engine error 28.
  static std::vector<TTdbSortSpec> ParseText(
      const std::u16string& text, const std::function<int(const std::u16string&)>& lookup);

  // The item of a record: record number, then the levels' fields (full size).
  void BuildItem(std::int32_t recNo, const std::uint8_t* record, std::uint8_t* item) const;
  // Full item -> compact form; returns its size. Fixed-size definitions copy.
  int CompactItem(const std::uint8_t* full, std::uint8_t* out) const;
  // Compact item of `size` bytes -> full item of FSize bytes (zero-filled after each
  // string's characters). A malformed item raises engine error 5.
  void ExpandItem(const std::uint8_t* compact, int size, std::uint8_t* full) const;

  // TTdbItemOrder over compact (or fixed) items.
  int Compare(const std::uint8_t* a, int aSize, const std::uint8_t* b, int bSize,
              bool* keysEqual = nullptr) const override;
  int ItemSizeAt(const std::uint8_t* p, int avail) const override;
  int MaxItemSize() const override { return FSize; }

  // The levels that take part in comparisons (the expression's result for a
  // calculated index); valid after Bind.
  const std::vector<TTdbSortLevel>& CompareLevels() const { return FCompareLevels; }

 private:
  void BindLevels(const std::vector<const TTdbColumnDef*>* columns);
  // Compares a compact 8-bit string level (AnsiCollation set); the bytes each side
  // takes go to sa and sb.
  int CompareAnsi(const TTdbSortLevel& l, const std::uint8_t* a, int availA, const std::uint8_t* b,
                  int availB, int& sa, int& sb) const;
  // Bytes of level l at p in compact form, or -1 when they run past `avail`.
  int LevelSpan(const TTdbSortLevel& l, const std::uint8_t* p, int avail) const;
  std::vector<TTdbSortLevel> FCompareLevels;
};

// The type of a stored level from its code and size alone, or null when none fits.
const TTdbDataType* SortLevelTypeOf(int code, int size, int version);

}  // namespace tdb
