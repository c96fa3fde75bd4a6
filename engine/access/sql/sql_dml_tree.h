#pragma once
// Syntax trees of DELETE, UPDATE and INSERT.
#include <memory>
#include <string>
#include <vector>

#include "engine/access/sql/sql_command.h"

namespace tdb {

class TTdbExpression;
class TTdbSearchCondition;
class TTdbSqlQuery;

// Base of the three: the table is FTableName, written as a name or a file path.
class TTdbSqlWriteCommand : public TTdbSqlCommand {
 public:
  bool FTableIsPath = false;

 protected:
  std::u16string TableText() const;
};

// DELETE FROM table [WHERE condition]
class TTdbSqlDeleteCommand : public TTdbSqlWriteCommand {
 public:
  TTdbSqlDeleteCommand();
  ~TTdbSqlDeleteCommand() override;
  std::u16string GetSqlText() const override;
  std::unique_ptr<TTdbSearchCondition> FWhere;

 protected:
  void VisitChildren(const TTdbSqlNodeVisitor& visit) override;
};

// UPDATE table SET column = expression | ( query ) {, …} [WHERE condition]
class TTdbSqlUpdateCommand : public TTdbSqlWriteCommand {
 public:
  struct TAssignment {
    std::u16string Column;
    std::unique_ptr<TTdbExpression> Value;
    std::unique_ptr<TTdbSqlQuery> SubQuery;
  };
  TTdbSqlUpdateCommand();
  ~TTdbSqlUpdateCommand() override;
  std::u16string GetSqlText() const override;
  std::vector<TAssignment> FAssignments;
  std::unique_ptr<TTdbSearchCondition> FWhere;

 protected:
  void VisitChildren(const TTdbSqlNodeVisitor& visit) override;
};

// INSERT INTO table [( columns )] VALUES ( expressions ) | query
class TTdbSqlInsertCommand : public TTdbSqlWriteCommand {
 public:
  TTdbSqlInsertCommand();
  ~TTdbSqlInsertCommand() override;
  std::u16string GetSqlText() const override;
  std::vector<std::u16string> FColumns;
  std::vector<std::unique_ptr<TTdbExpression>> FValues;
  std::unique_ptr<TTdbSqlQuery> FQuery;

 protected:
  void VisitChildren(const TTdbSqlNodeVisitor& visit) override;
};

}  // namespace tdb
