/*
 * Turns a parsed SQL command into its executable command. The syntax node's dynamic type picks a
 * query, insert, update or delete command, and any other node goes to the DDL factory.
 */
#include "engine/access/query/command.h"
#include "engine/access/query/ddl_commands.h"
#include "engine/access/query/query_command.h"
#include "engine/access/query/write_commands.h"
#include "engine/access/sql/sql_ddl_tree.h"
#include "engine/access/sql/sql_dml_tree.h"
#include "engine/access/sql/sql_query_tree.h"
#include "engine/storage/errors/exceptions.h"

namespace tdb {

std::unique_ptr<TTdbCommand> MakeCommand(const TTdbCommandEnv& env, TTdbSqlCommand& syntax) {
  if (auto* q = dynamic_cast<TTdbSqlQuery*>(&syntax)) return std::make_unique<TTdbQuery>(env, *q);
  if (auto* i = dynamic_cast<TTdbSqlInsertCommand*>(&syntax)) return std::make_unique<TTdbInsertCommand>(env, *i);
  if (auto* u = dynamic_cast<TTdbSqlUpdateCommand*>(&syntax)) return std::make_unique<TTdbUpdateCommand>(env, *u);
  if (auto* d = dynamic_cast<TTdbSqlDeleteCommand*>(&syntax)) return std::make_unique<TTdbDeleteCommand>(env, *d);
  // Every node type not matched above is handed to MakeDdlCommand.
  return MakeDdlCommand(env, syntax);
}

}  // namespace tdb
