#pragma once
// Field and column names: ";"-separated lists and the case-insensitive comparison.
#include <string>
#include <vector>

namespace tdb {

// Names of a ";"-separated list, each trimmed; empty entries are dropped.
std::vector<std::string> SplitNames(const std::string& list);
// Names compare without regard to ASCII letter case.
bool SameFieldName(const std::string& a, const std::string& b);

}  // namespace tdb
