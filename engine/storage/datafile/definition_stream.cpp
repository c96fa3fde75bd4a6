/*
 * Writes and reads the fields of the definition area as little-endian values. The writer appends
 * to one growing byte vector. The reader walks a borrowed buffer with a position, and every read
 * goes through Take, which checks that enough bytes remain.
 */
#include "engine/storage/datafile/definition_stream.h"

#include "engine/storage/errors/exceptions.h"
#include "engine/storage/types/little_endian.h"

namespace tdb {

// Writes the low byte first; the cast to unsigned before the shift keeps sign bits out, so -2
// becomes FE FF.
void TTdbDefinitionWriter::Int16(std::int16_t v) {
  FBytes.push_back(static_cast<std::uint8_t>(v));
  FBytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8));
}

void TTdbDefinitionWriter::Int32(std::int32_t v) {
  std::uint8_t b[4];
  le::Store(b, static_cast<std::uint32_t>(v), 4);
  FBytes.insert(FBytes.end(), b, b + 4);
}

void TTdbDefinitionWriter::String(const std::u16string& s) {
  // The limit matches the signed 16-bit count written in front of the characters.
  if (s.size() > 32767) throw ETdbEngine(134);
  Int16(static_cast<std::int16_t>(s.size()));
  for (char16_t c : s) Int16(static_cast<std::int16_t>(c));
}

// The field always takes 2 + 2 * chars bytes; for 40 characters that is 82.
void TTdbDefinitionWriter::FixedString(const std::u16string& s, int chars) {
  if (static_cast<int>(s.size()) > chars) throw ETdbEngine(134);
  String(s);
  for (int i = static_cast<int>(s.size()); i < chars; ++i) Int16(0);
}

const std::uint8_t* TTdbDefinitionReader::Take(std::size_t count) {
  // Comparing against the bytes that remain cannot wrap, because FPos never passes FSize.
  if (count > FSize - FPos) throw ETdbEngine(134);
  const std::uint8_t* p = FData + FPos;
  FPos += count;
  return p;
}

std::uint8_t TTdbDefinitionReader::Int8() { return *Take(1); }

std::int16_t TTdbDefinitionReader::Int16() {
  return static_cast<std::int16_t>(le::LoadSigned(Take(2), 2));
}

std::int32_t TTdbDefinitionReader::Int32() {
  return static_cast<std::int32_t>(le::LoadSigned(Take(4), 4));
}

std::u16string TTdbDefinitionReader::String() {
  std::int16_t count = Int16();
  if (count < 0) throw ETdbEngine(134);
  const std::uint8_t* p = Take(static_cast<std::size_t>(count) * 2);
  std::u16string s(static_cast<std::size_t>(count), u'\0');
  for (std::size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<char16_t>(p[2 * i] | p[2 * i + 1] << 8);
  return s;
}

std::u16string TTdbDefinitionReader::FixedString(int chars) {
  std::size_t start = FPos;
  std::u16string s = String();
  if (static_cast<int>(s.size()) > chars) throw ETdbEngine(134);
  // Goes back to the start and skips the whole fixed field. This leaves the position after the
  // padding and checks that the full field fits.
  FPos = start;
  Take(2 + static_cast<std::size_t>(chars) * 2);
  return s;
}

}  // namespace tdb
