#pragma once
// Checks of a command's arguments. Failures are CommandErrors of kind Usage.
#include <cstdint>
#include <string>

namespace toto::tools {

// No argument may be longer than this: the longest path the system opens.
constexpr std::size_t kMaxArgumentLength = 4096;

// Refuses an argument longer than kMaxArgumentLength, naming its position (1-based).
void CheckArgumentLengths(int argc, char** argv);

// A whole decimal number from `min` to `max`, nothing else (no sign for min >= 0, no
// blanks, no trailing characters). `what` names the option in the message.
std::int64_t ParseWholeNumber(const std::string& text, const std::string& what, std::int64_t min,
                              std::int64_t max);

}  // namespace toto::tools
