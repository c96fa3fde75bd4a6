/*
 * Builds the dataset layer's exceptions from an API code, a context text and the session's last
 * engine error. It also cuts a refused SQL statement or expression at its error position, counting
 * characters in UTF-16 units over UTF-8 text.
 */
#include "engine/access/errors/dataset_errors.h"

#include "engine/access/errors/access_exceptions.h"
#include "engine/access/errors/api_messages.h"

namespace tdb {
namespace {

// These are the API codes for which RaiseDatasetError ignores the last engine error and throws a
// plain EDatabaseError; -100 is not among them.
bool IsHandleOrTransportFailure(std::int16_t apiCode) {
  switch (apiCode) {
    case kApiInvalidTableHandle:
    case kApiEngineCrash:
    case kApiInvalidStatementHandle:
    case kApiInvalidSessionHandle:
    case kApiServerTimeout:
    case kApiNotSupportedByServer:
    case kApiServerCommunication:
    case kApiUnspecifiedError:
      return true;
    default:
      return false;
  }
}

// Length in bytes of the UTF-8 sequence starting with `lead` (1 for stray bytes) and
// the number of UTF-16 units it stands for.
void Utf8Step(unsigned char lead, size_t* bytes, int* units) {
  // A lead byte 11110xxx starts a code point that UTF-16 writes as a surrogate pair, so it counts
  // as two units. Continuation bytes and 0xF8 to 0xFF fall through as one byte and one unit.
  if (lead < 0x80) *bytes = 1, *units = 1;
  else if ((lead & 0xE0) == 0xC0) *bytes = 2, *units = 1;
  else if ((lead & 0xF0) == 0xE0) *bytes = 3, *units = 1;
  else if ((lead & 0xF8) == 0xF0) *bytes = 4, *units = 2;
  else *bytes = 1, *units = 1;
}

}  // namespace

void RaiseDatasetError(const TTdbLastError& lastError, const std::string& context,
                       std::int16_t apiCode) {
  const std::string apiMessage = ApiCodeMessage(apiCode);
  if (IsHandleOrTransportFailure(apiCode))
    throw EDatabaseError(FormatMessage("%s: %s", {Arg(context), Arg(apiMessage)}));
  // Code 0 means nothing was recorded since the last Clear, so the exception at the end carries
  // Reason 0.
  if (lastError.Code() != 0) {
    // For the generic engine-error code the API message adds nothing, so only the engine message
    // follows the context.
    if (apiCode == kApiEngineError)
      throw EOrvaneError(FormatMessage("%s: %s", {Arg(context), Arg(lastError.Message())}),
                         apiCode, lastError.Code());
    throw EOrvaneError(
        FormatMessage("%s: %s. %s", {Arg(context), Arg(apiMessage), Arg(lastError.Message())}),
        apiCode, lastError.Code());
  }
  throw EOrvaneError(FormatMessage("%s: %s", {Arg(context), Arg(apiMessage)}), apiCode, 0);
}

void RaiseDatasetErrorFmt(const TTdbLastError& lastError, const std::string& contextTemplate,
                          const FormatArgs& args, std::int16_t apiCode) {
  std::string context;
  try {
    context = FormatMessage(contextTemplate, args);
  } catch (const EFormatError&) {
    context = contextTemplate;  // a context that does not fit its arguments stays as it is
  }
  RaiseDatasetError(lastError, context, apiCode);
}

std::string TextOfRowBeforeColumn(const std::string& text, int row, int col) {
  size_t pos = 0;
  // Rows are 1-based, and row 1 or less starts at offset 0. A row past the last line feed yields
  // an empty text.
  for (int r = 1; r < row; ++r) {
    const size_t lf = text.find('\n', pos);
    if (lf == std::string::npos) return std::string();
    pos = lf + 1;
  }
  const size_t start = pos;
  int units = 1;  // the column of the character at `pos`
  // Example: for the lines "SELECT a" and "FROM x" with row 2 and column 6, the walk starts after
  // the line feed and stops when units reaches 6, returning "FROM ".
  while (pos < text.size() && units < col) {
    const char c = text[pos];
    if (c == '\r' || c == '\n') break;
    size_t bytes;
    int width;
    Utf8Step(static_cast<unsigned char>(c), &bytes, &width);
    // A sequence cut off by the end of the text is clipped here, so substr never reads past it.
    if (pos + bytes > text.size()) bytes = text.size() - pos;
    pos += bytes;
    units += width;
  }
  return text.substr(start, pos - start);
}

std::string TextBeforeCharacter(const std::string& text, int pos) {
  size_t i = 0;
  // Example: "ab€c" with pos 4 walks a, b and the three-byte € and returns "ab€". A pos of 1 or
  // less returns an empty text.
  for (int units = 1; i < text.size() && units < pos;) {
    size_t bytes;
    int width;
    Utf8Step(static_cast<unsigned char>(text[i]), &bytes, &width);
    i += bytes;
    units += width;
  }
  // i can pass the end when the last sequence is truncated, so the length is clamped.
  return text.substr(0, i < text.size() ? i : text.size());
}

void RaiseSqlSyntaxError(const TTdbLastError& lastError, const std::string& sqlText,
                         int errorRow, int errorCol) {
  const std::string where = FormatMessage(ApiCodeMessage(kApiSqlSyntaxError),
                                          {Arg(errorRow), Arg(errorCol)});
  throw EQuilletError(
      FormatMessage("%s: \r\n%s\r\n%s.", {Arg(where),
                                          Arg(TextOfRowBeforeColumn(sqlText, errorRow, errorCol)),
                                          Arg(lastError.Message())}),
      errorRow, errorCol);
}

void RaiseExpressionError(const TTdbLastError& lastError, std::int16_t apiCode,
                          const std::string& expression) {
  // With no compiler or expression error recorded, ErrorPos is 0 and the cut is empty.
  const std::string upToError = TextBeforeCharacter(expression, lastError.ErrorPos());
  throw EOrvaneExpressionError(
      FormatMessage("%s\r\n%s\r\nHinter\r\n%s\r\n%s",
                    {Arg(ApiCodeMessage(apiCode)), Arg(expression), Arg(upToError),
                     Arg(lastError.Message())}),
      apiCode, lastError.Code(), expression, upToError, lastError.Message());
}

void RaiseNoResultSet(const std::string& sqlText) { throw ENoResultSet(sqlText); }

}  // namespace tdb
