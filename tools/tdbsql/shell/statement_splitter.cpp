/*
 * Cuts a script into statements in one forward scan. Run looks at each position: blanks are
 * passed, a ";" closes the current piece, comments are skipped, and anything else starts or
 * continues a piece through Token. Token consumes a whole string, quoted name, name, number or
 * single character, so Run never sees a ";" inside one. Advance is the only way forward and keeps
 * the row and column of the scan, which Run copies at a piece's first token.
 */
#include "tools/tdbsql/shell/statement_splitter.h"

#include <cstddef>

namespace toto::tdbsql {
namespace {

// Bytes of multi-byte UTF-8 characters count as name characters: the tokenizer takes
// the umlauts and "ß" into names and refuses every other such character, so nothing
// it accepts is cut differently.
bool IsNameStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80;
}
bool IsNameChar(unsigned char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '_';
}
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// Continuation bytes of UTF-8 do not start a column of their own.
bool StartsCharacter(unsigned char c) { return (c & 0xC0) != 0x80; }

class Splitter {
 public:
  explicit Splitter(const std::string& s) : FText(s) {}

  std::vector<ScriptStatement> Run() {
    while (FPos < FText.size()) {
      const unsigned char c = Peek(0);
      if (IsBlank(c)) {
        Advance(1);
      } else if (c == ';') {
        Finish();
        Advance(1);
      } else if (Comment()) {
        // consumed
      } else {
        // The first token after a ";" fixes where the piece starts, so blanks and comments before
        // it are not part of the piece.
        if (!FHasToken) {
          FHasToken = true;
          FStart = FPos;
          FStartRow = FRow;
          FStartColumn = FColumn;
        }
        Token();
      }
    }
    Finish();
    return std::move(FStatements);
  }

 private:
  unsigned char Peek(std::size_t ahead) const {
    // Past the end Peek gives 0, which matches no character class or quote, so every lookahead
    // loop stops at the end of the text.
    return FPos + ahead < FText.size() ? static_cast<unsigned char>(FText[FPos + ahead]) : 0;
  }
  void Advance(std::size_t n) {
    // Rows count "\n" and columns count characters, not bytes, so a two-byte UTF-8 character moves
    // the column by one.
    for (; n > 0 && FPos < FText.size(); --n, ++FPos) {
      const unsigned char c = static_cast<unsigned char>(FText[FPos]);
      if (c == '\n') {
        ++FRow;
        FColumn = 1;
      } else if (StartsCharacter(c)) {
        ++FColumn;
      }
    }
  }
  void SkipUntil(const char* end) {
    const std::size_t found = FText.find(end, FPos);
    // Without the end mark the rest of the script is consumed, so an unclosed block comment runs
    // to the end.
    Advance(found == std::string::npos ? FText.size() - FPos : found - FPos + std::char_traits<char>::length(end));
  }
  bool Comment() {
    const unsigned char c = Peek(0), next = Peek(1);
    // Comments are checked only at a token boundary. Inside a name Token eats the hyphens, so
    // "a--b" stays one name.
    if ((c == '-' && next == '-') || (c == '/' && next == '/')) {
      SkipUntil("\n");
      return true;
    }
    if (c == '/' && next == '*') {
      Advance(2);
      SkipUntil("*/");
      return true;
    }
    return false;
  }
  // A quoted piece; a doubled closing quote stands for one when `doubled`.
  void Quoted(char close, bool doubled) {
    Advance(1);
    while (FPos < FText.size()) {
      if (FText[FPos] == close) {
        // With doubling, 'it''s' stays one string. Brackets have no doubling, so the first "]"
        // closes them, and an unclosed quote consumes the rest of the script.
        if (doubled && Peek(1) == static_cast<unsigned char>(close)) {
          Advance(2);
          continue;
        }
        Advance(1);
        return;
      }
      Advance(1);
    }
  }
  void Token() {
    const unsigned char c = Peek(0);
    if (c == '\'') return Quoted('\'', true);
    if (c == '"') return Quoted('"', true);
    if (c == '[') return Quoted(']', false);
    // A "$" starts a name only when a letter or a non-ASCII byte follows it.
    if (IsNameStart(c) || (c == '$' && IsNameStart(Peek(1)))) {
      Advance(1);
      while (IsNameChar(Peek(0))) Advance(1);
      return;
    }
    if (IsDigit(c)) {
      while (IsDigit(Peek(0)) || Peek(0) == '_' || Peek(0) == '.' || Peek(0) == ':') Advance(1);
      if (Peek(0) == 'E' || Peek(0) == 'e') {
        Advance(1);
        if (Peek(0) == '+' || Peek(0) == '-') Advance(1);
        while (IsDigit(Peek(0))) Advance(1);
      }
      return;
    }
    // Any other byte is a token of its own.
    Advance(1);
  }
  void Finish() {
    // The text runs up to the ";" or the end, so blanks and comments after the last token stay in
    // it. A piece without a token is dropped.
    if (FHasToken) FStatements.push_back({FText.substr(FStart, FPos - FStart), FStartRow, FStartColumn});
    FHasToken = false;
  }

  const std::string& FText;
  std::size_t FPos = 0;
  int FRow = 1, FColumn = 1;
  std::size_t FStart = 0;
  int FStartRow = 1, FStartColumn = 1;
  bool FHasToken = false;
  std::vector<ScriptStatement> FStatements;
};

}  // namespace

std::vector<ScriptStatement> SplitStatements(const std::string& script) { return Splitter(script).Run(); }

ScriptPosition ToScriptPosition(const ScriptStatement& statement, int row, int column) {
  // On the statement's first row the engine column is added to the start column: a start of row 3,
  // column 5 with engine row 1, column 4 gives row 3, column 8. Later rows keep the engine's
  // column, so engine row 2, column 4 gives row 4, column 4.
  if (row <= 1) return {statement.Row, statement.Column + column - 1};
  return {statement.Row + row - 1, column};
}

}  // namespace toto::tdbsql
