#include "engine/storage/crypto/encryption.h"

#include <array>
#include <cstring>

namespace tdb {

bool IsSameEncryption(const TTdbEncryption* added, const TTdbEncryption* existing) {
  const bool addedEncrypts = added != nullptr && added->Encrypts();
  const bool existingEncrypts = existing != nullptr && existing->Encrypts();
  if (addedEncrypts != existingEncrypts) return false;
  if (!addedEncrypts) return true;

  constexpr std::size_t kCount = 1000;
  std::array<std::uint8_t, kCount * 4> probe{};
  for (std::uint32_t i = 0; i < kCount; ++i) {
    probe[i * 4 + 0] = static_cast<std::uint8_t>(i);
    probe[i * 4 + 1] = static_cast<std::uint8_t>(i >> 8);
    probe[i * 4 + 2] = 0;
    probe[i * 4 + 3] = 0;
  }
  std::array<std::uint8_t, kCount * 4> work = probe;
  added->EncryptBlock(work.data(), work.size());
  existing->DecryptBlock(work.data(), work.size());
  return std::memcmp(work.data(), probe.data(), probe.size()) == 0;
}

}  // namespace tdb
