#pragma once
// Syntax-tree nodes of queries: table expressions with their set operators, SELECT,
// select elements, table references with joins, and ORDER BY.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/access/sql/sql_command.h"
#include "engine/access/sql/sql_node.h"

namespace tdb {

class TTdbExpression;
class TTdbSearchCondition;
class TTdbSqlTableExpression;
class TTdbSqlTableTerm;
class TTdbSqlTablePrimitive;

enum class TTdbJoinType : std::uint8_t {
  tjtNone, tjtCrossJoin, tjtInnerJoin, tjtLeftOuterJoin, tjtRightOuterJoin, tjtFullOuterJoin
};

// One ORDER BY item (also a level of CREATE INDEX).
class TTdbSqlSortSpecification : public TTdbSqlNode {
 public:
  std::u16string GetSqlText() const override;
  // A result column's name, "table.column", or a 1-based column number, as text.
  std::u16string ColumnNameOrIdx() const;

  std::vector<std::u16string> FNameParts;  // one or two names, or a number
  bool FIsNumber = false;
  bool FAscending = true;
};
using TTdbSqlSortSpecificationList = std::vector<std::unique_ptr<TTdbSqlSortSpecification>>;

// The options of UNION, EXCEPT and INTERSECT: ALL and CORRESPONDING [BY ( columns )].
struct TTdbSqlSetOptions {
  bool All = false;
  bool Corresponding = false;
  std::vector<std::u16string> CorrespondingBy;
  std::u16string Text() const;
};

enum class TTdbSqlSetOperator : std::uint8_t { ssoNone, ssoUnion, ssoExcept };

// table-term [(UNION | EXCEPT) options table-expression]
class TTdbSqlTableExpression : public TTdbSqlNode {
 public:
  TTdbSqlTableExpression();
  ~TTdbSqlTableExpression() override;
  std::u16string GetSqlText() const override;

  std::unique_ptr<TTdbSqlTableTerm> FTerm;
  TTdbSqlSetOperator FOperator = TTdbSqlSetOperator::ssoNone;
  TTdbSqlSetOptions FOptions;
  std::unique_ptr<TTdbSqlTableExpression> FNext;

 protected:
  void VisitChildren(const TTdbSqlNodeVisitor& visit) override;
};

// primitive [INTERSECT options table-term]
class TTdbSqlTableTerm : public TTdbSqlNode {
 public:
  TTdbSqlTableTerm();
  ~TTdbSqlTableTerm() override;
  std::u16string GetSqlText() const override;

  std::unique_ptr<TTdbSqlTablePrimitive> FPrimitive;
  bool FIntersect = false;
  TTdbSqlSetOptions FOptions;
  std::unique_ptr<TTdbSqlTableTerm> FNext;

 protected:
  void VisitChildren(const TTdbSqlNodeVisitor& visit) override;
};

class TTdbSqlTablePrimitive : public TTdbSqlNode {};

// TABLE name
class TTdbSqlTableSimplePrimitive : public TTdbSqlTablePrimitive {
 public:
  std::u16string GetSqlText() const override;
  std::u16string FTableName;
};

// ( table-expression )
class TTdbSqlParenthesizedPrimitive : public TTdbSqlTablePrimitive {
 public:
  TTdbSqlParenthesizedPrimitive();
  ~TTdbSqlParenthesizedPrimitive() override;
  std::u16string GetSqlText() const override;
  std::unique_ptr<TTdbSqlTableExpression> FExpression;

 protected:
  void VisitChildren(const TTdbSqlNodeVisitor& visit) override;
};

// "*" (neither table nor expression), "t.*" (a table), or an expression with its label.
class TTdbSqlSelectElement : public TTdbSqlNode {
 public:
  TTdbSqlSelectElement();
  ~TTdbSqlSelectElement() override;
  std::u16string GetSqlText() const override;
  bool IsAllColumns() const { return !FExpression && FTableName.empty(); }

  std::u16string FTableName;
  std::unique_ptr<TTdbExpression> FExpression;
  std::u16string FLabel;

 protected:
  void VisitChildren(const TTdbSqlNodeVisitor& visit) override;
};

// A table (a name or a file path, with its alias) or a join of two references.
class TTdbSqlTableReference : public TTdbSqlNode {
 public:
  TTdbSqlTableReference();
  ~TTdbSqlTableReference() override;
  std::u16string GetSqlText() const override;
  bool IsJoin() const { return FJoinType != TTdbJoinType::tjtNone; }
  // The alias, or the table name when none was given.
  const std::u16string& AliasOrName() const { return FAlias.empty() ? FTableName : FAlias; }

  std::u16string FTableName;
  bool FTableIsPath = false;  // written as a string
  std::u16string FAlias;
  TTdbJoinType FJoinType = TTdbJoinType::tjtNone;
  std::unique_ptr<TTdbSqlTableReference> FLeft;
  std::unique_ptr<TTdbSqlTableReference> FRight;
  std::unique_ptr<TTdbSearchCondition> FOnCondition;

 protected:
  void VisitChildren(const TTdbSqlNodeVisitor& visit) override;
};
using TTdbSqlTableReferenceList = std::vector<std::unique_ptr<TTdbSqlTableReference>>;

// SELECT [TOP n] [DISTINCT] elements FROM references [WHERE] [GROUP BY] [HAVING]
class TTdbSqlSelectExpression : public TTdbSqlTablePrimitive {
 public:
  TTdbSqlSelectExpression();
  ~TTdbSqlSelectExpression() override;
  std::u16string GetSqlText() const override;

  bool FHasTop = false;
  std::int32_t FTopCount = 0;
  bool FDistinct = false;
  std::vector<std::unique_ptr<TTdbSqlSelectElement>> FElements;
  TTdbSqlTableReferenceList FTableReferences;
  std::unique_ptr<TTdbSearchCondition> FWhere;
  std::vector<std::unique_ptr<TTdbExpression>> FGroupBy;
  std::unique_ptr<TTdbSearchCondition> FHaving;

 protected:
  void VisitChildren(const TTdbSqlNodeVisitor& visit) override;
};

// table-expression [ORDER BY sort-spec {, sort-spec}]
class TTdbSqlQuery : public TTdbSqlCommand {
 public:
  TTdbSqlQuery();
  ~TTdbSqlQuery() override;
  std::u16string GetSqlText() const override;

  std::unique_ptr<TTdbSqlTableExpression> FTableExpression;
  TTdbSqlSortSpecificationList FOrderBy;

 protected:
  void VisitChildren(const TTdbSqlNodeVisitor& visit) override;
};

}  // namespace tdb
