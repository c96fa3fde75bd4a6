/*
 * Converts the lock-file header and session slots to and from their fixed byte images. Put and Get
 * write and read integers of any width little-endian at fixed offsets. Encode and Decode of each
 * struct go field by field and follow the same offsets, so one can read back what the other wrote.
 */
#include "engine/storage/locks/lock_file_layout.h"

#include <algorithm>
#include <type_traits>

namespace tdb {
namespace {

template <typename T>
void Put(std::uint8_t* out, T value) {
  // Going through the unsigned type makes the shifts well defined for negative values. For
  // example, int16 -2 becomes 0xFFFE and is stored as bytes FE FF.
  auto v = static_cast<std::make_unsigned_t<T>>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

template <typename T>
T Get(const std::uint8_t* in) {
  std::make_unsigned_t<T> v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i)
    v |= static_cast<std::make_unsigned_t<T>>(in[i]) << (8 * i);
  return static_cast<T>(v);
}

}  // namespace

TTdbTableLockData TTdbTableLockData::NewHeader() {
  TTdbTableLockData h;
  h.Tag = kLockFileTag;
  h.Version = kLockFileVersion;
  return h;
}

std::array<std::uint8_t, kLockHeaderSize> TTdbTableLockData::Encode() const {
  std::array<std::uint8_t, kLockHeaderSize> b{};
  Put(&b[0], Tag);
  Put(&b[4], Version);
  Put(&b[6], ChangeCount);
  Put(&b[14], IndexCount);
  Put(&b[16], ReadLocks);
  Put(&b[18], UpgradeLocks);
  Put(&b[20], WriteLocks);
  Put(&b[22], LockWaiters);
  Put(&b[24], WriteWaiters);
  Put(&b[26], ItemCount);
  Put(&b[28], SessionCount);
  return b;
}

TTdbTableLockData TTdbTableLockData::Decode(const std::uint8_t* b) {
  TTdbTableLockData h;
  h.Tag = Get<std::uint32_t>(&b[0]);
  h.Version = Get<std::int16_t>(&b[4]);
  h.ChangeCount = Get<std::int64_t>(&b[6]);
  h.IndexCount = Get<std::int16_t>(&b[14]);
  h.ReadLocks = Get<std::int16_t>(&b[16]);
  h.UpgradeLocks = Get<std::int16_t>(&b[18]);
  h.WriteLocks = Get<std::int16_t>(&b[20]);
  h.LockWaiters = Get<std::int16_t>(&b[22]);
  h.WriteWaiters = Get<std::int16_t>(&b[24]);
  h.ItemCount = Get<std::int16_t>(&b[26]);
  h.SessionCount = Get<std::int16_t>(&b[28]);
  return h;
}

std::array<std::uint8_t, kLockSlotSize> TTdbSessionLockData::Encode() const {
  std::array<std::uint8_t, kLockSlotSize> b{};
  Put(&b[0], Id);
  // The name is cut to 40 bytes; a 50-character name keeps its first 40, and the length byte says
  // 40.
  const std::size_t len = std::min<std::size_t>(Name.size(), kLockSlotNameLength);
  b[8] = static_cast<std::uint8_t>(len);
  std::copy_n(Name.begin(), len, b.begin() + 9);
  b[49] = TableLock;
  b[50] = DesiredLock;
  Put(&b[51], EditRecNo);
  b[kLockSlotVitalSignOffset] = VitalSign;
  return b;
}

TTdbSessionLockData TTdbSessionLockData::Decode(const std::uint8_t* b) {
  TTdbSessionLockData s;
  s.Id = Get<std::int64_t>(&b[0]);
  // The length byte is clamped, so even a damaged value reads only bytes 9 to 48 of the name
  // field.
  const std::size_t len = std::min<std::size_t>(b[8], kLockSlotNameLength);
  s.Name.assign(reinterpret_cast<const char*>(&b[9]), len);
  s.TableLock = static_cast<TTdbTableLockType>(b[49]);
  s.DesiredLock = static_cast<TTdbTableLockType>(b[50]);
  s.EditRecNo = Get<std::int32_t>(&b[51]);
  return s;
}

}  // namespace tdb
