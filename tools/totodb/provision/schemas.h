#pragma once
// The tables of the two databases: the Toto database (every table the program opens)
// and the league database (the three tables the league import reads).
#include <vector>

#include "tools/totodb/provision/table_schema.h"

namespace toto::provision {

// In the order in which they are created.
const std::vector<TableSchema>& TotoSchema();
const std::vector<TableSchema>& LeagueSchema();

}  // namespace toto::provision
