/*
 * Converts memo text between the form callers see and the stored form, in which each line break is
 * a single 13. MemoTextToStored runs before a write. On reading, MemoTextLength finds where a
 * block's text ends, AppendStoredToText converts those bytes, and MemoReadLength gives the length
 * they convert to when there is no limit.
 */
#include "engine/storage/blob/memo_text.h"

namespace tdb {

std::string MemoTextToStored(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r') {
      out.push_back('\r');
      // A 13 followed by 10 becomes a single 13: "a\r\nb" is stored as "a\rb".
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out.push_back('\r');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

bool AppendStoredToText(const std::uint8_t* stored, std::size_t count, bool singleLine,
                        std::ptrdiff_t maxLength, std::string& text) {
  auto full = [&] {
    return maxLength >= 0 && static_cast<std::ptrdiff_t>(text.size()) >= maxLength;
  };
  for (std::size_t i = 0; i < count; ++i) {
    if (full()) return false;
    char c = static_cast<char>(stored[i]);
    if (c == '\r') {
      if (singleLine) {
        text.push_back(' ');
      } else {
        text.push_back('\r');
        // The limit is checked between the 13 and the 10 as well, so with maxLength 2, stored
        // "a\r" reads back as "a\r" with no 10.
        if (full()) return false;
        text.push_back('\n');
      }
    } else if (c == '\n') {
      text.push_back(' ');
    } else {
      text.push_back(c);
    }
  }
  // This is true only while more characters still fit; ReadMemo takes it as leave to read the next
  // block.
  return !full();
}

std::size_t MemoReadLength(const std::uint8_t* stored, std::size_t count) {
  std::size_t n = count;
  for (std::size_t i = 0; i < count; ++i)
    if (stored[i] == '\r') ++n;
  return n;
}

std::size_t MemoTextLength(const std::uint8_t* stored, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (stored[i] == 0 || stored[i] == static_cast<std::uint8_t>(kMemoEndMark)) return i;
  return count;
}

}  // namespace tdb
