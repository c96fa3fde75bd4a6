/*
 * Builds ETdbEngine messages from the code's template and arguments; a missing template or an
 * EFormatError gives "Invalid error message: " text instead of a throw.
 */
#include "engine/storage/errors/exceptions.h"

#include "engine/storage/errors/engine_messages.h"

namespace tdb {

std::string ETdbEngine::FormatEngineMessage(int code, const FormatArgs& args) {
  const char* tmpl = EngineMessageTemplate(code);
  if (tmpl == nullptr) return "Invalid error message: ";
  try {
    return FormatMessage(tmpl, args);
  } catch (const EFormatError&) {
    return std::string("Invalid error message: ") + tmpl;
  }
}

ETdbEngine::ETdbEngine(std::int16_t code, const FormatArgs& args)
    : Exception(FormatEngineMessage(code, args)), FErrorCode(code) {}

}  // namespace tdb
