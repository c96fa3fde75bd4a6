#pragma once
// TSqlParser: turns the text of the SQL dialect into syntax trees, one command per
// statement. One parser serves one text.
//
// Errors are ESqlParser (ETdbSqlUnexpectedToken for a token other than the grammar
// requires) with the row and column of the offending token. Nesting deeper than the
// parser allows, or a text that makes it work unreasonably long, fails with engine
// error 60 instead of exhausting the stack.
#include <cstddef>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/access/sql/sql_tokenizer.h"
#include "engine/access/sql/sql_tree.h"

namespace tdb {

class TTdbCatalog;

class TSqlParser {
 public:
  // Nesting levels (expressions, conditions, table expressions, joins) a text may use.
  static constexpr int kMaxDepth = 1500;

  explicit TSqlParser(std::u16string text);
  static TSqlParser FromUtf8(const std::string& text) { return TSqlParser(Utf16(text)); }

  // Number literals may use the locale's decimal separator; off for statements.
  void SetAllowLocalFormats(bool on, char16_t decimalSeparator = u',');
  bool AllowLocalFormats() const { return FTok.AllowLocalFormats; }
  // Positional parameters ("?", named Param1, Param2, …) instead of named ones.
  void SetOdbcCompatible(bool on) { FTok.IsOdbcCompatible = on; }
  bool IsOdbcCompatible() const { return FTok.IsOdbcCompatible; }

  // Statements: the first from position 1, then each further one; nullptr once the
  // text is used up. Each statement ends with ";" or at the end of the text.
  std::unique_ptr<TTdbSqlCommand> ParseFirstStatement(TTdbCatalog* catalog);
  std::unique_ptr<TTdbSqlCommand> ParseNextStatement(TTdbCatalog* catalog);
  // Every statement of the text.
  std::vector<std::unique_ptr<TTdbSqlCommand>> ParseAllStatements(TTdbCatalog* catalog);

  // A lone expression or condition: InitParsing, then ParseExpression or ParseCondition,
  // then ParseEnd, which requires the end of the text.
  void InitParsing(TTdbCatalog* catalog);
  std::unique_ptr<TTdbExpression> ParseExpression();
  std::unique_ptr<TTdbSearchCondition> ParseCondition();
  void ParseEnd();
  // One factor from position 1 (a parameter value given as text).
  std::unique_ptr<TTdbFactor> ParseParameter();

  // Row and column of the current token.
  void CurrentPosition(int* row, int* col) const;

 private:
  friend class TDepthGuard;
  static std::u16string Utf16(const std::string& s);

  // Tokens.
  void Next();
  bool Is(TSqlTokenType t) const { return FTok.Is(t); }
  bool IsName() const;
  void Expect(TSqlTokenType t);
  [[noreturn]] void Unexpected(TSqlTokenType expected) const;
  [[noreturn]] void Unexpected(const char* expected) const;
  [[noreturn]] void RaiseHere(std::int16_t code, const std::u16string& argument) const;
  TSqlTokenType PeekNext();
  std::u16string ReadName();
  std::u16string ReadTableName(bool* isPath);
  std::vector<std::u16string> ReadNameList();  // ( name {, name} )
  std::int32_t ReadWholeNumber();

  // Statements.
  std::unique_ptr<TTdbSqlCommand> ReadStatement(TTdbCatalog* catalog);
  void ReadStatementEnd();

  // Queries (sql_parse_query.cpp).
  std::unique_ptr<TTdbSqlQuery> ReadQuery();
  std::unique_ptr<TTdbSqlTableExpression> ReadTableExpression();
  std::unique_ptr<TTdbSqlTableTerm> ReadTableTerm();
  std::unique_ptr<TTdbSqlTablePrimitive> ReadTablePrimitive();
  TTdbSqlSetOptions ReadSetOptions();
  std::unique_ptr<TTdbSqlSelectExpression> ReadSelect();
  std::unique_ptr<TTdbSqlSelectElement> ReadSelectElement();
  std::unique_ptr<TTdbSqlTableReference> ReadTableReference();
  std::unique_ptr<TTdbSqlSortSpecification> ReadSortSpecification();

  // Conditions (sql_parse_condition.cpp).
  std::unique_ptr<TTdbSearchCondition> ReadCondition();
  std::unique_ptr<TTdbBooleanTerm> ReadBooleanTerm();
  std::unique_ptr<TTdbBooleanFactor> ReadBooleanFactor();
  std::unique_ptr<TTdbBooleanFactor> ReadPredicate(bool leadingNot);
  std::unique_ptr<TTdbSqlQuery> ReadParenthesizedQuery();
  bool StartsParenthesizedQuery();

  // Expressions (sql_parse_expression.cpp).
  std::unique_ptr<TTdbExpression> ReadExpression();
  std::unique_ptr<TTdbTerm> ReadTerm();
  std::unique_ptr<TTdbFactor> ReadFactor();
  std::unique_ptr<TTdbFactor> ReadCase();
  void ReadNumberLiteral(TTdbSimpleFactor& f);
  std::unique_ptr<TTdbFunction> ReadStdFunction(const TSqlStdFunctionInfo& info);
  std::unique_ptr<TTdbFunction> ReadDataFunction(const TTdbDataFuncInfo& info);
  void ReadArguments(TTdbFunction& f, int least, int greatest);
  void ReadTrim(TSqlStdFunction& f);

  // Statements other than queries (sql_parse_dml.cpp, sql_parse_ddl.cpp).
  std::unique_ptr<TTdbSqlCommand> ReadDelete();
  std::unique_ptr<TTdbSqlCommand> ReadUpdate();
  std::unique_ptr<TTdbSqlCommand> ReadInsert();
  std::unique_ptr<TTdbSqlCommand> ReadCreate();
  std::unique_ptr<TTdbSqlCommand> ReadAlter();
  std::unique_ptr<TTdbSqlCommand> ReadDrop();
  std::unique_ptr<TTdbSqlTypeSpec> ReadTypeSpec();
  std::unique_ptr<TTdbSqlColumnDefinition> ReadColumnDefinition();
  bool IsConstraintStart() const;
  std::unique_ptr<TTdbSqlTableConstraint> ReadConstraintBody(std::u16string name);
  void ReadTableOptions(TTdbSqlTableOptions& options);
  void ReadIndexPath(TTdbSqlCommand& command, std::u16string* indexName);

  TSqlTokenizer FTok;
  TTdbCatalog* FCatalog = nullptr;
  int FDepth = 0;
  std::size_t FTokenBudget;
  // Token starts where "(" could not be read as a parenthesised condition; the retry as
  // a predicate is then taken at once, so nested brackets cost no repeated attempts.
  std::unordered_set<std::size_t> FFailedConditionBrackets;
};

// Counts one nesting level for as long as it lives.
class TDepthGuard {
 public:
  explicit TDepthGuard(TSqlParser& p);
  ~TDepthGuard() { --FParser.FDepth; }
  TDepthGuard(const TDepthGuard&) = delete;
  TDepthGuard& operator=(const TDepthGuard&) = delete;

 private:
  TSqlParser& FParser;
};

}  // namespace tdb
