/*
 * Adapts the int-sized block calls to the size_t unit operations, refusing negative sizes. It
 * decides whether two encryption objects are interchangeable by a round-trip probe rather than by
 * comparing keys.
 */
#include "engine/storage/crypto/encryption.h"

#include <array>
#include <cstring>

#include "engine/storage/errors/exceptions.h"

namespace tdb {
namespace {

std::size_t UnitSize(int size) {
  if (size < 0) throw Exception("Negative size of an encryption unit");
  return static_cast<std::size_t>(size);
}

// A null pointer counts as not encrypting, and an object outside the unit hierarchy is assumed to
// encrypt.
bool EncryptsData(const TTdbEncryption* e) {
  if (e == nullptr) return false;
  const auto* unit = dynamic_cast<const TTdbUnitEncryption*>(e);
  return unit == nullptr || unit->Encrypts();
}

}  // namespace

void TTdbUnitEncryption::EncryptBlock(std::uint8_t* data, int size) {
  EncryptUnit(data, UnitSize(size));
}

void TTdbUnitEncryption::DecryptBlock(std::uint8_t* data, int size) {
  DecryptUnit(data, UnitSize(size));
}

bool TTdbUnitEncryption::SameEncryption(const TTdbEncryption& other) const {
  if (Encrypts() != EncryptsData(&other)) return false;
  if (!Encrypts()) return true;

  constexpr std::size_t kCount = 1000;
  std::array<std::uint8_t, kCount * 4> probe{};
  // i stays below 1000, so only the two low bytes of each integer are set and the two high bytes
  // stay zero.
  for (std::uint32_t i = 0; i < kCount; ++i) {
    probe[i * 4 + 0] = static_cast<std::uint8_t>(i);
    probe[i * 4 + 1] = static_cast<std::uint8_t>(i >> 8);
  }
  std::array<std::uint8_t, kCount * 4> work = probe;
  EncryptUnit(work.data(), work.size());
  if (const auto* unit = dynamic_cast<const TTdbUnitEncryption*>(&other)) {
    unit->DecryptUnit(work.data(), work.size());
  } else {
    // A foreign implementation: its operations are not const.
    const_cast<TTdbEncryption&>(other).DecryptBlock(work.data(), static_cast<int>(work.size()));
  }
  return std::memcmp(work.data(), probe.data(), probe.size()) == 0;
}

bool IsSameEncryption(const TTdbEncryption* added, const TTdbEncryption* existing) {
  // With a null side, a match requires that neither side encrypts, so null pairs with
  // TTdbNoEncryption but never with a keyed object.
  if (added == nullptr || existing == nullptr) return !EncryptsData(added) && !EncryptsData(existing);
  return added->SameEncryption(*existing);
}

}  // namespace tdb
