// The parser's entry points, token helpers and the choice of statement.
#include "engine/access/sql/sql_parser.h"

#include "engine/access/errors/access_exceptions.h"
#include "engine/access/sql/sql_char_classes.h"
#include "engine/access/sql/sql_text.h"

namespace tdb {

using T = TSqlTokenType;

namespace {

// This code is raised when nesting passes kMaxDepth or the token budget is spent. RaiseHere raises
// it without an argument.
constexpr std::int16_t kErrorTooComplex = 60;

// Tokens a text may cost: generous for every statement that brackets don't nest
// pathologically, small enough that no text keeps the parser busy for long.
std::size_t TokenBudget(std::size_t textLength) { return 64 * textLength + 4096; }

}  // namespace

// The limit is checked before counting. A guard that raises leaves FDepth unchanged, and its
// destructor never runs for the unconstructed object.
TDepthGuard::TDepthGuard(TSqlParser& p) : FParser(p) {
  if (p.FDepth >= TSqlParser::kMaxDepth) p.RaiseHere(kErrorTooComplex, u"");
  ++p.FDepth;
}

// The budget is fixed from the text length: a 100-character text may read 64 × 100 + 4096 = 10496
// tokens.
TSqlParser::TSqlParser(std::u16string text)
    : FTok(std::move(text)), FTokenBudget(TokenBudget(FTok.Text().size())) {}

std::u16string TSqlParser::Utf16(const std::string& s) { return Utf8ToWide(s); }

void TSqlParser::SetAllowLocalFormats(bool on, char16_t decimalSeparator) {
  FTok.AllowLocalFormats = on;
  FTok.LocalDecimalSeparator = decimalSeparator;
}

void TSqlParser::CurrentPosition(int* row, int* col) const {
  FTok.RowAndColumn(FTok.Token().Start, row, col, nullptr);
}

// Every advance, including PeekNext's look-ahead, goes through here, so the budget is checked
// before each token is read.
void TSqlParser::Next() {
  if (FTok.TokensRead() >= FTokenBudget) RaiseHere(kErrorTooComplex, u"");
  FTok.NextToken();
}

bool TSqlParser::IsName() const { return Is(T::sqltIdentifier) || Is(T::sqltReference); }

void TSqlParser::Unexpected(TSqlTokenType expected) const {
  FTok.RaiseUnexpected(SqlTokenTypeText(expected));
}

void TSqlParser::Unexpected(const char* expected) const { FTok.RaiseUnexpected(expected); }

// Both branches report at the current token's start with its text. Error 60 is raised with no
// arguments; any other code carries the argument converted to UTF-8.
void TSqlParser::RaiseHere(std::int16_t code, const std::u16string& argument) const {
  const std::u16string& token = FTok.Token().Text;
  if (code == kErrorTooComplex) FTok.RaiseAt(code, {}, FTok.Token().Start, token);
  FTok.RaiseAt(code, {Arg(WideToUtf8(argument))}, FTok.Token().Start, token);
}

void TSqlParser::Expect(TSqlTokenType t) {
  if (!Is(t)) Unexpected(t);
  Next();
}

// Looks one token ahead and restores the scanner state, so the current token is unchanged on
// return.
TSqlTokenType TSqlParser::PeekNext() {
  const TSqlScanState saved = FTok.Save();
  Next();
  const TSqlTokenType next = FTok.TokenType();
  FTok.Restore(saved);
  return next;
}

std::u16string TSqlParser::ReadName() {
  if (!IsName()) Unexpected(T::sqltIdentifier);
  std::u16string name = FTok.Token().Text;
  Next();
  return name;
}

// A string token stands for a path and is returned as its token text; any other token must be a
// name.
std::u16string TSqlParser::ReadTableName(bool* isPath) {
  *isPath = Is(T::sqltString);
  if (*isPath) {
    std::u16string path = FTok.Token().Text;
    Next();
    return path;
  }
  return ReadName();
}

std::vector<std::u16string> TSqlParser::ReadNameList() {
  Expect(T::sqltLeftParenthesis);
  std::vector<std::u16string> names{ReadName()};
  while (Is(T::sqltComma)) {
    Next();
    names.push_back(ReadName());
  }
  Expect(T::sqltRightParenthesis);
  return names;
}

// Uses the same overflow guard as TOP in ReadSelect: the value is compared with 214748364 before
// each multiply. A non-digit or a number too large for 32 bits reports a number as expected.
std::int32_t TSqlParser::ReadWholeNumber() {
  if (!Is(T::sqltNumber)) Unexpected(T::sqltNumber);
  const std::u16string& text = FTok.Token().Text;
  std::int64_t value = 0;
  for (char16_t c : text) {
    if (!IsSqlDigit(c) || value > 214748364) Unexpected(T::sqltNumber);
    value = value * 10 + (c - u'0');
  }
  if (value > 2147483647) Unexpected(T::sqltNumber);
  Next();
  return static_cast<std::int32_t>(value);
}

// Resets the per-parse state and reads the first token, so the Parse calls that follow each see a
// current token. FFailedConditionBrackets is cleared because it records token starts from one pass
// over the text.
void TSqlParser::InitParsing(TTdbCatalog* catalog) {
  FCatalog = catalog;
  FDepth = 0;
  FFailedConditionBrackets.clear();
  FTok.Rewind();
  Next();
}

std::unique_ptr<TTdbExpression> TSqlParser::ParseExpression() { return ReadExpression(); }

std::unique_ptr<TTdbSearchCondition> TSqlParser::ParseCondition() { return ReadCondition(); }

void TSqlParser::ParseEnd() {
  if (!Is(T::sqltEndOfStatement)) Unexpected(T::sqltEndOfStatement);
}

// Restarts at position 1 and keeps the catalog already held.
std::unique_ptr<TTdbFactor> TSqlParser::ParseParameter() {
  InitParsing(FCatalog);
  return ReadFactor();
}

std::unique_ptr<TTdbSqlCommand> TSqlParser::ParseFirstStatement(TTdbCatalog* catalog) {
  InitParsing(catalog);
  return ReadStatement(catalog);
}

// Continues where the last statement ended. At the end of the text it returns nullptr, which ends
// the loop in ParseAllStatements.
std::unique_ptr<TTdbSqlCommand> TSqlParser::ParseNextStatement(TTdbCatalog* catalog) {
  if (Is(T::sqltEndOfStatement)) return nullptr;
  FCatalog = catalog;
  return ReadStatement(catalog);
}

std::vector<std::unique_ptr<TTdbSqlCommand>> TSqlParser::ParseAllStatements(
    TTdbCatalog* catalog) {
  std::vector<std::unique_ptr<TTdbSqlCommand>> commands;
  for (auto c = ParseFirstStatement(catalog); c; c = ParseNextStatement(catalog))
    commands.push_back(std::move(c));
  return commands;
}

// Any first token other than the six statement keywords is read as a query. An unknown leading
// keyword is therefore reported by ReadTablePrimitive, with SELECT as the expected token.
std::unique_ptr<TTdbSqlCommand> TSqlParser::ReadStatement(TTdbCatalog* catalog) {
  std::unique_ptr<TTdbSqlCommand> command;
  switch (FTok.TokenType()) {
    case T::sqltAlter: command = ReadAlter(); break;
    case T::sqltCreate: command = ReadCreate(); break;
    case T::sqltDelete: command = ReadDelete(); break;
    case T::sqltDrop: command = ReadDrop(); break;
    case T::sqltInsert: command = ReadInsert(); break;
    case T::sqltUpdate: command = ReadUpdate(); break;
    default: command = ReadQuery(); break;
  }
  command->FCatalog = catalog;
  ReadStatementEnd();
  return command;
}

// A statement ends with a ";", which is consumed, or at the end of the text. Anything else reports
// ";" as expected: "SELECT a FROM t x y" reads x as the alias and then fails at y.
void TSqlParser::ReadStatementEnd() {
  if (Is(T::sqltSemicolon)) Next();
  else if (!Is(T::sqltEndOfStatement)) Unexpected(T::sqltSemicolon);
}

}  // namespace tdb
