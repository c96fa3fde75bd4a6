#pragma once
// The stored form of memo text. Line breaks are kept as a single character 13: on
// writing, a pair 13 10 and a lone 10 both become 13; on reading, 13 gives the pair
// 13 10 (or a blank for single-line text) and a stored 10 gives a blank. The stored
// text ends at a zero byte or at the character 26, whichever comes first.
#include <cstddef>
#include <cstdint>
#include <string>

namespace tdb {

constexpr char kMemoEndMark = 26;

// Text as it is stored (without the terminating zero byte).
std::string MemoTextToStored(const std::string& text);

// Appends stored bytes (up to but without an end mark) to text as read back, with at
// most maxLength characters in all (maxLength < 0: no limit). Returns false once the
// limit is reached.
bool AppendStoredToText(const std::uint8_t* stored, std::size_t count, bool singleLine,
                        std::ptrdiff_t maxLength, std::string& text);

// The length of stored text as read back: each stored 13 counts twice.
std::size_t MemoReadLength(const std::uint8_t* stored, std::size_t count);

// The number of leading bytes that are text: up to the first 0 or 26, or count.
std::size_t MemoTextLength(const std::uint8_t* stored, std::size_t count);

}  // namespace tdb
