#pragma once
// Small text helpers of the type objects.
#include <string>

namespace tdb {

std::string TrimBlanks(const std::string& s);
// ASCII letters compared without case.
bool EqualsIgnoreCase(const std::string& a, const std::string& b);
// 8-bit engine text as UTF-8, for message arguments.
std::string AnsiToUtf8Text(const std::string& s);

}  // namespace tdb
