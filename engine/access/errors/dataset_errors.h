#pragma once
// How the dataset layer turns a failed handle-interface call into an exception: the
// message joins a context text, the API code's message and the session's last engine
// error.
#include <cstdint>
#include <string>

#include "engine/access/errors/last_error.h"
#include "engine/storage/errors/format.h"

namespace tdb {

// The message and class for (context, API code) with the session's last error:
// EDatabaseError "context: API message" for invalid handles, engine crash, server
// communication and unspecified errors; otherwise EOrvaneError "context: API message.
// engine message" when an engine error was recorded ("context: engine message" for
// -100), else "context: API message".
[[noreturn]] void RaiseDatasetError(const TTdbLastError& lastError, const std::string& context,
                                    std::int16_t apiCode);
// The same with the context made from a template and its arguments.
[[noreturn]] void RaiseDatasetErrorFmt(const TTdbLastError& lastError,
                                       const std::string& contextTemplate,
                                       const FormatArgs& args, std::int16_t apiCode);

// An SQL syntax error (the statement's text was refused with -59): EQuilletError with
// the position message, the statement's row up to the error column and the engine
// message.
[[noreturn]] void RaiseSqlSyntaxError(const TTdbLastError& lastError, const std::string& sqlText,
                                      int errorRow, int errorCol);

// An expression refused by the engine: EOrvaneExpressionError with the API message, the
// expression, "Hinter", the expression up to the error position and the engine message.
// The error position is the last error's (1-based character of the expression).
[[noreturn]] void RaiseExpressionError(const TTdbLastError& lastError, std::int16_t apiCode,
                                       const std::string& expression);

// A statement without a result set opened as a dataset.
[[noreturn]] void RaiseNoResultSet(const std::string& sqlText);

// The part of a UTF-8 text from the start of row `row` (rows split at line feeds) up to,
// not including, character `col` (1-based, counted in UTF-16 units), ending early at a
// carriage return or line feed.
std::string TextOfRowBeforeColumn(const std::string& text, int row, int col);
// The part of a UTF-8 text before character `pos` (1-based, UTF-16 units).
std::string TextBeforeCharacter(const std::string& text, int pos);

}  // namespace tdb
