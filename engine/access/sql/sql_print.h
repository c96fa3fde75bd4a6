#pragma once
// Writing names and literals back as dialect text.
#include <string>
#include <vector>

namespace tdb {

// A name as the dialect reads it back: bare when it is a plain identifier that is no
// keyword, function or typed-literal word; otherwise in double quotes (doubled inside).
std::u16string QuoteSqlName(const std::u16string& name);
// A string literal in single quotes (doubled inside).
std::u16string QuoteSqlString(const std::u16string& text);
// Names separated by ", ".
std::u16string JoinSqlNames(const std::vector<std::u16string>& names);

}  // namespace tdb
