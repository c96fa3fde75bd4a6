/*
 * Each helper formats its text with FormatMessage and throws. ThrowInOut raises EInOutError and
 * the others raise EdwCompoundFileError. ThrowNotDurable reads the last OS error, so it must be
 * called right after the failed sync.
 */
#include "engine/storage/container/container_errors.h"

#include "engine/storage/errors/exceptions.h"
#include "engine/storage/platform/os_file.h"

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

void ThrowNotDurable(const std::string& fileName) {
  throw EdwCompoundFileError(
      FormatMessage("Fatal compound file error: Cannot make %s durable: %s",
                    {Arg(fileName), Arg(platform::SystemErrorMessage(platform::GetLastOSError()))}));
}

}  // namespace tdb
