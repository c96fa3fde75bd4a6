#pragma once
// Character classes of the dialect's names. A hyphen is a name character: a-b is one
// name, and a subtraction of names needs blanks around the minus sign.
namespace tdb {

constexpr bool IsSqlNameStart(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == 0xC4 || c == 0xD6 ||
         c == 0xDC || c == 0xE4 || c == 0xF6 || c == 0xFC;
}

constexpr bool IsSqlNameChar(char16_t c) {
  return IsSqlNameStart(c) || c == 0xDF || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_';
}

constexpr bool IsSqlDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace tdb
