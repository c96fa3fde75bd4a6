#include "engine/storage/container/container_errors.h"

#include "engine/storage/errors/exceptions.h"

namespace tdb {

void ThrowInOut(const char* tmpl, const std::string& arg) {
  throw EInOutError(FormatMessage(tmpl, {Arg(arg)}));
}

void ThrowCompound(const std::string& message, std::int16_t code) {
  throw EdwCompoundFileError(message, code);
}

void ThrowCorrupt(const std::string& fileName, const std::string& what) {
  throw EdwCompoundFileError(FormatMessage(container_msg::kCorrupt, {Arg(fileName), Arg(what)}));
}

}  // namespace tdb
