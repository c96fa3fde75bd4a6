#include "engine/access/query/ddl_commands.h"

#include "engine/storage/errors/exceptions.h"

namespace tdb {

std::unique_ptr<TTdbCommand> MakeDdlCommand(const TTdbCommandEnv& /*env*/, TTdbSqlCommand& /*syntax*/) {
  throw ETdbEngine(187, {Arg("data definition")});
}

}  // namespace tdb
