#pragma once
// Enumerations and plain records shared by the lock file and the redo log.
#include <cstdint>
#include <string>
#include <vector>

namespace tdb {

// A session's table lock, ordered from weakest to strongest. The numeric values are
// stored in the lock file's session slots.
enum TTdbTableLockType : std::uint8_t {
  tltNone = 0,
  tltRead = 1,
  tltUpgrade = 2,
  tltWrite = 3,
};

// Kind byte of a redo-log action.
enum TTdbTableActionKind : std::uint8_t {
  takInsert = 0,
  takUpdate = 1,
  takDelete = 2,
  takBlob = 3,
  takWideMemo = 4,
};

// Before-image of one blob or memo column of a record. FieldNo is the 1-based column
// number; 0 marks an element that carries nothing.
struct TTdbBlobData {
  std::int32_t FieldNo = 0;
  std::string AnsiData;       // bytes of a blob or an 8-bit memo
  std::u16string WideData;    // text of a wide memo
};
using TTdbBlobDataList = std::vector<TTdbBlobData>;

// One session as GetLockInfo reports it.
struct TTdbUserInfo {
  std::string Name;             // at most 255 characters
  std::int32_t Id = 0;          // low 32 bits of the session identifier
  bool InUse = false;           // the slot's identifier is not 0
  std::int32_t TableLock = 0;   // 0 none, 1 read, 2 upgrade, -1 write
  std::int32_t Reserved = 0;    // always 0
  std::int32_t EditRecNo = 0;   // the session's edit record, 0 = none
};

// Usage of a table as the lock file describes it.
struct TTdbTableUsage {
  static constexpr int kMaxUserInfo = 1000;
  std::int32_t ItemCount = 0;
  std::int32_t UserCount = 0;
  std::int32_t ReadCount = 0;
  std::int32_t UpgradeCount = 0;
  std::int32_t WriteCount = 0;
  std::int32_t WaitCount = 0;
  std::int32_t WaitWriteCount = 0;
  std::int32_t UpdateCount = 0;   // low 32 bits of the change count
  // One entry per slot in slot order, at most kMaxUserInfo; slots beyond are not
  // reported (ItemCount still tells how many there are).
  std::vector<TTdbUserInfo> UserInfo;
};

}  // namespace tdb
