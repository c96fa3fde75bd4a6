/*
 * Splits text into upper-case runs of word characters and checks a record's text against filter
 * words. Both the filter and the record text go through SqlUpperCase before splitting, so
 * FilterWords gives both sides in the same case and TextHasAllWords compares them word by word.
 */
#include "engine/access/cursor/word_filter.h"

#include <algorithm>

#include "engine/access/sql/sql_text.h"

namespace tdb {
namespace {

bool IsWordChar(char16_t c) {
  if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) return true;
  // Latin-1 letters (without the multiplication and division signs) and beyond.
  return (c >= 0xC0 && c != 0xD7 && c != 0xF7) || c == 0xAA || c == 0xB5 || c == 0xBA;
}

}  // namespace

std::vector<std::u16string> FilterWords(const std::u16string& text) {
  std::vector<std::u16string> words;
  const std::u16string upper = SqlUpperCase(text);
  for (std::size_t i = 0; i < upper.size();) {
    if (!IsWordChar(upper[i])) {
      ++i;
      continue;
    }
    // The run starts at i and ends at the first non-word character or the end of the text; i then
    // jumps past it.
    std::size_t end = i;
    while (end < upper.size() && IsWordChar(upper[end])) ++end;
    words.push_back(upper.substr(i, end - i));
    i = end;
  }
  return words;
}

bool TextHasAllWords(const std::vector<std::u16string>& filterWords, const std::u16string& text) {
  const std::vector<std::u16string> words = FilterWords(text);
  // An empty filter list gives true. A filter word matches by prefix: "CAT" matches "CATALOG" but
  // not "CA".
  return std::all_of(filterWords.begin(), filterWords.end(), [&](const std::u16string& wanted) {
    return std::any_of(words.begin(), words.end(),
                       [&](const std::u16string& w) { return w.compare(0, wanted.size(), wanted) == 0; });
  });
}

}  // namespace tdb
