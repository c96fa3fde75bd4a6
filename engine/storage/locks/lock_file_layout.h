#pragma once
// On-disk layout of a lock file.
//
// A lock file is a 30-byte header followed by session slots of 56 bytes; slot i (from
// 0) begins at 30 + 56 * i. All integers are little-endian; 16-bit fields are signed.
//
//   header (TTdbTableLockData)             slot (TTdbSessionLockData)
//   off size field                         off size field
//    0   4   Tag 0x834BCF55                 0   8   Id (0 = free slot)
//    4   2   Version 7                      8  41   Name: length byte + 40 chars
//    6   8   ChangeCount                   49   1   TableLock (TTdbTableLockType)
//   14   2   IndexCount                    50   1   DesiredLock
//   16   2   ReadLocks                     51   4   EditRecNo (0 = none)
//   18   2   UpgradeLocks (0/1)            55   1   VitalSign (255)
//   20   2   WriteLocks (0/1)
//   22   2   LockWaiters
//   24   2   WriteWaiters
//   26   2   ItemCount (slots, used or free)
//   28   2   SessionCount
//
// Bytes 0 to 3 double as the lock-file mutex (a write lock on them). The owner of a
// slot holds its VitalSign byte write-locked while logged in, so after the first
// whole-slot write only the first 55 bytes of a slot are ever read or written.
#include <array>
#include <cstdint>
#include <string>

#include "engine/storage/locks/lock_types.h"

namespace tdb {

constexpr std::uint32_t kLockFileTag = 0x834BCF55u;
constexpr std::int16_t kLockFileVersion = 7;
constexpr int kLockHeaderSize = 30;
constexpr int kLockSlotSize = 56;
constexpr int kLockSlotDataSize = 55;       // the slot without its VitalSign byte
constexpr int kLockSlotVitalSignOffset = 55;
constexpr int kLockSlotNameLength = 40;     // characters after the length byte
constexpr std::uint8_t kVitalSignAlive = 255;
// The mutex range [0, 4) of the lock file.
constexpr std::int64_t kLockMutexStart = 0;
constexpr std::int64_t kLockMutexEnd = 4;

struct TTdbTableLockData {
  std::uint32_t Tag = 0;
  std::int16_t Version = 0;
  std::int64_t ChangeCount = 0;
  std::int16_t IndexCount = 0;
  std::int16_t ReadLocks = 0;
  std::int16_t UpgradeLocks = 0;
  std::int16_t WriteLocks = 0;
  std::int16_t LockWaiters = 0;
  std::int16_t WriteWaiters = 0;
  std::int16_t ItemCount = 0;
  std::int16_t SessionCount = 0;

  // The header of a new lock file: tag and version, everything else 0.
  static TTdbTableLockData NewHeader();
  bool IsValid() const { return Tag == kLockFileTag && Version == kLockFileVersion; }

  std::array<std::uint8_t, kLockHeaderSize> Encode() const;
  static TTdbTableLockData Decode(const std::uint8_t* bytes);
};

struct TTdbSessionLockData {
  std::int64_t Id = 0;
  std::string Name;  // at most 40 characters, engine 8-bit text
  TTdbTableLockType TableLock = tltNone;
  TTdbTableLockType DesiredLock = tltNone;
  std::int32_t EditRecNo = 0;
  std::uint8_t VitalSign = 0;

  // All 56 bytes; the name is cut to 40 characters.
  std::array<std::uint8_t, kLockSlotSize> Encode() const;
  // Decodes the first 55 bytes (VitalSign is left 0). Lock values outside the
  // enumeration decode as they are; IsValidLock tells them apart.
  static TTdbSessionLockData Decode(const std::uint8_t* bytes);
};

inline bool IsValidLock(TTdbTableLockType lock) { return lock <= tltWrite; }

// Byte position of slot `index`.
constexpr std::int64_t LockSlotPos(int index) {
  return kLockHeaderSize + static_cast<std::int64_t>(kLockSlotSize) * index;
}

}  // namespace tdb
