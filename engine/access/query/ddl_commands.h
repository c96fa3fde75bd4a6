#pragma once
// The data definition commands: CREATE TABLE, CREATE INDEX, CREATE FULLTEXTINDEX,
// ALTER TABLE, DROP TABLE / INDEX / FULLTEXTINDEX and UPDATE INDEX, executed through
// the catalog.
#include <memory>

#include "engine/access/query/command.h"

namespace tdb {

// The command for a definition statement; engine error 122 for a tree of no known kind.
std::unique_ptr<TTdbCommand> MakeDdlCommand(const TTdbCommandEnv& env, TTdbSqlCommand& syntax);

}  // namespace tdb
