/*
 * Records engine errors into a TTdbLastError and passes each logged one to a replaceable
 * process-wide hook. Every Record overload ends in Store, which applies the skip and log rules;
 * the exception overload and RecordExpression then add the line and position.
 */
#include "engine/access/errors/last_error.h"

#include <mutex>

#include "engine/access/errors/access_exceptions.h"

namespace tdb {
namespace {

std::mutex gHookMutex;
TEngineErrorLogHook gHook;

void LogEngineError(std::int16_t code, const std::string& message) {
  // The hook is copied under the lock and called outside it. A slow hook, or one that calls
  // SetEngineErrorLogHook, then cannot block others or deadlock on the non-recursive mutex.
  TEngineErrorLogHook hook;
  {
    std::lock_guard<std::mutex> lock(gHookMutex);
    hook = gHook;
  }
  if (hook) hook(kEngineErrorLogSeverity, FormatMessage("Error %d", {Arg(code)}), message);
}

}  // namespace

void SetEngineErrorLogHook(TEngineErrorLogHook hook) {
  std::lock_guard<std::mutex> lock(gHookMutex);
  gHook = std::move(hook);
}

std::int16_t TTdbLastError::Store(std::int16_t code, std::string message) {
  // E.g. code 19 returns -19, and 9999 returns -9999 even though nothing is stored.
  const auto result = static_cast<std::int16_t>(-code);
  if (code == kEngineCodeNotRecorded) return result;
  FCode = code;
  FMessage = std::move(message);
  // Resetting the position data keeps a previous compiler error's line from sticking to a plain
  // error.
  FErrorLine.clear();
  FErrorLineNo = 0;
  FErrorPos = 0;
  if (code != kEngineCodeRecordNotFound) LogEngineError(code, FMessage);
  return result;
}

std::int16_t TTdbLastError::Record(std::int16_t code, const FormatArgs& args) {
  return Store(code, ETdbEngine::FormatEngineMessage(code, args));
}

std::int16_t TTdbLastError::Record(std::int16_t code, const std::string& text) {
  return Record(code, FormatArgs{Arg(text)});
}

std::int16_t TTdbLastError::Record(const ETdbEngine& e) {
  const std::int16_t result = Store(e.ErrorCode(), e.Message());
  if (e.ErrorCode() == kEngineCodeNotRecorded) return result;
  if (auto c = dynamic_cast<const ETdbCompilerError*>(&e)) {
    FErrorLine = c->ErrorLine;
    FErrorLineNo = c->ErrorLineNo;
    FErrorPos = c->ErrorCharNo;
  }
  return result;
}

std::int16_t TTdbLastError::RecordExpression(std::int16_t code, const FormatArgs& args,
                                             const std::string& line, int position) {
  const std::int16_t result = Record(code, args);
  // The 9999 check must be repeated: Record left the old record untouched, and its line must stay
  // untouched too.
  if (code == kEngineCodeNotRecorded) return result;
  FErrorLine = line;
  for (char& c : FErrorLine)
    if (c == '\t') c = ' ';
  FErrorLineNo = 1;
  FErrorPos = position;
  return result;
}

void TTdbLastError::Clear() {
  FCode = 0;
  FMessage.clear();
  FErrorLine.clear();
  FErrorLineNo = 0;
  FErrorPos = 0;
}

}  // namespace tdb
