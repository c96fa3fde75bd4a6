#pragma once
// Base of the statements' syntax trees.
#include <string>
#include <vector>

#include "engine/access/sql/sql_node.h"

namespace tdb {

class TTdbCatalog;

class TTdbSqlCommand : public TTdbSqlNode {
 public:
  // Every table the statement names, in the order written (subqueries included).
  virtual std::vector<std::u16string> GetTableList();
  // The alias of every table reference, the table name where none is given.
  virtual std::vector<std::u16string> GetAliasList();

  TTdbCatalog* FCatalog = nullptr;  // the catalog whose statements are parsed
  std::u16string FTableName;        // the table of DDL and DML commands
};

}  // namespace tdb
