/*
 * Case folding and code-page checks for SQL text: SqlUpperChar is the single folding rule, and
 * SqlUpperCase and SameTextIgnoringCase apply it character by character.
 */
#include "engine/access/sql/sql_text.h"

namespace tdb {

char16_t SqlUpperChar(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
  // Latin-1 lower-case letters move down by 32 just as ASCII ones do, so 0xE9 becomes 0xC9; 0xF7
  // and 0xFF stay unchanged.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
  return c;
}

std::u16string SqlUpperCase(const std::u16string& s) {
  std::u16string out(s);
  for (auto& c : out) c = SqlUpperChar(c);
  return out;
}

bool SameTextIgnoringCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (SqlUpperChar(a[i]) != SqlUpperChar(b[i])) return false;
  return true;
}

bool IsAnsiRepresentable(const std::u16string& s) {
  // Windows-1252 holds Latin-1 except 0x80-0x9F, where it has these characters instead
  // (five slots of that range are unassigned).
  static constexpr char16_t kHigh[] = {0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x017D, 0x2018,
                                       0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC,
                                       0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178};
  for (char16_t c : s) {
    // Other characters pass only if kHigh lists them, and every entry lies above 0xFF, so U+0080
    // to U+009F themselves fail; an empty string returns true.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) continue;
    bool found = false;
    for (char16_t h : kHigh)
      if (h == c) found = true;
    if (!found) return false;
  }
  return true;
}

}  // namespace tdb
