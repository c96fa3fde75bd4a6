#pragma once
// Paths inside the container: components separated by the backslash, names compared
// without regard to ASCII case, stored names cut to 79 characters.
#include <string>
#include <vector>

namespace tdb {

struct TdwSplitPath {
  std::string Dir;   // directory part without the trailing delimiter ("" = root)
  std::string Name;  // last component
};

// Splits at the last delimiter.
TdwSplitPath SplitContainerPath(const std::string& path);
// The components of a directory path; false when it is not canonical (empty inner
// components, "." or ".."). A leading delimiter and the empty path mean the root.
bool DirectoryComponents(const std::string& dirPath, std::vector<std::string>& out);
// The name as stored: cut at the first NUL and to 79 characters.
std::string StoredName(const std::string& name);
bool SameName(const std::string& a, const std::string& b);
// A pattern that begins with "*" matches every non-empty name; any other pattern
// matches one name without regard to case.
bool MatchesPattern(const std::string& pattern, const std::string& name);
// Joins a directory path and a name with the delimiter.
std::string JoinContainerPath(const std::string& dir, const std::string& name);

}  // namespace tdb
