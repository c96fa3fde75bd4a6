/*
 * Encodes values byte by byte in little-endian order, so field values can sit at any offset in a
 * record buffer regardless of alignment or host byte order. Widths run from 1 to 8 bytes, and
 * doubles travel as their 64-bit pattern.
 */
#pragma once
// Little-endian integers and doubles at unaligned positions.
#include <cstdint>
#include <cstring>
#include <string>

namespace tdb::le {

inline std::int64_t LoadSigned(const std::uint8_t* p, int width) {
  std::uint64_t v = 0;
  // Bytes are read from the highest address down, so the last byte ends up most significant.
  for (int i = width - 1; i >= 0; --i) v = (v << 8) | p[i];
  if (width < 8) {
    const std::uint64_t sign = std::uint64_t{1} << (width * 8 - 1);
    // Sign extension: for width 2 the sign bit is 0x8000, and when it is set every higher bit is
    // set too, so bytes FF FF load as -1.
    if (v & sign) v |= ~((sign << 1) - 1);
  }
  return static_cast<std::int64_t>(v);
}

inline std::uint64_t LoadUnsigned(const std::uint8_t* p, int width) {
  std::uint64_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

inline void Store(std::uint8_t* p, std::uint64_t v, int width) {
  for (int i = 0; i < width; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline double LoadDouble(const std::uint8_t* p) {
  const std::uint64_t bits = LoadUnsigned(p, 8);
  double d;
  // memcpy reinterprets the 64 bits as a double without breaking aliasing rules.
  std::memcpy(&d, &bits, 8);
  return d;
}

inline void StoreDouble(std::uint8_t* p, double d) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, 8);
  Store(p, bits, 8);
}

// UTF-16 text as little-endian bytes (two per code unit), and back; a last odd byte
// is ignored.
inline std::string Utf16Bytes(const std::u16string& text) {
  // Each code unit is split into its low byte, then its high byte.
  std::string bytes(text.size() * 2, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
  }
  return bytes;
}

inline std::u16string Utf16FromBytes(const std::uint8_t* bytes, std::size_t size) {
  std::u16string text(size / 2, u'\0');
  for (std::size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  return text;
}

inline std::u16string Utf16FromBytes(const std::string& bytes) {
  return Utf16FromBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace tdb::le
