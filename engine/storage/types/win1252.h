#pragma once
// Windows-1252, the code page of the engine's 8-bit text, and its base letters.
#include <cstdint>
#include <string>

namespace tdb {

// The UTF-16 code unit of a Windows-1252 byte. The five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of the same value.
char16_t Win1252ToUtf16(std::uint8_t c);
// The Windows-1252 byte of a code unit, or '?' when the code page has none.
std::uint8_t Utf16ToWin1252(char16_t c);

std::u16string AnsiToWide(const std::string& text);
// Characters outside Windows-1252 become '?'.
std::string WideToAnsi(const std::u16string& text);

// UTF-8 of 8-bit or wide text (for messages) and back.
std::string AnsiToUtf8(const std::string& text);
std::string WideToUtf8(const std::u16string& text);
// UTF-8 to UTF-16; malformed sequences and encoded surrogates become U+FFFD.
std::u16string Utf8ToWide(const std::string& text);

// The base letter of a character from 128 up, for the engine's own collation:
// À..Å, Æ give A; Ç C; È..Ë E; Ì..Ï I; Ð D; Ñ N; Ò..Ö, Ø O; Ù..Ü U; Ý Y; the small
// letters likewise (ÿ gives y); Š/š give S/s, Œ/œ O/o, Ÿ Y, ß s. Every other
// character (and everything below 128) is its own base letter.
std::uint8_t Win1252BaseLetter(std::uint8_t c);

}  // namespace tdb
