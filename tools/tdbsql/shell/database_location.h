#pragma once
// Where tdbsql finds its database. A location is made absolute (the engine opens
// absolute paths only). When nothing exists there, an empty database is made first: a
// container file when the name ends in ".tdbd", otherwise a directory. A name without
// extension whose ".tdbd" container exists names that container, as in the engine.
#include <string>

namespace toto::tdbsql {

struct PreparedLocation {
  std::string Path;      // absolute
  bool Created = false;  // an empty database was made
  bool Container = false;
};

// Makes the database when missing and `create`; engine failures travel as tdb::ETdbEngine, a
// location that cannot be examined as std::filesystem::filesystem_error.
PreparedLocation PrepareLocation(const std::string& location, bool create = true);

}  // namespace toto::tdbsql
