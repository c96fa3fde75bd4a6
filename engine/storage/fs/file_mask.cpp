/*
 * Matches file names against '*' and '?' patterns with a linear backtracking scan, then applies
 * the rule that a trailing ".*" also accepts a name without a dot.
 */
#include "engine/storage/fs/file_mask.h"

namespace tdb {

namespace {

// Iterative glob match with backtracking to the last '*'.
bool Glob(const std::string& name, const std::string& pattern) {
  std::size_t n = 0, p = 0;
  std::size_t starP = std::string::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      // Remember where the star sits and where in the name its match began, so a later mismatch
      // can retry with the star absorbing one more character.
      starP = p++;
      starN = n;
    } else if (starP != std::string::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

bool HasWildcards(const std::string& pattern) {
  return pattern.find_first_of("*?") != std::string::npos;
}

bool MatchesFileMask(const std::string& name, const std::string& pattern) {
  if (name.empty()) return false;
  if (Glob(name, pattern)) return true;
  // "x.*" also matches "x": the name taken with an empty extension.
  const bool endsWithDotStar = pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0;
  // E.g. "abc" with "abc.*": Glob fails, then "abc." matches, the star taking nothing.
  return endsWithDotStar && name.find('.') == std::string::npos && Glob(name + ".", pattern);
}

}  // namespace tdb
