#pragma once
// The engine's message table: a printf-like template per engine error code.

namespace tdb {

constexpr int kEngineMessageSlots = 191;

// The template of an engine error code, or nullptr when the code has no message.
const char* EngineMessageTemplate(int code);

}  // namespace tdb
