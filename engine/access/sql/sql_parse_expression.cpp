// Expressions: sums, products, factors, literals, CASE and function calls.
#include "engine/access/sql/sql_parser.h"

#include <charconv>
#include <string>

#include "engine/access/errors/access_exceptions.h"
#include "engine/access/sql/sql_char_classes.h"
#include "engine/access/sql/sql_text.h"

namespace tdb {

using T = TSqlTokenType;

namespace {

// The file name part of a column qualifier without a trailing ".dat", so that a path
// may qualify a column.
std::u16string ReduceQualifier(const std::u16string& qualifier) {
  // Keeps the text after the last \, / or :, then drops a final .dat in any case.
  // C:\data\Orders.DAT gives Orders, and a plain Orders stays as it is.
  std::u16string name = qualifier;
  const auto slash = name.find_last_of(u"\\/:");
  if (slash != std::u16string::npos) name = name.substr(slash + 1);
  if (name.size() >= 4 && SameTextIgnoringCase(name.substr(name.size() - 4), u".dat"))
    name.resize(name.size() - 4);
  return name;
}

// True only for a non-empty run of digits; a sign or a point makes it false.
bool AllDigits(const std::u16string& s) {
  if (s.empty()) return false;
  for (char16_t c : s)
    if (!IsSqlDigit(c)) return false;
  return true;
}

// digits ["." digits] [("E" | "e") ["+" | "-"] digits]
bool IsFloatText(const std::u16string& s) {
  // Scans from the left and accepts only if the whole text is used. 1.5e-3 and 2. pass; .5 fails
  // because leading digits are required, and 1e fails because an exponent needs digits.
  size_t i = 0;
  auto digits = [&] {
    const size_t from = i;
    while (i < s.size() && IsSqlDigit(s[i])) ++i;
    return i > from;
  };
  if (!digits()) return false;
  if (i < s.size() && s[i] == u'.') {
    ++i;
    digits();
  }
  if (i < s.size() && (s[i] == u'E' || s[i] == u'e')) {
    ++i;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) ++i;
    if (!digits()) return false;
  }
  return i == s.size();
}

}  // namespace

// Reads a chain of sums by right recursion: each level holds one term and, after + or -, the rest
// of the chain in FNext.
std::unique_ptr<TTdbExpression> TSqlParser::ReadExpression() {
  TDepthGuard depth(*this);
  auto expression = std::make_unique<TTdbExpression>();
  expression->FTerm = ReadTerm();
  if (Is(T::sqltPlus) || Is(T::sqltMinus)) {
    const bool minus = Is(T::sqltMinus);
    expression->FOperator = minus ? TTdbAddOperator::aoMinus : TTdbAddOperator::aoPlus;
    Next();
    // For 10 - 3 + 2, the nested part reads 3 + 2 and is flipped to 3 - 2. 10 - (3 - 2) gives 9,
    // the same as (10 - 3) + 2.
    expression->FNext = ReadExpression();
    // a - b + c nests as a - (b + c); flipping the nested operator makes it a - (b - c),
    // which is (a - b) + c.
    auto& nested = expression->FNext->FOperator;
    if (minus && nested == TTdbAddOperator::aoPlus) nested = TTdbAddOperator::aoMinus;
    else if (minus && nested == TTdbAddOperator::aoMinus) nested = TTdbAddOperator::aoPlus;
  }
  return expression;
}

// Reads a product chain with *, /, DIV and MOD, nested to the right in FNext. It binds tighter
// than + and - because ReadExpression calls it for each term.
std::unique_ptr<TTdbTerm> TSqlParser::ReadTerm() {
  TDepthGuard depth(*this);
  auto term = std::make_unique<TTdbTerm>();
  term->FFactor = ReadFactor();
  TTdbMulOperator op = TTdbMulOperator::moNone;
  switch (FTok.TokenType()) {
    case T::sqltAsterisk: op = TTdbMulOperator::moMultiply; break;
    case T::sqltDivisor: op = TTdbMulOperator::moDivide; break;
    case T::sqltDiv: op = TTdbMulOperator::moDiv; break;
    case T::sqltMod: op = TTdbMulOperator::moMod; break;
    default: return term;
  }
  term->FOperator = op;
  Next();
  term->FNext = ReadTerm();
  return term;
}

// With local formats allowed, the local decimal separator is first changed to a point, so 1,5
// reads as 1.5 when the separator is a comma. FLiteralText keeps the changed text.
void TSqlParser::ReadNumberLiteral(TTdbSimpleFactor& f) {
  std::u16string text = FTok.Token().Text;
  if (FTok.AllowLocalFormats)
    for (auto& c : text)
      if (c == FTok.LocalDecimalSeparator) c = u'.';
  f.FLiteralText = text;
  // Plain digits become an integer while the value fits; otherwise the text is tried as a float.
  if (AllDigits(text)) {
    std::int64_t value = 0;
    bool fits = true;
    for (char16_t c : text) {
      // Stops before value * 10 + 9 could pass INT64_MAX. With twenty nines, the value after
      // eighteen digits is 999999999999999999, which is above 922337203685477579, so the text is
      // read as a double.
      if (value > (INT64_MAX - 9) / 10) {
        fits = false;
        break;
      }
      value = value * 10 + (c - u'0');
    }
    if (fits) {
      f.FLiteralKind = TTdbLiteralKind::lkInteger;
      f.FIntValue = value;
      Next();
      return;
    }
  }
  // The grammar is checked first, then from_chars must take every character. A value out of
  // double's range returns an error code and falls through to error 46.
  if (IsFloatText(text)) {
    const std::string ascii = WideToUtf8(text);
    double value = 0;
    const auto r = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (r.ec == std::errc() && r.ptr == ascii.data() + ascii.size()) {
      f.FLiteralKind = TTdbLiteralKind::lkFloat;
      f.FFloatValue = value;
      Next();
      return;
    }
  }
  // Reports the token text as the scanner gave it, before any change of separator.
  RaiseHere(46, FTok.Token().Text);
}

// Reads an optional sign, then either CASE or one simple factor chosen by token type. The sign is
// stored on the factor, not applied.
std::unique_ptr<TTdbFactor> TSqlParser::ReadFactor() {
  TDepthGuard depth(*this);
  TTdbSign sign = TTdbSign::sgNone;
  if (Is(T::sqltPlus) || Is(T::sqltMinus)) {
    sign = Is(T::sqltMinus) ? TTdbSign::sgMinus : TTdbSign::sgPlus;
    Next();
  }
  if (Is(T::sqltCase)) {
    auto factor = ReadCase();
    factor->FSign = sign;
    return factor;
  }
  auto f = std::make_unique<TTdbSimpleFactor>();
  f->FSign = sign;
  const TSqlToken& token = FTok.Token();
  switch (token.Type) {
    case T::sqltLeftParenthesis:
      Next();
      f->FKind = TTdbSimpleFactorKind::sfkParenthesized;
      f->FExpression = ReadExpression();
      Expect(T::sqltRightParenthesis);
      return f;
    case T::sqltTrue:
    case T::sqltFalse:
      f->FLiteralKind = TTdbLiteralKind::lkBoolean;
      f->FBoolValue = Is(T::sqltTrue);
      Next();
      return f;
    case T::sqltNull:
      f->FLiteralKind = TTdbLiteralKind::lkNull;
      Next();
      return f;
    case T::sqltNumber:
      ReadNumberLiteral(*f);
      return f;
    case T::sqltParameter:
      f->FKind = TTdbSimpleFactorKind::sfkParameter;
      f->FParameterName = token.Text;
      // Whether a parameter is positional comes from the scanner's ODBC setting, not from the
      // parameter text.
      f->FPositionalParameter = FTok.IsOdbcCompatible;
      Next();
      return f;
    case T::sqltString:
      f->FLiteralText = token.Text;
      // Text that IsAnsiRepresentable accepts becomes lkString; all other text becomes
      // lkWideString.
      f->FLiteralKind = IsAnsiRepresentable(token.Text) ? TTdbLiteralKind::lkString
                                                        : TTdbLiteralKind::lkWideString;
      Next();
      return f;
    case T::sqltIdentifier: {
      const std::u16string upper = SqlUpperCase(token.Text);
      // DATE, TIME and TIMESTAMP are identifiers here. Followed by a string, as in DATE 'text',
      // they form a typed literal; otherwise they go on to the function and column checks.
      if (upper == u"DATE" || upper == u"TIME" || upper == u"TIMESTAMP") {
        if (PeekNext() == T::sqltString) {
          f->FLiteralKind = upper == u"DATE"   ? TTdbLiteralKind::lkDate
                            : upper == u"TIME" ? TTdbLiteralKind::lkTime
                                               : TTdbLiteralKind::lkTimeStamp;
          Next();
          f->FLiteralText = FTok.Token().Text;
          Next();
          return f;
        }
      }
      // Standard functions are tried before data functions, and both before columns. An identifier
      // that matches a function name is therefore never read as a column here.
      if (const auto* info = FindFunction(upper)) {
        f->FKind = TTdbSimpleFactorKind::sfkFunction;
        f->FFunction = ReadStdFunction(*info);
        return f;
      }
      if (const auto* info = FindDataFunction(upper)) {
        f->FKind = TTdbSimpleFactorKind::sfkFunction;
        f->FFunction = ReadDataFunction(*info);
        return f;
      }
      [[fallthrough]];
    }
    case T::sqltReference: {
      f->FKind = TTdbSimpleFactorKind::sfkColumn;
      f->FColumnName = token.Text;
      Next();
      // A dot makes the first name a table qualifier, shortened by ReduceQualifier, and the name
      // after the dot becomes the column.
      if (Is(T::sqltDot)) {
        Next();
        f->FTableName = ReduceQualifier(f->FColumnName);
        f->FColumnName = ReadName();
      }
      return f;
    }
    default:
      Unexpected(T::sqltIdentifier);
  }
}

// A CASE with an operand before WHEN compares values, so its WHEN items are expressions. Without
// an operand, its WHEN items are conditions. At least one WHEN and the closing END are required.
std::unique_ptr<TTdbFactor> TSqlParser::ReadCase() {
  Expect(T::sqltCase);
  auto c = std::make_unique<TTdbSqlCaseOperation>();
  if (!Is(T::sqltWhen)) c->FOperand = ReadExpression();
  if (!Is(T::sqltWhen)) Unexpected(T::sqltWhen);
  while (Is(T::sqltWhen)) {
    Next();
    TTdbSqlCaseOperation::TWhen when;
    if (c->FOperand) when.Value = ReadExpression();
    else when.Condition = ReadCondition();
    Expect(T::sqltThen);
    when.Result = ReadExpression();
    c->FWhens.push_back(std::move(when));
  }
  if (Is(T::sqltElse)) {
    Next();
    c->FElse = ReadExpression();
  }
  Expect(T::sqltEnd);
  return c;
}

// Always reads one argument, even when least is 0. Below least a comma is required, between least
// and greatest a comma is optional, and at greatest only ")" is accepted. With 1 and 3, f(a) and
// f(a,b,c) pass, but f(a,b,c,d) fails at the third comma.
void TSqlParser::ReadArguments(TTdbFunction& f, int least, int greatest) {
  Expect(T::sqltLeftParenthesis);
  f.FHasParentheses = true;
  f.FArguments.push_back(ReadExpression());
  for (;;) {
    const int count = static_cast<int>(f.FArguments.size());
    if (count < least) {
      Expect(T::sqltComma);
    } else if (count < greatest && Is(T::sqltComma)) {
      Next();
    } else {
      Expect(T::sqltRightParenthesis);
      return;
    }
    f.FArguments.push_back(ReadExpression());
  }
}

void TSqlParser::ReadTrim(TSqlStdFunction& f) {
  Expect(T::sqltLeftParenthesis);
  f.FHasParentheses = true;
  bool charForm = false;
  // A mode word, a bare FROM, or a string followed by FROM selects the form with FROM. Anything
  // else is read as TRIM(expression).
  if (Is(T::sqltBoth) || Is(T::sqltLeading) || Is(T::sqltTrailing)) {
    f.FTrimMode = Is(T::sqltBoth)      ? TTdbTrimMode::tmBoth
                  : Is(T::sqltLeading) ? TTdbTrimMode::tmLeading
                                       : TTdbTrimMode::tmTrailing;
    Next();
    charForm = true;
  } else if (Is(T::sqltFrom)) {
    charForm = true;
  } else if (Is(T::sqltString) && PeekNext() == T::sqltFrom) {
    charForm = true;
  }
  if (charForm) {
    f.FTrimFrom = true;
    if (Is(T::sqltString)) {
      // The trim character must be a string of exactly one character.
      if (FTok.Token().Text.size() != 1) RaiseHere(25, FTok.Token().Text);
      f.FTrimCharacterGiven = true;
      f.FTrimCharacter = FTok.Token().Text;
      Next();
    }
    Expect(T::sqltFrom);
  }
  f.FArguments.push_back(ReadExpression());
  Expect(T::sqltRightParenthesis);
}

std::unique_ptr<TTdbFunction> TSqlParser::ReadStdFunction(const TSqlStdFunctionInfo& info) {
  auto f = std::make_unique<TSqlStdFunction>();
  f->FFunction = info.Id;
  Next();  // the name
  switch (info.Syntax) {
    case TSqlFunctionSyntax::fsCast:
      Expect(T::sqltLeftParenthesis);
      f->FHasParentheses = true;
      f->FArguments.push_back(ReadExpression());
      Expect(T::sqltAs);
      f->FCastType = ReadTypeSpec();
      Expect(T::sqltRightParenthesis);
      return f;
    case TSqlFunctionSyntax::fsCurrentRecordId:
      Expect(T::sqltLeftParenthesis);
      f->FHasParentheses = true;
      if (!IsName() || PeekNext() != T::sqltRightParenthesis)
        RaiseHere(135, u"Argument to CurrentRecordId must be a table name literal");
      f->FTableName = ReadName();
      Expect(T::sqltRightParenthesis);
      return f;
    case TSqlFunctionSyntax::fsExtract:
      Expect(T::sqltLeftParenthesis);
      f->FHasParentheses = true;
      if (!Is(T::sqltIdentifier)) Unexpected(T::sqltIdentifier);
      // The field must be one that IsExtractField accepts, and it is stored in upper case.
      if (!IsExtractField(FTok.Token().Text)) RaiseHere(50, FTok.Token().Text);
      f->FExtractField = SqlUpperCase(FTok.Token().Text);
      Next();
      Expect(T::sqltFrom);
      f->FArguments.push_back(ReadExpression());
      Expect(T::sqltRightParenthesis);
      return f;
    case TSqlFunctionSyntax::fsSubstring:
      Expect(T::sqltLeftParenthesis);
      f->FHasParentheses = true;
      f->FArguments.push_back(ReadExpression());
      Expect(T::sqltFrom);
      f->FArguments.push_back(ReadExpression());
      if (Is(T::sqltFor)) {
        Next();
        f->FArguments.push_back(ReadExpression());
      }
      Expect(T::sqltRightParenthesis);
      return f;
    case TSqlFunctionSyntax::fsTrim:
      ReadTrim(*f);
      return f;
    case TSqlFunctionSyntax::fsCount:
      // COUNT(*) is recognised by peeking ahead; COUNT(expression) falls through to the plain
      // argument reader.
      if (Is(T::sqltLeftParenthesis) && PeekNext() == T::sqltAsterisk) {
        Next();
        Next();
        Expect(T::sqltRightParenthesis);
        f->FHasParentheses = true;
        f->FCountAll = true;
        return f;
      }
      break;
    case TSqlFunctionSyntax::fsPlain:
      break;
  }
  // A call without "(" (or of a function without arguments) takes no arguments.
  if (info.Greatest == 0 || !Is(T::sqltLeftParenthesis)) return f;
  // Reached by plain functions and by COUNT with an expression, using the least and greatest
  // counts from the table.
  ReadArguments(*f, info.Least, info.Greatest);
  return f;
}

// Data functions have only the plain argument form, limited by the least and greatest counts in
// their table entry.
std::unique_ptr<TTdbFunction> TSqlParser::ReadDataFunction(const TTdbDataFuncInfo& info) {
  auto f = std::make_unique<TTdbDataFunctionCall>();
  f->FFunction = info.Id;
  Next();  // the name
  if (info.Least == 0) return f;  // written without parentheses
  ReadArguments(*f, info.Least, info.Greatest);
  return f;
}

}  // namespace tdb
