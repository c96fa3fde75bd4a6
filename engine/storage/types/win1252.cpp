/*
 * Converts between Windows-1252 bytes, UTF-16 and UTF-8, and maps accented bytes to base letters
 * for collation. Bytes below 0x80 and from 0xA0 up equal their code unit, so only 0x80..0x9F go
 * through the kHigh table, in both directions. UTF-8 is reached from 8-bit text by way of UTF-16,
 * and the base-letter table is built at compile time from letter ranges.
 */
#include "engine/storage/types/win1252.h"

#include <array>

namespace tdb {
namespace {

// 0x80..0x9F of Windows-1252; 0xA0..0xFF equal Latin-1.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Every entry starts as its own byte (t[i] = 128 + i) and the listed ranges then overwrite it. The
// index is byte minus 128, so 0xC4 lands in t[0x44] and becomes 'A'.
constexpr std::array<std::uint8_t, 128> BuildBaseTable() {
  std::array<std::uint8_t, 128> t{};
  for (int i = 0; i < 128; ++i) t[i] = static_cast<std::uint8_t>(128 + i);
  auto set = [&t](int from, int to, char base) {
    for (int c = from; c <= to; ++c) t[c - 128] = static_cast<std::uint8_t>(base);
  };
  set(0xC0, 0xC6, 'A');
  set(0xC7, 0xC7, 'C');
  set(0xC8, 0xCB, 'E');
  set(0xCC, 0xCF, 'I');
  set(0xD0, 0xD0, 'D');
  set(0xD1, 0xD1, 'N');
  set(0xD2, 0xD6, 'O');
  set(0xD8, 0xD8, 'O');
  set(0xD9, 0xDC, 'U');
  set(0xDD, 0xDD, 'Y');
  set(0xE0, 0xE6, 'a');
  set(0xE7, 0xE7, 'c');
  set(0xE8, 0xEB, 'e');
  set(0xEC, 0xEF, 'i');
  set(0xF0, 0xF0, 'd');
  set(0xF1, 0xF1, 'n');
  set(0xF2, 0xF6, 'o');
  set(0xF8, 0xF8, 'o');
  set(0xF9, 0xFC, 'u');
  set(0xFD, 0xFD, 'y');
  set(0xFF, 0xFF, 'y');
  set(0x8A, 0x8A, 'S');
  set(0x9A, 0x9A, 's');
  set(0x8C, 0x8C, 'O');
  set(0x9C, 0x9C, 'o');
  set(0x9F, 0x9F, 'Y');
  set(0xDF, 0xDF, 's');
  return t;
}

// Being constexpr, the table is filled during compilation, so its use needs no run-time
// initialization order.
constexpr auto kBase = BuildBaseTable();

// Length follows the code point range: one byte below 0x80, two below 0x800, three below 0x10000,
// else four. For 0xE9: 0xC0|(0xE9>>6) = 0xC3, then 0x80|(0xE9&0x3F) = 0xA9.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

char16_t Win1252ToUtf16(std::uint8_t c) {
  if (c >= 0x80 && c < 0xA0) return kHigh[c - 0x80];
  return c;
}

std::uint8_t Utf16ToWin1252(char16_t c) {
  // Code units below 0x80 or in 0xA0..0xFF map straight to their byte. All others, 0x80..0x9F
  // included, are found only by a linear search of the 32 kHigh entries, with '?' on a miss.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<std::uint8_t>(c);
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == c) return static_cast<std::uint8_t>(0x80 + i);
  return '?';
}

std::u16string AnsiToWide(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (char c : text) out += Win1252ToUtf16(static_cast<std::uint8_t>(c));
  return out;
}

std::string WideToAnsi(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) out += static_cast<char>(Utf16ToWin1252(c));
  return out;
}

std::string AnsiToUtf8(const std::string& text) { return WideToUtf8(AnsiToWide(text)); }

// A high surrogate followed by a low one is combined: 0xD83D, 0xDE00 gives 0x10000 + (0x3D<<10) +
// 0x200 = 0x1F600, and i skips the low half. Any lone surrogate becomes U+FFFD.
std::string WideToUtf8(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;  // unpaired surrogate
    }
    AppendUtf8(out, cp);
  }
  return out;
}

// The lead byte fixes the length n and supplies its payload bits; a byte that cannot lead (a
// continuation byte, or 0xF8 and up) gives U+FFFD and advances one byte.
std::u16string Utf8ToWide(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    char32_t cp;
    std::size_t n;
    if (b < 0x80) cp = b, n = 1;
    else if ((b & 0xE0) == 0xC0) cp = b & 0x1F, n = 2;
    else if ((b & 0xF0) == 0xE0) cp = b & 0x0F, n = 3;
    else if ((b & 0xF8) == 0xF0) cp = b & 0x07, n = 4;
    else cp = 0xFFFD, n = 1;
    if (n > 1) {
      bool ok = i + n <= text.size();
      for (std::size_t k = 1; ok && k < n; ++k) {
        const auto c = static_cast<unsigned char>(text[i + k]);
        if ((c & 0xC0) != 0x80) ok = false;
        else cp = (cp << 6) | (c & 0x3F);
      }
      // A cut-off or broken sequence, a value above 0x10FFFF or a surrogate gives U+FFFD with n=1,
      // so only the lead byte is used and the next byte is decoded afresh: "\xC3(" gives U+FFFD,
      // then '('.
      if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD, n = 1;
    }
    i += n;
    // Values from 0x10000 up are split into a surrogate pair, the reverse of the join in
    // WideToUtf8.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

// Bytes below 128 are their own base letter; kBase covers 128..255 only.
std::uint8_t Win1252BaseLetter(std::uint8_t c) { return c < 128 ? c : kBase[c - 128]; }

}  // namespace tdb
