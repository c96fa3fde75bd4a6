#pragma once
// The session's last engine error and the ways an engine error is recorded into it.
//
// The handle interface catches every failure, records the engine error here and returns
// a negative code; the dataset layer reads the record right after the failing call.
// Recording formats the code's template with its arguments ("Invalid error message: "
// and the template when that fails), replaces the previous record, and writes the error
// to the engine's log. Code 9999 is an internal, non-critical condition and is not
// recorded; code 19 ("Record not found") is recorded but not logged.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/storage/errors/exceptions.h"

namespace tdb {

// Log sink for recorded engine errors: severity 2, the text "Error <code>" and the
// message. The page manager's log plugs in here; without a hook nothing is logged.
using TEngineErrorLogHook =
    std::function<void(int severity, const std::string& text, const std::string& message)>;
void SetEngineErrorLogHook(TEngineErrorLogHook hook);

constexpr std::int16_t kEngineCodeRecordNotFound = 19;
constexpr std::int16_t kEngineCodeNotRecorded = 9999;
constexpr int kEngineErrorLogSeverity = 2;

class TTdbLastError {
 public:
  // Each returns the negated code.
  std::int16_t Record(std::int16_t code, const FormatArgs& args);
  std::int16_t Record(std::int16_t code, const std::string& text);
  // A caught engine exception; compiler errors also keep their line and position.
  std::int16_t Record(const ETdbEngine& e);
  // An error in an expression given as text: the expression's line (tabs become blanks)
  // and the position of the error in it.
  std::int16_t RecordExpression(std::int16_t code, const FormatArgs& args,
                                const std::string& line, int position);

  void Clear();

  std::int16_t Code() const { return FCode; }
  const std::string& Message() const { return FMessage; }
  // Line and position of the last compiler or expression error (empty and 0 otherwise).
  const std::string& ErrorLine() const { return FErrorLine; }
  int ErrorLineNo() const { return FErrorLineNo; }
  int ErrorPos() const { return FErrorPos; }

 private:
  std::int16_t Store(std::int16_t code, std::string message);

  std::int16_t FCode = 0;
  std::string FMessage;
  std::string FErrorLine;
  int FErrorLineNo = 0;
  int FErrorPos = 0;
};

}  // namespace tdb
