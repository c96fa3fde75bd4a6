#pragma once
// The one-byte column type codes stored in table definitions.
#include <cstdint>

namespace tdb {

enum TTdbColumnTypeCode : std::int16_t {
  ctNull = -1,  // the untyped NULL of expressions
  ctChar = 0,
  ctString = 1,
  ctSmallInt = 2,
  ctFloat = 3,
  ctByte = 4,
  ctBoolean = 5,
  ctDate = 6,
  ctMemo = 7,
  ctEnum = 8,
  ctRecordId = 9,
  ctLink = 10,
  ctBlob = 11,
  ctRelation = 12,
  ctTime = 13,
  // 14 and 15 are not in use.
  ctInteger = 16,
  ctTimeStamp = 17,
  ctWideString = 18,
  ctWideMemo = 19,
  ctBigInt = 20,
  ctGuid = 21,
  ctBoundedBinary = 22,
};

// Whether a code names a column type (0 to 22 without 14 and 15).
constexpr bool IsColumnTypeCode(int code) {
  return code >= 0 && code <= 22 && code != 14 && code != 15;
}

// Types whose value 0 (or empty) is their NULL and that never carry a null byte.
constexpr bool ZeroIsNull(int code) {
  return code == ctDate || code == ctMemo || code == ctEnum || code == ctRecordId ||
         code == ctLink || code == ctBlob || code == ctRelation || code == ctTimeStamp ||
         code == ctWideMemo;
}

// Column option bits.
constexpr std::uint32_t kColumnCalcBit0 = 0x01;
constexpr std::uint32_t kColumnCalcBit2 = 0x04;
constexpr std::uint32_t kColumnHasNullByte = 0x08;
constexpr std::uint32_t kColumnNullable = 0x20;

// Largest maximum lengths of bounded strings.
constexpr int kMaxAnsiStringLength = 32764;
constexpr int kMaxWideStringLength = 16382;

}  // namespace tdb
