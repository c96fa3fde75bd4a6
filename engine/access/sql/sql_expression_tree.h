#pragma once
// Syntax-tree nodes of expressions: sums, products, factors, CASE and function calls.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/access/sql/sql_functions.h"
#include "engine/access/sql/sql_node.h"

namespace tdb {

class TTdbSearchCondition;
class TTdbSqlTypeSpec;
class TTdbTerm;
class TTdbFactor;

enum class TTdbAddOperator : std::uint8_t { aoNone, aoPlus, aoMinus };
enum class TTdbMulOperator : std::uint8_t { moNone, moMultiply, moDivide, moDiv, moMod };
enum class TTdbSign : std::uint8_t { sgNone, sgPlus, sgMinus };

// term [(+ | -) expression]. The chain nests to the right; after "-" the nested
// expression's operator is stored flipped, so that evaluating the nesting gives the
// left-to-right result: a - b + c is held as a - (b - c).
class TTdbExpression : public TTdbSqlNode {
 public:
  TTdbExpression();
  ~TTdbExpression() override;
  std::u16string GetSqlText() const override;

  std::unique_ptr<TTdbTerm> FTerm;
  TTdbAddOperator FOperator = TTdbAddOperator::aoNone;  // as evaluated
  std::unique_ptr<TTdbExpression> FNext;

 protected:
  void VisitChildren(const TTdbSqlNodeVisitor& visit) override;

 private:
  std::u16string TextAfter(bool previousWrittenMinus) const;
};

// factor [(* | / | DIV | MOD) term], nested to the right.
class TTdbTerm : public TTdbSqlNode {
 public:
  TTdbTerm();
  ~TTdbTerm() override;
  std::u16string GetSqlText() const override;

  std::unique_ptr<TTdbFactor> FFactor;
  TTdbMulOperator FOperator = TTdbMulOperator::moNone;
  std::unique_ptr<TTdbTerm> FNext;

 protected:
  void VisitChildren(const TTdbSqlNodeVisitor& visit) override;
};

// Base of factors; every factor may carry a sign.
class TTdbFactor : public TTdbSqlNode {
 public:
  TTdbSign FSign = TTdbSign::sgNone;

 protected:
  std::u16string SignText() const;
};

class TTdbFunction;

enum class TTdbSimpleFactorKind : std::uint8_t {
  sfkFunction, sfkParenthesized, sfkLiteral, sfkColumn, sfkParameter, sfkOuterReference
};

enum class TTdbLiteralKind : std::uint8_t {
  lkNull, lkInteger, lkFloat, lkString, lkWideString, lkBoolean, lkDate, lkTime, lkTimeStamp
};

class TTdbSimpleFactor : public TTdbFactor {
 public:
  TTdbSimpleFactor();
  ~TTdbSimpleFactor() override;
  std::u16string GetSqlText() const override;

  TTdbSimpleFactorKind FKind = TTdbSimpleFactorKind::sfkLiteral;
  std::unique_ptr<TTdbFunction> FFunction;      // sfkFunction
  std::unique_ptr<TTdbExpression> FExpression;  // sfkParenthesized
  // sfkLiteral: the text (a number's text with "." as decimal separator, a string's
  // characters, a typed literal's string) and its value where the parser knows it.
  TTdbLiteralKind FLiteralKind = TTdbLiteralKind::lkNull;
  std::u16string FLiteralText;
  std::int64_t FIntValue = 0;
  double FFloatValue = 0;
  bool FBoolValue = false;
  // sfkColumn and sfkOuterReference: the qualifier (reduced to a file name without
  // ".dat") and the column.
  std::u16string FTableName;
  std::u16string FColumnName;
  // sfkParameter: the name without the colon ("Param<n>" for positional ones).
  std::u16string FParameterName;
  bool FPositionalParameter = false;

 protected:
  void VisitChildren(const TTdbSqlNodeVisitor& visit) override;
};

// CASE [operand] WHEN … THEN … {WHEN …} [ELSE …] END. Without an operand each WHEN
// has a condition; with one, a value compared with the operand.
class TTdbSqlCaseOperation : public TTdbFactor {
 public:
  struct TWhen {
    std::unique_ptr<TTdbSearchCondition> Condition;
    std::unique_ptr<TTdbExpression> Value;
    std::unique_ptr<TTdbExpression> Result;
  };
  TTdbSqlCaseOperation();
  ~TTdbSqlCaseOperation() override;
  std::u16string GetSqlText() const override;

  std::unique_ptr<TTdbExpression> FOperand;
  std::vector<TWhen> FWhens;
  std::unique_ptr<TTdbExpression> FElse;

 protected:
  void VisitChildren(const TTdbSqlNodeVisitor& visit) override;
};

// Base of function calls: the argument expressions.
class TTdbFunction : public TTdbSqlNode {
 public:
  TTdbFunction();
  ~TTdbFunction() override;
  std::vector<std::unique_ptr<TTdbExpression>> FArguments;
  bool FHasParentheses = false;  // written with "(" (a call without takes no arguments)

 protected:
  void VisitChildren(const TTdbSqlNodeVisitor& visit) override;
  std::u16string ArgumentText() const;
};

enum class TTdbTrimMode : std::uint8_t { tmNone, tmBoth, tmLeading, tmTrailing };

class TSqlStdFunction : public TTdbFunction {
 public:
  TSqlStdFunction();
  ~TSqlStdFunction() override;
  std::u16string GetSqlText() const override;
  const TSqlStdFunctionInfo& Info() const { return StdFunctionInfo(FFunction); }

  TSqlStdFunctionId FFunction = TSqlStdFunctionId::sfAbs;
  bool FCountAll = false;                      // COUNT(*)
  std::unique_ptr<TTdbSqlTypeSpec> FCastType;  // CAST
  std::u16string FExtractField;                // EXTRACT, as written
  TTdbTrimMode FTrimMode = TTdbTrimMode::tmNone;
  bool FTrimFrom = false;         // TRIM written with FROM
  std::u16string FTrimCharacter;  // TRIM's one-character string, empty for blanks
  bool FTrimCharacterGiven = false;
  std::u16string FTableName;  // CURRENTRECORDID

 protected:
  void VisitChildren(const TTdbSqlNodeVisitor& visit) override;
};

class TTdbDataFunctionCall : public TTdbFunction {
 public:
  std::u16string GetSqlText() const override;
  const TTdbDataFuncInfo& Info() const { return DataFunctionInfo(FFunction); }
  TTdbDataFunc FFunction = TTdbDataFunc::dfSin;
};

}  // namespace tdb
