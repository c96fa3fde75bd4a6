/*
 * Checks command-line text before a command uses it: a length cap on every argument and a strict,
 * range-checked decimal parse. Both report failure as a Usage CommandError, which RunCommand turns
 * into the usage exit code.
 */
#include "tools/common/arguments.h"

#include <charconv>
#include <cstring>

#include "tools/common/command_main.h"

namespace toto::tools {

void CheckArgumentLengths(int argc, char** argv) {
  // Starts at 1, so argv[0], the program name, is never checked and the reported index is the
  // 1-based argument position.
  for (int i = 1; i < argc; ++i)
    if (std::strlen(argv[i]) > kMaxArgumentLength)
      throw CommandError(Failure::Usage, "argument " + std::to_string(i) + " is longer than " +
                                             std::to_string(kMaxArgumentLength) + " bytes");
}

std::int64_t ParseWholeNumber(const std::string& text, const std::string& what, std::int64_t min,
                              std::int64_t max) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // stop != end rejects trailing text such as "12x", and an out-of-range value fails through errc
  // or the min/max test.
  if (text.empty() || error != std::errc() || stop != end || value < min || value > max) {
    // Long input is cut to 40 characters plus "..." so the message stays readable.
    std::string shown = text.size() > 40 ? text.substr(0, 40) + "..." : text;
    throw CommandError(Failure::Usage, what + " must be a whole number from " + std::to_string(min) +
                                           " to " + std::to_string(max) + ", is \"" + shown + "\"");
  }
  return value;
}

}  // namespace toto::tools
