#pragma once
// Exceptions of the data-access layer: compiler and SQL parser errors (engine errors
// with a position), SQL command errors, and the dataset layer's database errors that
// carry the handle interface's API code and the engine's code.
#include <cstdint>
#include <string>

#include "engine/storage/errors/exceptions.h"

namespace tdb {

// An engine error found while compiling text (an expression, a condition, a
// statement), with the place where it was found. Line and character numbers start at 1.
class ETdbCompilerError : public ETdbEngine {
 public:
  ETdbCompilerError(std::int16_t code, const FormatArgs& args, std::string unitName,
                    std::string errorLine, int lineNo, int charNo)
      : ETdbEngine(code, FormatEngineMessage(code, args), true),
        ErrorUnitName(std::move(unitName)),
        ErrorLine(std::move(errorLine)),
        ErrorLineNo(lineNo),
        ErrorCharNo(charNo) {}

  std::string ErrorUnitName;
  std::string ErrorLine;  // the text of the row where the error was found
  int ErrorLineNo;
  int ErrorCharNo;
};

// An error of the SQL parser: unit "SQL command", the offending token's text.
class ESqlParser : public ETdbCompilerError {
 public:
  static constexpr const char* kUnitName = "SQL command";
  ESqlParser(std::int16_t code, const FormatArgs& args, std::string tokenText,
             std::string errorLine, int lineNo, int charNo)
      : ETdbCompilerError(code, args, kUnitName, std::move(errorLine), lineNo, charNo),
        TokenText(std::move(tokenText)) {}

  std::string TokenText;
};

// The parser found another token than the grammar requires (engine error 56).
class ETdbSqlUnexpectedToken : public ESqlParser {
 public:
  static constexpr std::int16_t kCode = 56;
  ETdbSqlUnexpectedToken(std::string tokenExpected, std::string tokenFound,
                         std::string errorLine, int lineNo, int charNo)
      : ESqlParser(kCode, {Arg(tokenExpected), Arg(tokenFound)}, tokenFound,
                   std::move(errorLine), lineNo, charNo),
        TokenFound(tokenFound),
        TokenExpected(tokenExpected) {}

  std::string TokenFound;
  std::string TokenExpected;
};

// Errors found while preparing SQL commands.
class ESqlCommand : public ETdbEngine {
 public:
  using ETdbEngine::ETdbEngine;
};

// General parse errors outside the engine's code table.
class EParserError : public Exception {
 public:
  using Exception::Exception;
};

// The dataset framework's error class.
class EDatabaseError : public Exception {
 public:
  using Exception::Exception;
};

// A failed handle-interface call seen by the dataset layer: TdbError is the API code,
// Reason the engine's error code (0 when the engine recorded none).
class EOrvaneError : public EDatabaseError {
 public:
  EOrvaneError(std::string message, std::int16_t tdbError, std::int16_t reason)
      : EDatabaseError(std::move(message)), TdbError(tdbError), Reason(reason) {}
  std::int16_t TdbError;
  std::int16_t Reason;
};

// An expression given as text that the engine refused.
class EOrvaneExpressionError : public EOrvaneError {
 public:
  EOrvaneExpressionError(std::string message, std::int16_t tdbError, std::int16_t reason,
                         std::string expression, std::string errorLine,
                         std::string errorReason)
      : EOrvaneError(std::move(message), tdbError, reason),
        Expression(std::move(expression)),
        ErrorLine(std::move(errorLine)),
        ErrorReason(std::move(errorReason)) {}
  std::string Expression;
  std::string ErrorLine;    // the expression up to the error position
  std::string ErrorReason;  // the engine's message
};

// An SQL syntax error seen by the dataset layer, with its row and column.
class EQuilletError : public EDatabaseError {
 public:
  EQuilletError(std::string message, int errorRow, int errorCol)
      : EDatabaseError(std::move(message)), ErrorRow(errorRow), ErrorCol(errorCol) {}
  int ErrorRow;
  int ErrorCol;
};

// A statement without a result set was opened as a dataset; the message is its text.
class ENoResultSet : public EDatabaseError {
 public:
  using EDatabaseError::EDatabaseError;
};

}  // namespace tdb
