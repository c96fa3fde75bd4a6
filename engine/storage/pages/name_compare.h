#pragma once
// File names are compared without regard to case, as the file systems of the engine's
// origin do: ASCII letters and the Latin-1 letters of UTF-8 names fold to lower case.
#include <string>

namespace tdb {

std::string FoldFileNameCase(const std::string& utf8Name);
inline bool SameFileName(const std::string& a, const std::string& b) {
  return FoldFileNameCase(a) == FoldFileNameCase(b);
}

}  // namespace tdb
