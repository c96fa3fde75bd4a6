/*
 * Splits, walks and joins container paths that use kDelimiter between components, and turns names
 * into their stored form so that lookups compare like with like. DirectoryComponents and
 * MatchesPattern pass names through StoredName before they compare them, so a name with a NUL or
 * one longer than kMaxNameLength matches its cut stored form.
 */
#include "engine/storage/container/container_path.h"

#include "engine/storage/container/container_format.h"

namespace tdb {

TdwSplitPath SplitContainerPath(const std::string& path) {
  auto pos = path.rfind(kDelimiter);
  // With no delimiter the whole path is a name in the root. "x" gives {"", "x"}, "a\b\x" gives
  // {"a\b", "x"}, and "\x" gives {"", "x"} because the part before position 0 is empty.
  if (pos == std::string::npos) return {"", path};
  return {path.substr(0, pos), path.substr(pos + 1)};
}

bool DirectoryComponents(const std::string& dirPath, std::vector<std::string>& out) {
  out.clear();
  std::size_t start = 0;
  if (!dirPath.empty() && dirPath[0] == kDelimiter) start = 1;
  // The empty path and a lone leading delimiter both give no components, which means the root.
  if (start >= dirPath.size()) return true;
  while (true) {
    auto pos = dirPath.find(kDelimiter, start);
    std::string part = dirPath.substr(start, pos == std::string::npos ? std::string::npos
                                                                      : pos - start);
    // A doubled or trailing delimiter yields an empty part, as in "a\\b" or "a\". Such paths are
    // rejected, and out keeps the components read before the bad one.
    if (part.empty() || part == "." || part == "..") return false;
    out.push_back(StoredName(part));
    if (pos == std::string::npos) return true;
    start = pos + 1;
  }
}

std::string StoredName(const std::string& name) {
  // find returns npos when there is no NUL, and substr(0, npos) keeps the whole name.
  std::string s = name.substr(0, name.find('\0'));
  if (s.size() > kMaxNameLength) s.resize(kMaxNameLength);
  return s;
}

static char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

bool MatchesPattern(const std::string& pattern, const std::string& name) {
  if (name.empty()) return false;
  // Only the first character is checked, so "*.txt" also matches every non-empty name.
  if (!pattern.empty() && pattern[0] == '*') return true;
  return SameName(StoredName(pattern), name);
}

std::string JoinContainerPath(const std::string& dir, const std::string& name) {
  // An empty dir is the root, so the result starts with the delimiter. This undoes
  // SplitContainerPath: {"", "x"} joins back to "\x".
  if (dir.empty()) return std::string(1, kDelimiter) + name;
  if (dir.back() == kDelimiter) return dir + name;
  return dir + kDelimiter + name;
}

}  // namespace tdb
