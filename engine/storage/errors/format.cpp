/*
 * Expands a message template left to right, copying plain characters and replacing each directive
 * with the next argument in order; any mismatch between template and arguments raises EFormatError
 * instead of returning partial text.
 */
#include "engine/storage/errors/format.h"

namespace tdb {

std::string FormatMessage(const std::string& tmpl, const FormatArgs& args) {
  std::string out;
  // The 32 extra bytes are headroom for substituted arguments; longer results simply grow.
  out.reserve(tmpl.size() + 32);
  size_t next = 0;
  for (size_t i = 0; i < tmpl.size(); ++i) {
    char c = tmpl[i];
    if (c != '%') {
      out += c;
      continue;
    }
    if (i + 1 >= tmpl.size()) throw EFormatError("format ends with '%'");
    char d = tmpl[++i];
    if (d == '%') {
      out += '%';
      continue;
    }
    if (next >= args.size()) throw EFormatError("too few arguments for format");
    const FormatArg& a = args[next++];
    if (d == 's') {
      if (auto s = std::get_if<std::string>(&a)) out += *s;
      else throw EFormatError("%s needs a text argument");
    } else if (d == 'd') {
      if (auto n = std::get_if<std::int64_t>(&a)) out += std::to_string(*n);
      else throw EFormatError("%d needs an integer argument");
    } else {
      throw EFormatError(std::string("unknown format directive %") + d);
    }
  }
  return out;
}

}  // namespace tdb
