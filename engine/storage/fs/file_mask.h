#pragma once
// Name patterns of directory searches: '*' matches any run of characters, '?' exactly
// one. As in the platform's searches, "*.*" matches every name and a pattern ending in
// ".*" also matches names without an extension ("abc.*" matches "abc"). Matching is
// case-sensitive, like the names of the operating system's files.
#include <string>

namespace tdb {

bool HasWildcards(const std::string& pattern);
bool MatchesFileMask(const std::string& name, const std::string& pattern);

}  // namespace tdb
