// String functions. Values are worked on as UTF-16 and stored into the result type,
// which raises "String too long" for a result over its maximum; functions that make
// text of a length given by an argument check that length first, so that no huge
// text is built.
#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "engine/access/eval/eval_convert.h"
#include "engine/access/eval/eval_functions.h"
#include "engine/storage/errors/exceptions.h"
#include "engine/storage/types/string_type.h"
#include "engine/storage/types/win1252.h"

namespace tdb {
namespace {

using U = std::u16string;

std::int64_t Whole(const TCallArgs& a, std::size_t i) { return a[i]->GetInteger(); }
U Text(const TCallArgs& a, std::size_t i) { return a[i]->GetWideString(); }

int ResultLimit(const TCallNode& c) {
  const auto* s = dynamic_cast<const TTdbStringType*>(&c.ResultType());
  return s ? s->GetMaxLength() : 1;
}

// Refuses a result longer than the result type holds before it is built.
void CheckLength(const TCallNode& c, std::int64_t length) {
  if (length > ResultLimit(c)) throw ETdbEngine(135, {Arg("String too long")});
}

void SetText(TCallNode& c, const U& s) { c.Result().SetWideString(s); }

// Upper and lower case of the letters of Windows-1252 (ASCII, Latin-1, Š Œ Ž Ÿ).
char16_t UpperChar(char16_t c) {
  if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;
  switch (c) {
    case 0xFF: return 0x178;
    case 0x161: return 0x160;
    case 0x153: return 0x152;
    case 0x17E: return 0x17D;
    default: return c;
  }
}
char16_t LowerChar(char16_t c) {
  if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
  switch (c) {
    case 0x178: return 0xFF;
    case 0x160: return 0x161;
    case 0x152: return 0x153;
    case 0x17D: return 0x17E;
    default: return c;
  }
}

// The first character of an optional argument, or `fallback`.
char16_t CharArg(const TCallArgs& a, std::size_t i, std::size_t count, char16_t fallback) {
  if (i >= count) return fallback;
  const U s = Text(a, i);
  return s.empty() ? fallback : s[0];
}

U TrimLeft(const U& s, char16_t c) {
  std::size_t b = 0;
  while (b < s.size() && s[b] == c) ++b;
  return s.substr(b);
}
U TrimRight(const U& s, char16_t c) {
  std::size_t e = s.size();
  while (e > 0 && s[e - 1] == c) --e;
  return s.substr(0, e);
}

U Ascii(const std::string& s) { return U(s.begin(), s.end()); }

}  // namespace

void FnUpper(TCallNode& c, const TCallArgs& a) {
  U s = Text(a, 0);
  std::transform(s.begin(), s.end(), s.begin(), UpperChar);
  SetText(c, s);
}

void FnLower(TCallNode& c, const TCallArgs& a) {
  U s = Text(a, 0);
  std::transform(s.begin(), s.end(), s.begin(), LowerChar);
  SetText(c, s);
}

void FnLength(TCallNode& c, const TCallArgs& a) {
  c.Result().SetInteger(static_cast<std::int64_t>(Text(a, 0).size()));
}

void FnLTrim(TCallNode& c, const TCallArgs& a) {
  SetText(c, TrimLeft(Text(a, 0), CharArg(a, 1, c.ArgCount(), u' ')));
}

void FnRTrim(TCallNode& c, const TCallArgs& a) { SetText(c, TrimRight(Text(a, 0), u' ')); }

// FOption: the TTdbTrimMode (none and both trim both ends); FText: the character.
void FnTrim(TCallNode& c, const TCallArgs& a) {
  const char16_t ch = c.FText.empty() ? u' ' : c.FText[0];
  U s = Text(a, 0);
  if (c.FOption != 3) s = TrimLeft(s, ch);   // not TRAILING
  if (c.FOption != 2) s = TrimRight(s, ch);  // not LEADING
  SetText(c, s);
}

// SUBSTRING(s FROM start [FOR length]): positions from 1; the part of [start,
// start + length) that lies within the string. A negative length is refused.
void FnSubstring(TCallNode& c, const TCallArgs& a) {
  const U s = Text(a, 0);
  const std::int64_t start = Whole(a, 1);
  std::int64_t end = static_cast<std::int64_t>(s.size()) + 1;
  if (c.ArgCount() > 2) {
    const std::int64_t length = Whole(a, 2);
    if (length < 0) OutsideRange(std::to_string(length));
    if (start < end - length) end = std::max<std::int64_t>(start + length, 1);
  }
  const std::int64_t from = std::clamp<std::int64_t>(start, 1, static_cast<std::int64_t>(s.size()) + 1);
  end = std::max(end, from);
  SetText(c, s.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(end - from)));
}

// EXCHANGE(s, old, new): every occurrence of old replaced by new.
void FnExchange(TCallNode& c, const TCallArgs& a) {
  const U s = Text(a, 0), from = Text(a, 1), to = Text(a, 2);
  if (from.empty()) return SetText(c, s);
  U out;
  std::size_t i = 0;
  for (std::size_t p; (p = s.find(from, i)) != U::npos; i = p + from.size()) {
    out += s.substr(i, p - i);
    out += to;
    CheckLength(c, static_cast<std::int64_t>(out.size()));
  }
  SetText(c, out + s.substr(i));
}

// FILLSTR(s, n, c): s filled up on the right with the first character of c (a blank
// when c is empty) to n characters; a longer s stays as it is.
void FnPad(TCallNode& c, const TCallArgs& a) {
  U s = Text(a, 0);
  const std::int64_t n = Whole(a, 1);
  CheckLength(c, n);
  const char16_t fill = CharArg(a, 2, 3, u' ');
  if (n > static_cast<std::int64_t>(s.size())) s.append(static_cast<std::size_t>(n) - s.size(), fill);
  SetText(c, s);
}

// NTIMES(s, n): s n times (none for n of 0 or less).
void FnNTimes(TCallNode& c, const TCallArgs& a) {
  const U s = Text(a, 0);
  const std::int64_t n = Whole(a, 1);
  if (n <= 0 || s.empty()) return SetText(c, U());
  CheckLength(c, n > ResultLimit(c) ? n : n * static_cast<std::int64_t>(s.size()));
  U out;
  for (std::int64_t i = 0; i < n; ++i) out += s;
  SetText(c, out);
}

// DIGITSTR(x): the decimal digits of a string, or of a number's text.
void FnDigitStr(TCallNode& c, const TCallArgs& a) {
  const U s = IsStringType(a[0]->Type()) ? Text(a, 0) : Ascii(a[0]->ConvertToString());
  U out;
  for (char16_t ch : s)
    if (ch >= u'0' && ch <= u'9') out += ch;
  SetText(c, out);
}

// CHR(n): the character of code n (0 to 255) of the 8-bit code page.
void FnChr(TCallNode& c, const TCallArgs& a) {
  const std::int64_t n = Whole(a, 0);
  if (n < 0 || n > 255)
    throw ETdbEngine(81, {Arg(std::to_string(n)), Arg("Byte"), Arg("0"), Arg("255")});
  SetText(c, U(1, Win1252ToUtf16(static_cast<std::uint8_t>(n))));
}

// STR(x [, width [, decimals [, fill [, decimal separator [, thousands separator]]]]]):
// a number's text, with the given number of decimals (else as the number shows
// itself), the separators put in, filled up on the left to the width.
void FnStr(TCallNode& c, const TCallArgs& a) {
  const std::size_t n = c.ArgCount();
  const std::int64_t width = n > 1 ? Whole(a, 1) : 0;
  const std::int64_t decimals = n > 2 ? Whole(a, 2) : -1;
  if (width < 0 || width > 255) OutsideRange(std::to_string(width));
  if (decimals < -1 || decimals > 30) OutsideRange(std::to_string(decimals));
  std::string text;
  if (decimals >= 0) {
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", static_cast<int>(decimals), a[0]->GetDouble());
    text = buf;
  } else {
    text = a[0]->ConvertToString();
  }
  if (text.size() > 255) OutsideRange(text);
  U s = Ascii(text);
  const std::size_t dot = std::min(s.find(u'.'), s.size());
  if (n > 4 && dot < s.size()) s[dot] = CharArg(a, 4, n, u'.');
  const char16_t thousands = n > 5 ? CharArg(a, 5, n, 0) : 0;
  const std::size_t digitsFrom = !s.empty() && s[0] == u'-' ? 1 : 0;
  if (thousands != 0)
    for (std::size_t p = dot; p > digitsFrom + 3;) {
      p -= 3;
      s.insert(p, 1, thousands);
    }
  const char16_t fill = CharArg(a, 3, n, u' ');
  if (static_cast<std::int64_t>(s.size()) < width)
    s.insert(0, static_cast<std::size_t>(width) - s.size(), fill);
  CheckLength(c, static_cast<std::int64_t>(s.size()));
  SetText(c, s);
}

// Ascii(s): the code of the first character in the 8-bit code page (its UTF-16 code
// when the code page lacks it); NULL for the empty string.
void FnAscii(TCallNode& c, const TCallArgs& a) {
  const U s = Text(a, 0);
  if (s.empty()) return c.Result().SetNull();
  const std::uint8_t b = Utf16ToWin1252(s[0]);
  c.Result().SetInteger(Win1252ToUtf16(b) == s[0] ? b : s[0]);
}

// Pos(sub, s): the position of the first occurrence of sub in s (from 1), else 0.
void FnPos(TCallNode& c, const TCallArgs& a) {
  const std::size_t p = Text(a, 1).find(Text(a, 0));
  c.Result().SetInteger(p == U::npos ? 0 : static_cast<std::int64_t>(p) + 1);
}

// Scan(sub, s [, start]): as Pos, searching from position start.
void FnScan(TCallNode& c, const TCallArgs& a) {
  const U s = Text(a, 1);
  const std::int64_t start = c.ArgCount() > 2 ? Whole(a, 2) : 1;
  if (start < 1 || start > static_cast<std::int64_t>(s.size()) + 1) return c.Result().SetInteger(0);
  const std::size_t p = s.find(Text(a, 0), static_cast<std::size_t>(start - 1));
  c.Result().SetInteger(p == U::npos ? 0 : static_cast<std::int64_t>(p) + 1);
}

void FnLeftStr(TCallNode& c, const TCallArgs& a) {
  const U s = Text(a, 0);
  const std::int64_t n = std::clamp<std::int64_t>(Whole(a, 1), 0, static_cast<std::int64_t>(s.size()));
  SetText(c, s.substr(0, static_cast<std::size_t>(n)));
}

void FnRightStr(TCallNode& c, const TCallArgs& a) {
  const U s = Text(a, 0);
  const std::int64_t n = std::clamp<std::int64_t>(Whole(a, 1), 0, static_cast<std::int64_t>(s.size()));
  SetText(c, s.substr(s.size() - static_cast<std::size_t>(n)));
}

// HexStr(n [, digits]): capital hexadecimal digits of n (two's complement for a
// negative n), filled with zeros on the left to the number of digits.
void FnHexStr(TCallNode& c, const TCallArgs& a) {
  const std::int64_t digits = c.ArgCount() > 1 ? Whole(a, 1) : 0;
  if (digits < 0 || digits > 255) OutsideRange(std::to_string(digits));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%" PRIX64, static_cast<std::uint64_t>(Whole(a, 0)));
  U s = Ascii(buf);
  if (static_cast<std::int64_t>(s.size()) < digits)
    s.insert(0, static_cast<std::size_t>(digits) - s.size(), u'0');
  SetText(c, s);
}

}  // namespace tdb
