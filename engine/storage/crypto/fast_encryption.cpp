#include "engine/storage/crypto/fast_encryption.h"

#include <bit>

namespace tdb {

std::uint32_t TdbKeyHash(const std::u16string& text) {
  std::uint32_t h = 0x5B1654DCu;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::uint32_t code = static_cast<std::uint16_t>(text[i]);
    // Position i + 1: odd positions add the code into the high half.
    h += (i % 2 == 0) ? (code << 16) : code;
    h = std::rotr(h, 8);
  }
  return h;
}

namespace {

// The cipher's constants, one row per pass: the 32-bit addend A and the 16-bit
// masks XB and XD applied to the registers when the low byte of B has even parity.
struct Pass {
  std::uint32_t A;
  std::uint16_t XB;
  std::uint16_t XD;
};
constexpr Pass kPass1{0xDB5C27DCu, 0x5507, 0x3A51};
constexpr Pass kPass2{0xEB506209u, 0x52C7, 0x75EB};
constexpr Pass kPass3{0x59A60B60u, 0x671D, 0x28A9};

// The state: two 16-bit registers, B (high half) and D (low half) of S.
struct State {
  std::uint16_t B;
  std::uint16_t D;

  explicit State(std::uint32_t key)
      : B(static_cast<std::uint16_t>(key)), D(static_cast<std::uint16_t>(key >> 16)) {}

  std::uint8_t LoB() const { return static_cast<std::uint8_t>(B); }
  std::uint8_t HiD() const { return static_cast<std::uint8_t>(D >> 8); }
  void SetLoB(std::uint8_t v) { B = static_cast<std::uint16_t>((B & 0xFF00u) | v); }
  void SetHiD(std::uint8_t v) { D = static_cast<std::uint16_t>((D & 0x00FFu) | (v << 8)); }

  // Steps 1 to 3, the same for encryption and decryption.
  void Advance(const Pass& p) {
    // 1. S = S + A.
    std::uint32_t s = (static_cast<std::uint32_t>(B) << 16) | D;
    s += p.A;
    B = static_cast<std::uint16_t>(s >> 16);
    D = static_cast<std::uint16_t>(s);
    // 2. B left by one into the carry, D right through the carry, carry into B's
    // low byte.
    std::uint16_t carry = B >> 15;
    B = static_cast<std::uint16_t>(B << 1);
    const std::uint16_t out = D & 1u;
    D = static_cast<std::uint16_t>((D >> 1) | (carry << 15));
    carry = out;
    SetLoB(static_cast<std::uint8_t>(LoB() + carry));
    // 3. On even parity of B's low byte: mix in the masks, exchange D's low byte
    // with B's high byte, rotate D right by one.
    if (std::popcount(LoB()) % 2 == 0) {
      B ^= p.XB;
      D ^= p.XD;
      const std::uint8_t dLo = static_cast<std::uint8_t>(D);
      const std::uint8_t bHi = static_cast<std::uint8_t>(B >> 8);
      D = static_cast<std::uint16_t>((D & 0xFF00u) | bHi);
      B = static_cast<std::uint16_t>((B & 0x00FFu) | (dLo << 8));
      D = std::rotr(D, 1);
    }
  }

  std::uint8_t Encrypt(std::uint8_t p) {
    p = static_cast<std::uint8_t>(p + HiD());
    SetLoB(LoB() ^ p);
    SetHiD(HiD() ^ LoB());
    return p;
  }

  std::uint8_t Decrypt(std::uint8_t c) {
    SetLoB(LoB() ^ c);
    const std::uint8_t p = static_cast<std::uint8_t>(c - HiD());
    SetHiD(HiD() ^ LoB());
    return p;
  }
};

template <bool kEncrypt>
void RunPass(std::uint32_t key, const Pass& pass, bool forward, std::uint8_t* data,
             std::size_t size) {
  State st(key);
  for (std::size_t n = 0; n < size; ++n) {
    std::uint8_t& byte = data[forward ? n : size - 1 - n];
    st.Advance(pass);
    byte = kEncrypt ? st.Encrypt(byte) : st.Decrypt(byte);
  }
}

}  // namespace

void TTdbFastEncryption::EncryptUnit(std::uint8_t* data, std::size_t size) const {
  RunPass<true>(FKey, kPass1, true, data, size);
  RunPass<true>(FKey, kPass2, false, data, size);
  RunPass<true>(FKey, kPass3, true, data, size);
}

void TTdbFastEncryption::DecryptUnit(std::uint8_t* data, std::size_t size) const {
  RunPass<false>(FKey, kPass3, true, data, size);
  RunPass<false>(FKey, kPass2, false, data, size);
  RunPass<false>(FKey, kPass1, true, data, size);
}

}  // namespace tdb
