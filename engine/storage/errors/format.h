#pragma once
// Message formatting for the engine's templates: "%s" takes a text, "%d" an integer,
// "%%" is a percent sign. A template that does not fit its arguments (too few, a
// wrong kind, an unknown directive) raises EFormatError, so that callers can fall
// back to a fixed text instead of printing garbage.
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace tdb {

using FormatArg = std::variant<std::int64_t, std::string>;
using FormatArgs = std::vector<FormatArg>;

class EFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string FormatMessage(const std::string& tmpl, const FormatArgs& args);

// Convenience: builds the argument list from ints and strings.
template <typename T>
  requires std::is_integral_v<T>
inline FormatArg Arg(T v) { return FormatArg(static_cast<std::int64_t>(v)); }
inline FormatArg Arg(const std::string& v) { return FormatArg(v); }
inline FormatArg Arg(const char* v) { return FormatArg(std::string(v)); }

}  // namespace tdb
