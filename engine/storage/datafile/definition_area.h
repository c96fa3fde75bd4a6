#pragma once
// The definition area of a data file: the table definition as one block of bytes,
// padded and encrypted as one unit.
//
// Fields in order ("string" = 16-bit count of UTF-16 characters, then the characters):
//   1. marker: a string of 40 characters, random but "t", "d", "b" at 7, 24 and 37
//   2. password check: a string in a fixed field of 40 characters (count, characters,
//      zero characters up to 40), the check text in its stored (transformed) form
//   3. table collation name (string)
//   4. capacity (int32), int32 0
//   5. record size (int16), int16 0
//   6. index specification of the RecordId column (string); when not empty one byte,
//      the unique-id flag
//   7. level >= 6 only: int16 count of named types, each name (string), type code
//      (int16), super-type code (int16)
//   8. int16 column count (1 to 1000), per column: type code (byte), name (string),
//      options (int32), size (int16), calculation source (string, a calculation of the
//      first kind with a leading "@" from level 5 on), then by type: String and wide
//      String collation (string) and maximum length (int16); Float scale (byte); Time
//      precision (byte); Memo and wide Memo collation (string); enumeration value list
//      (string); Link and Relation linked table (string)
//   9. int16 count of candidate keys: primary flag (byte), name, columns (strings)
//  10. int16 count of check constraints: name, condition, an empty string
//  11. int16 count of foreign keys: name, columns, parent table, parent columns
//      (strings), update action (byte), delete action (byte)
// Column positions are not stored; they follow from order and sizes.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/datafile/table_defs.h"

namespace tdb {

class TdwCryptor;

constexpr int kMarkerLength = 40;
constexpr int kPasswordCheckLength = 40;
constexpr int kMaxColumnCount = 1000;
constexpr std::int32_t kMaxRecordSize = 32767;

// The definitions proper (unpadded, plain). Raises engine error 134 for definitions
// that cannot be stored (no columns or more than 1000, a record size of 0 or above
// 32767, a capacity of 0 or less, an over-long text).
std::vector<std::uint8_t> EncodeDefinitions(const TTdbTableDefs& defs, int level,
                                            const std::u16string& storedPasswordCheck,
                                            std::int32_t recordSize);

// Reads plain definitions into defs (columns with their positions) and returns the
// record size. A marker that is not there, or a password check that differs from the
// cryptor's, raises engine error 38; damaged definitions raise 134. A Link or Relation
// column linked to "@" gets ownTableName.
std::int32_t DecodeDefinitions(const std::uint8_t* data, std::size_t size, int level,
                               const TdwCryptor& cryptor, const std::u16string& ownTableName,
                               TTdbTableDefs& defs);

// The length L of the padded area for definitions of `definitionBytes` bytes that
// begin at `areaStart`: the records then start at a multiple of 8192 with more than
// 8192 and at most 16384 bytes of room after the definitions.
std::int32_t PaddedDefinitionLength(std::int32_t areaStart, std::int32_t definitionBytes);

}  // namespace tdb
