#pragma once
// Writing and reading the fields of a data file's definition area: little-endian
// integers and strings of a 16-bit count of UTF-16 characters followed by the
// characters. Reading past the end of the area, or a negative count, raises engine
// error 134 (damaged definitions).
#include <cstdint>
#include <string>
#include <vector>

namespace tdb {

class TTdbDefinitionWriter {
 public:
  void Int8(std::uint8_t v) { FBytes.push_back(v); }
  void Int16(std::int16_t v);
  void Int32(std::int32_t v);
  // A string longer than 32767 characters raises engine error 134.
  void String(const std::u16string& s);
  // A string in a fixed field of `chars` characters: the count, the characters, then
  // zero characters up to the field's length.
  void FixedString(const std::u16string& s, int chars);
  std::vector<std::uint8_t>& Bytes() { return FBytes; }

 private:
  std::vector<std::uint8_t> FBytes;
};

class TTdbDefinitionReader {
 public:
  TTdbDefinitionReader(const std::uint8_t* data, std::size_t size) : FData(data), FSize(size) {}
  std::uint8_t Int8();
  std::int16_t Int16();
  std::int32_t Int32();
  std::u16string String();
  std::u16string FixedString(int chars);
  std::size_t Position() const { return FPos; }

 private:
  const std::uint8_t* Take(std::size_t count);
  const std::uint8_t* FData;
  std::size_t FSize;
  std::size_t FPos = 0;
};

}  // namespace tdb
