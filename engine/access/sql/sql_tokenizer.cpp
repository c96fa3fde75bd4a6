/*
 * Scans SQL text one token at a time. NextToken skips blanks and comments, records the token's
 * 1-based start, then picks a reader by the first character: symbols, quoted names and strings,
 * parameters, numbers, or names looked up as keywords. FPos always points at the first unread
 * character, and FToken holds only the latest token. Save and Restore snapshot position, token and
 * the count of '?' parameters, so a retried parse reads the same tokens with the same parameter
 * names. Each error turns a 1-based start into row and column and throws with that row's text.
 */
#include "engine/access/sql/sql_tokenizer.h"

#include "engine/access/errors/access_exceptions.h"
#include "engine/access/sql/sql_char_classes.h"
#include "engine/access/sql/sql_keywords.h"
#include "engine/access/sql/sql_text.h"

namespace tdb {

using T = TSqlTokenType;

// FTokensRead is not reset here, nor by Restore, so TokensRead keeps counting across rewinds and
// retries.
void TSqlTokenizer::Rewind() {
  FPos = 0;
  FPositionalCount = 0;
  FToken = TSqlToken{};
}

void TSqlTokenizer::Restore(const TSqlScanState& s) {
  FPos = s.Pos;
  FToken = s.Token;
  FPositionalCount = s.PositionalCount;
}

void TSqlTokenizer::RowAndColumn(std::size_t start, int* row, int* col,
                                 std::u16string* line) const {
  // Start is 1-based and 0 is treated as 1. For "SELECT\nx" with start 8, index is 7, the newline
  // at 6 gives row 2 and lineStart 7, and the column is 1.
  const std::size_t index = start > 0 ? start - 1 : 0;
  std::size_t lineStart = 0;
  int r = 1;
  for (std::size_t i = 0; i < index && i < FText.size(); ++i)
    if (FText[i] == u'\n') ++r, lineStart = i + 1;
  *row = r;
  *col = static_cast<int>(index - lineStart) + 1;
  if (line) {
    std::size_t end = lineStart;
    while (end < FText.size() && FText[end] != u'\r' && FText[end] != u'\n') ++end;
    *line = FText.substr(lineStart, end - lineStart);
  }
}

void TSqlTokenizer::RaiseAt(std::int16_t code, const FormatArgs& args, std::size_t start,
                            const std::u16string& tokenText) const {
  int row, col;
  std::u16string line;
  RowAndColumn(start, &row, &col, &line);
  throw ESqlParser(code, args, WideToUtf8(tokenText), WideToUtf8(line), row, col);
}

void TSqlTokenizer::RaiseUnexpected(const std::string& expected) const {
  int row, col;
  std::u16string line;
  RowAndColumn(FToken.Start, &row, &col, &line);
  throw ETdbSqlUnexpectedToken(expected, WideToUtf8(FToken.Text), WideToUtf8(line), row,
                               col);
}

void TSqlTokenizer::RaiseCharacter(std::size_t index) const {
  std::u16string ch(1, At(index));
  // A high surrogate followed by a low one is reported as the whole character rather than half of
  // it.
  if (ch[0] >= 0xD800 && ch[0] <= 0xDBFF && At(index + 1) >= 0xDC00 && At(index + 1) <= 0xDFFF)
    ch += At(index + 1);
  // Past the end the message shows an empty character; index + 1 turns the 0-based index into the
  // 1-based start RaiseAt expects.
  if (AtEnd(index)) ch.clear();
  RaiseAt(45, {Arg(WideToUtf8(ch))}, index + 1, ch);
}

// "--" ends a name or number even though "-" is a name character, so that a comment
// may follow directly.
bool TSqlTokenizer::StartsLineComment(std::size_t i) const {
  return At(i) == u'-' && At(i + 1) == u'-';
}

void TSqlTokenizer::SkipBlanksAndComments() {
  // Repeats because a comment may be followed by more blanks or another comment; "--" and "//"
  // stop before the newline, which the next round skips.
  for (;;) {
    while (!AtEnd(FPos) && (At(FPos) == u' ' || At(FPos) == u'\t' || At(FPos) == u'\n' ||
                            At(FPos) == u'\r'))
      ++FPos;
    const char16_t c = At(FPos), d = At(FPos + 1);
    if ((c == u'-' && d == u'-') || (c == u'/' && d == u'/')) {
      while (!AtEnd(FPos) && At(FPos) != u'\n') ++FPos;
    } else if (c == u'/' && d == u'*') {
      const std::size_t end = FText.find(u"*/", FPos + 2);
      // An unclosed block comment runs to the end of the text without an error.
      FPos = end == std::u16string::npos ? FText.size() : end + 2;
    } else {
      return;
    }
  }
}

void TSqlTokenizer::ReadQuoted(char16_t close, TSqlTokenType type, bool doubledEscapes) {
  std::u16string text;
  std::size_t i = FPos + 1;
  for (;;) {
    // A missing closing character is reported as an unexpected end of statement that expected that
    // character, at the start NextToken already recorded.
    if (AtEnd(i)) {
      FToken.Text = u"<end of statement>";
      FToken.Type = T::sqltEndOfStatement;
      FPos = FText.size();
      RaiseUnexpected(WideToUtf8(std::u16string(1, close)));
    }
    const char16_t c = FText[i];
    if (c == close) {
      // A doubled closing character stands for one and does not end the text, so 'it''s' gives
      // it's; brackets pass false, so the first ']' always closes.
      if (doubledEscapes && At(i + 1) == close) {
        text += close;
        i += 2;
        continue;
      }
      ++i;
      break;
    }
    text += c;
    ++i;
  }
  FPos = i;
  FToken.Type = type;
  FToken.Text = std::move(text);
}

void TSqlTokenizer::ReadNumber() {
  std::size_t i = FPos;
  bool lastWasLocalSeparator = false;
  while (!AtEnd(i)) {
    const char16_t c = FText[i];
    // '_', '.' and ':' are all taken into the number; their layout is not checked here.
    if (IsSqlDigit(c) || c == u'_' || c == u'.' || c == u':') {
      lastWasLocalSeparator = false;
    } else if (AllowLocalFormats && c == LocalDecimalSeparator) {
      lastWasLocalSeparator = true;
    } else {
      break;
    }
    ++i;
  }
  // With AllowLocalFormats and ',' as separator, "1, 2" reads "1," and stops at the blank, then
  // gives the comma back to become its own token.
  if (lastWasLocalSeparator) --i;  // a trailing separator belongs to what follows
  if (At(i) == u'E' || At(i) == u'e') {
    ++i;
    if (At(i) == u'+' || At(i) == u'-') ++i;
    while (IsSqlDigit(At(i))) ++i;
  }
  // A name character right after the number, as in "12ab", is an error on that character; "12--"
  // is not, so a comment may follow directly.
  if (!AtEnd(i) && IsSqlNameChar(FText[i]) && !StartsLineComment(i)) RaiseCharacter(i);
  FToken.Type = T::sqltNumber;
  FToken.Text = FText.substr(FPos, i - FPos);
  FPos = i;
}

void TSqlTokenizer::NextToken() {
  // Counts every call, including ones that end in an error or at the end of the text.
  ++FTokensRead;
  SkipBlanksAndComments();
  FToken.Start = FPos + 1;
  if (AtEnd(FPos)) {
    FToken.Type = T::sqltEndOfStatement;
    FToken.Text = u"<end of statement>";
    return;
  }
  const char16_t c = FText[FPos], d = At(FPos + 1);
  auto symbol = [&](TSqlTokenType type, std::size_t length) {
    FToken.Type = type;
    FToken.Text = FText.substr(FPos, length);
    FPos += length;
  };
  switch (c) {
    case u'!':
      return d == u'=' ? symbol(T::sqltNotEqual, 2) : symbol(T::sqltExclamationMark, 1);
    case u'"':
      return ReadQuoted(u'"', T::sqltReference, true);
    case u'[':
      return ReadQuoted(u']', T::sqltReference, false);
    case u'\'':
      return ReadQuoted(u'\'', T::sqltString, true);
    // $name: the text leaves out the '$', and a '$' with no name character after it is an error.
    case u'$': {
      std::size_t i = FPos + 1;
      while (!AtEnd(i) && IsSqlNameChar(FText[i]) && !StartsLineComment(i)) ++i;
      if (i == FPos + 1) RaiseCharacter(FPos);
      FToken.Type = T::sqltReference;
      FToken.Text = FText.substr(FPos + 1, i - FPos - 1);
      FPos = i;
      return;
    }
    case u'%': return symbol(T::sqltMod, 1);
    case u'(': return symbol(T::sqltLeftParenthesis, 1);
    case u')': return symbol(T::sqltRightParenthesis, 1);
    case u'*': return symbol(T::sqltAsterisk, 1);
    case u'+': return symbol(T::sqltPlus, 1);
    case u',': return symbol(T::sqltComma, 1);
    case u'.': return symbol(T::sqltDot, 1);
    case u';': return symbol(T::sqltSemicolon, 1);
    case u'=': return symbol(T::sqltEqual, 1);
    case u'-': return symbol(T::sqltMinus, 1);
    case u'/': return symbol(T::sqltDivisor, 1);
    case u'<':
      if (d == u'=') return symbol(T::sqltEqualOrLess, 2);
      // "<>" is a second spelling of "!=".
      if (d == u'>') return symbol(T::sqltNotEqual, 2);
      return symbol(T::sqltLess, 1);
    case u'>':
      return d == u'=' ? symbol(T::sqltEqualOrGreater, 2) : symbol(T::sqltGreater, 1);
    case u'|':
      // "||" gets the same type as '+', with text "||".
      return d == u'|' ? symbol(T::sqltPlus, 2) : symbol(T::sqltPipe, 1);
    case u':': {
      // Named parameters are refused in ODBC mode; the token text is the name without the colon.
      if (IsOdbcCompatible || !IsSqlNameStart(d)) RaiseCharacter(FPos);
      std::size_t i = FPos + 1;
      while (!AtEnd(i) && IsSqlNameChar(FText[i]) && !StartsLineComment(i)) ++i;
      FToken.Type = T::sqltParameter;
      FToken.Text = FText.substr(FPos + 1, i - FPos - 1);
      FPos = i;
      return;
    }
    case u'?': {
      if (!IsOdbcCompatible) RaiseCharacter(FPos);
      // Each '?' takes the next number, so the first is Param1 and the second Param2; Restore
      // winds this counter back together with the position.
      ++FPositionalCount;
      FToken.Type = T::sqltParameter;
      FToken.Text = Utf8ToWide(FormatMessage("Param%d", {Arg(FPositionalCount)}));
      ++FPos;
      return;
    }
    default:
      break;
  }
  if (IsSqlDigit(c)) return ReadNumber();
  if (IsSqlNameStart(c)) {
    std::size_t i = FPos;
    while (!AtEnd(i) && IsSqlNameChar(FText[i]) && !StartsLineComment(i)) ++i;
    FToken.Text = FText.substr(FPos, i - FPos);
    FPos = i;
    // Keywords are matched in upper case while Text keeps the written spelling: "select" gives
    // sqltSelect with text "select".
    const auto keyword = FindSqlKeyword(SqlUpperCase(FToken.Text));
    FToken.Type = keyword ? *keyword : T::sqltIdentifier;
    return;
  }
  // A first character that no case above accepts is an error.
  RaiseCharacter(FPos);
}

}  // namespace tdb
