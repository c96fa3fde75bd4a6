#pragma once
// Word filters: a text of words that a record's text must contain. A word is a run of
// letters and digits; a filter word matches a text word that begins with it, without
// regard to case (ASCII and Latin-1 letters).
#include <string>
#include <vector>

namespace tdb {

// The words of a text, upper case, in order (a filter's or a record's).
std::vector<std::u16string> FilterWords(const std::u16string& text);
// Whether every filter word (upper case) begins some word of the text.
bool TextHasAllWords(const std::vector<std::u16string>& filterWords, const std::u16string& text);

}  // namespace tdb
