/*
 * Splits ";"-separated field lists into trimmed names and compares names case-insensitively, for
 * DetailColumns and master/detail matching.
 */
#include "engine/access/dataset/name_list.h"

namespace tdb {

std::vector<std::string> SplitNames(const std::string& list) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // The loop uses <= so the entry after the last ";" is read. For "A; ;B", the names are "A" and
  // "B", and an empty list gives no names.
  while (start <= list.size()) {
    std::size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    std::string name = list.substr(start, end - start);
    std::size_t b = name.find_first_not_of(" \t");
    if (b != std::string::npos) {
      std::size_t e = name.find_last_not_of(" \t");
      out.push_back(name.substr(b, e - b + 1));
    }
    start = end + 1;
  }
  return out;
}

bool SameFieldName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    // Only ASCII A–Z are folded, so other bytes, such as Windows-1252 umlauts, must match exactly.
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace tdb
