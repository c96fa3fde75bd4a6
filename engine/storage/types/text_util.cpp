/*
 * Trims spaces and tabs from both ends of a string, compares strings with ASCII letters folded to
 * upper case, and converts 8-bit engine text to UTF-8.
 */
#include "engine/storage/types/text_util.h"

#include "engine/storage/types/win1252.h"

namespace tdb {

std::string TrimBlanks(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

// Bytes other than ASCII letters must match exactly.
bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

std::string AnsiToUtf8Text(const std::string& s) { return AnsiToUtf8(s); }

}  // namespace tdb
