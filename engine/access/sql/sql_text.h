#pragma once
// Text helpers of the SQL parser: statement text is UTF-16; messages are UTF-8.
#include <string>

#include "engine/storage/types/win1252.h"  // WideToUtf8, Utf8ToWide

namespace tdb {

// Upper case of the letters the dialect's names and keywords use (ASCII and Latin-1).
char16_t SqlUpperChar(char16_t c);
std::u16string SqlUpperCase(const std::u16string& s);
bool SameTextIgnoringCase(const std::u16string& a, const std::u16string& b);

// Whether every character exists in the 8-bit code page (Windows-1252).
bool IsAnsiRepresentable(const std::u16string& s);

}  // namespace tdb
