#pragma once
// Reads the tokens of the SQL dialect from a UTF-16 text and reports errors at a
// token's row and column.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/access/sql/sql_token_type.h"
#include "engine/storage/errors/format.h"

namespace tdb {

struct TSqlToken {
  TSqlTokenType Type = TSqlTokenType::sqltEndOfStatement;
  std::u16string Text;
  std::size_t Start = 1;  // 1-based character index of the token's first character
};

// Everything needed to read again from a token: used to retry a tentative parse.
struct TSqlScanState {
  std::size_t Pos = 0;
  TSqlToken Token;
  int PositionalCount = 0;
};

class TSqlTokenizer {
 public:
  explicit TSqlTokenizer(std::u16string text) : FText(std::move(text)) {}

  // Number literals may use LocalDecimalSeparator in place of ".".
  bool AllowLocalFormats = false;
  char16_t LocalDecimalSeparator = u',';
  // Positional parameters ("?") instead of named ones (":name").
  bool IsOdbcCompatible = false;

  const std::u16string& Text() const { return FText; }
  const TSqlToken& Token() const { return FToken; }
  TSqlTokenType TokenType() const { return FToken.Type; }
  bool Is(TSqlTokenType t) const { return FToken.Type == t; }

  // Back to the start of the text (position 1, no positional parameters read yet).
  void Rewind();
  void NextToken();
  std::size_t TokensRead() const { return FTokensRead; }

  TSqlScanState Save() const { return {FPos, FToken, FPositionalCount}; }
  void Restore(const TSqlScanState& s);

  // Row and column (both from 1) of a 1-based character index, and the text of its row
  // up to the next carriage return or line feed.
  void RowAndColumn(std::size_t start, int* row, int* col, std::u16string* line) const;

  // ESqlParser with `code` and `args` at `start`.
  [[noreturn]] void RaiseAt(std::int16_t code, const FormatArgs& args, std::size_t start,
                            const std::u16string& tokenText) const;
  // ETdbSqlUnexpectedToken: `expected` at the current token.
  [[noreturn]] void RaiseUnexpected(const std::string& expected) const;

 private:
  char16_t At(std::size_t i) const { return i < FText.size() ? FText[i] : u'\0'; }
  bool AtEnd(std::size_t i) const { return i >= FText.size(); }
  [[noreturn]] void RaiseCharacter(std::size_t index) const;
  bool StartsLineComment(std::size_t i) const;
  void SkipBlanksAndComments();
  void ReadQuoted(char16_t close, TSqlTokenType type, bool doubledEscapes);
  void ReadNumber();

  std::u16string FText;
  std::size_t FPos = 0;  // 0-based index of the next character
  TSqlToken FToken;
  int FPositionalCount = 0;
  std::size_t FTokensRead = 0;
};

}  // namespace tdb
