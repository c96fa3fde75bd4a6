/*
 * Collects the table names and the aliases a statement uses by walking its syntax tree depth
 * first. The command's own table, when set, comes first in both lists.
 */
#include "engine/access/sql/sql_command.h"

#include "engine/access/sql/sql_tree.h"

namespace tdb {

std::vector<std::u16string> TTdbSqlCommand::GetTableList() {
  std::vector<std::u16string> tables;
  if (!FTableName.empty()) tables.push_back(FTableName);
  // A join reference adds no name of its own. A simple primitive adds its table name to the table
  // list, though never to the alias list.
  TraverseDepthFirst([&](TTdbSqlNode& node) {
    if (auto ref = dynamic_cast<TTdbSqlTableReference*>(&node); ref && !ref->IsJoin())
      tables.push_back(ref->FTableName);
    else if (auto simple = dynamic_cast<TTdbSqlTableSimplePrimitive*>(&node))
      tables.push_back(simple->FTableName);
  });
  return tables;
}

std::vector<std::u16string> TTdbSqlCommand::GetAliasList() {
  std::vector<std::u16string> aliases;
  if (!FTableName.empty()) aliases.push_back(FTableName);
  TraverseDepthFirst([&](TTdbSqlNode& node) {
    if (auto ref = dynamic_cast<TTdbSqlTableReference*>(&node); ref && !ref->IsJoin())
      aliases.push_back(ref->AliasOrName());
  });
  return aliases;
}

}  // namespace tdb
