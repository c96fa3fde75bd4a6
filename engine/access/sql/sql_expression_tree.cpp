/*
 * Prints expression nodes back as SQL text and lists their child nodes for visitors. Sums and
 * products are right-nested chains: each node prints its own term or factor, then, when a next
 * node exists, the operator and the rest of the chain. Sums store operators as evaluated, so
 * printing passes along whether the previous written operator was a minus and flips the stored one
 * back. Factors print their sign first; function calls print a name from the function tables and
 * then their arguments in the shape the function's syntax calls for.
 */
#include "engine/access/sql/sql_expression_tree.h"

#include "engine/access/sql/sql_print.h"
#include "engine/access/sql/sql_text.h"
#include "engine/access/sql/sql_tree.h"

namespace tdb {
namespace {

// Swaps plus and minus; aoNone passes through unchanged.
TTdbAddOperator Flip(TTdbAddOperator op) {
  if (op == TTdbAddOperator::aoPlus) return TTdbAddOperator::aoMinus;
  if (op == TTdbAddOperator::aoMinus) return TTdbAddOperator::aoPlus;
  return op;
}

}  // namespace

TTdbExpression::TTdbExpression() = default;
TTdbExpression::~TTdbExpression() = default;

// The head of a chain has no operator before it, so nothing is flipped there.
std::u16string TTdbExpression::GetSqlText() const { return TextAfter(false); }

// The written operator is the stored one, flipped back when the operator before it
// was a written "-".
std::u16string TTdbExpression::TextAfter(bool previousWrittenMinus) const {
  std::u16string out = FTerm ? FTerm->GetSqlText() : u"";
  if (FNext) {
    // Worked example: a - b + c is held as a with aoMinus, then b with aoMinus, then c. The head
    // writes " - " and passes true; b flips its aoMinus to aoPlus and writes " + ", passing false;
    // c prints plainly, giving "a - b + c".
    const TTdbAddOperator written = previousWrittenMinus ? Flip(FOperator) : FOperator;
    // Anything other than a written minus, aoNone included, prints as " + ".
    out += written == TTdbAddOperator::aoMinus ? u" - " : u" + ";
    out += FNext->TextAfter(written == TTdbAddOperator::aoMinus);
  }
  return out;
}

void TTdbExpression::VisitChildren(const TTdbSqlNodeVisitor& visit) {
  Visit(FTerm, visit);
  Visit(FNext, visit);
}

TTdbTerm::TTdbTerm() = default;
TTdbTerm::~TTdbTerm() = default;

std::u16string TTdbTerm::GetSqlText() const {
  std::u16string out = FFactor ? FFactor->GetSqlText() : u"";
  if (FNext) {
    switch (FOperator) {
      case TTdbMulOperator::moDivide: out += u" / "; break;
      case TTdbMulOperator::moDiv: out += u" DIV "; break;
      case TTdbMulOperator::moMod: out += u" MOD "; break;
      // moMultiply and moNone both print as " * ".
      default: out += u" * "; break;
    }
    out += FNext->GetSqlText();
  }
  return out;
}

void TTdbTerm::VisitChildren(const TTdbSqlNodeVisitor& visit) {
  Visit(FFactor, visit);
  Visit(FNext, visit);
}

std::u16string TTdbFactor::SignText() const {
  if (FSign == TTdbSign::sgMinus) return u"-";
  if (FSign == TTdbSign::sgPlus) return u"+";
  return u"";
}

TTdbSimpleFactor::TTdbSimpleFactor() = default;
TTdbSimpleFactor::~TTdbSimpleFactor() = default;

std::u16string TTdbSimpleFactor::GetSqlText() const {
  // The sign is written before every kind, so a negated parenthesized expression prints as a minus
  // directly before its opening parenthesis.
  std::u16string out = SignText();
  switch (FKind) {
    case TTdbSimpleFactorKind::sfkFunction:
      if (FFunction) out += FFunction->GetSqlText();
      break;
    case TTdbSimpleFactorKind::sfkParenthesized:
      out += u"(" + (FExpression ? FExpression->GetSqlText() : u"") + u")";
      break;
    case TTdbSimpleFactorKind::sfkLiteral:
      switch (FLiteralKind) {
        case TTdbLiteralKind::lkNull: out += u"NULL"; break;
        case TTdbLiteralKind::lkInteger:
        // Numeric literals print their stored text unchanged; FIntValue and FFloatValue play no
        // part here.
        case TTdbLiteralKind::lkFloat: out += FLiteralText; break;
        case TTdbLiteralKind::lkString:
        case TTdbLiteralKind::lkWideString: out += QuoteSqlString(FLiteralText); break;
        case TTdbLiteralKind::lkBoolean: out += FBoolValue ? u"TRUE" : u"FALSE"; break;
        case TTdbLiteralKind::lkDate: out += u"DATE " + QuoteSqlString(FLiteralText); break;
        case TTdbLiteralKind::lkTime: out += u"TIME " + QuoteSqlString(FLiteralText); break;
        case TTdbLiteralKind::lkTimeStamp:
          out += u"TIMESTAMP " + QuoteSqlString(FLiteralText);
          break;
      }
      break;
    case TTdbSimpleFactorKind::sfkColumn:
    // Columns and outer references print alike: an optional quoted qualifier and a dot, then the
    // quoted column name.
    case TTdbSimpleFactorKind::sfkOuterReference:
      if (!FTableName.empty()) out += QuoteSqlName(FTableName) + u".";
      out += QuoteSqlName(FColumnName);
      break;
    case TTdbSimpleFactorKind::sfkParameter:
      // Positional parameters print as "?" whatever name they hold; named ones print as a colon
      // and the name.
      out += FPositionalParameter ? u"?" : u":" + FParameterName;
      break;
  }
  return out;
}

void TTdbSimpleFactor::VisitChildren(const TTdbSqlNodeVisitor& visit) {
  Visit(FFunction, visit);
  Visit(FExpression, visit);
}

TTdbSqlCaseOperation::TTdbSqlCaseOperation() = default;
TTdbSqlCaseOperation::~TTdbSqlCaseOperation() = default;

std::u16string TTdbSqlCaseOperation::GetSqlText() const {
  std::u16string out = SignText() + u"CASE";
  if (FOperand) out += u" " + FOperand->GetSqlText();
  for (const auto& w : FWhens) {
    out += u" WHEN ";
    // Whichever of Condition and Value is set follows WHEN, and the result follows THEN.
    if (w.Condition) out += w.Condition->GetSqlText();
    if (w.Value) out += w.Value->GetSqlText();
    out += u" THEN ";
    if (w.Result) out += w.Result->GetSqlText();
  }
  if (FElse) out += u" ELSE " + FElse->GetSqlText();
  return out + u" END";
}

void TTdbSqlCaseOperation::VisitChildren(const TTdbSqlNodeVisitor& visit) {
  Visit(FOperand, visit);
  for (auto& w : FWhens) {
    Visit(w.Condition, visit);
    Visit(w.Value, visit);
    Visit(w.Result, visit);
  }
  Visit(FElse, visit);
}

TTdbFunction::TTdbFunction() = default;
TTdbFunction::~TTdbFunction() = default;

void TTdbFunction::VisitChildren(const TTdbSqlNodeVisitor& visit) {
  for (auto& a : FArguments) Visit(a, visit);
}

std::u16string TTdbFunction::ArgumentText() const {
  // Without parentheses the function prints as a bare name; with parentheses but no arguments it
  // prints "()".
  if (!FHasParentheses) return u"";
  std::u16string out = u"(";
  for (size_t i = 0; i < FArguments.size(); ++i) {
    if (i) out += u", ";
    out += FArguments[i]->GetSqlText();
  }
  return out + u")";
}

TSqlStdFunction::TSqlStdFunction() = default;
TSqlStdFunction::~TSqlStdFunction() = default;

std::u16string TSqlStdFunction::GetSqlText() const {
  std::u16string out = Utf8ToWide(Info().Name);
  // A missing argument prints as empty text, so an incomplete tree still yields a string.
  auto arg = [&](size_t i) { return i < FArguments.size() ? FArguments[i]->GetSqlText() : u""; };
  switch (Info().Syntax) {
    case TSqlFunctionSyntax::fsCount:
      if (FCountAll) return out + u"(*)";
      return out + ArgumentText();
    case TSqlFunctionSyntax::fsCast:
      // The type comes from FCastType and the value from the first argument.
      return out + u"(" + arg(0) + u" AS " + (FCastType ? FCastType->GetSqlText() : u"") + u")";
    case TSqlFunctionSyntax::fsCurrentRecordId:
      return out + u"(" + QuoteSqlName(FTableName) + u")";
    case TSqlFunctionSyntax::fsExtract:
      return out + u"(" + FExtractField + u" FROM " + arg(0) + u")";
    case TSqlFunctionSyntax::fsSubstring:
      out += u"(" + arg(0) + u" FROM " + arg(1);
      // FOR and the length are written only when a third argument exists.
      if (FArguments.size() > 2) out += u" FOR " + arg(2);
      return out + u")";
    case TSqlFunctionSyntax::fsTrim: {
      out += u"(";
      // Without FROM only the argument goes inside the parentheses; with it come the mode keyword
      // (nothing for tmNone), the quoted trim character if given, then FROM, as in TRIM(LEADING
      // 'x' FROM s).
      if (FTrimFrom) {
        if (FTrimMode == TTdbTrimMode::tmBoth) out += u"BOTH ";
        if (FTrimMode == TTdbTrimMode::tmLeading) out += u"LEADING ";
        if (FTrimMode == TTdbTrimMode::tmTrailing) out += u"TRAILING ";
        if (FTrimCharacterGiven) out += QuoteSqlString(FTrimCharacter) + u" ";
        out += u"FROM ";
      }
      return out + arg(0) + u")";
    }
    case TSqlFunctionSyntax::fsPlain:
      break;
  }
  return out + ArgumentText();
}

void TSqlStdFunction::VisitChildren(const TTdbSqlNodeVisitor& visit) {
  // Arguments are visited before the cast type.
  TTdbFunction::VisitChildren(visit);
  Visit(FCastType, visit);
}

std::u16string TTdbDataFunctionCall::GetSqlText() const {
  // Data functions print their table name and add arguments only when written with parentheses.
  return Utf8ToWide(Info().Name) + ArgumentText();
}

}  // namespace tdb
