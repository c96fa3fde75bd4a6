#pragma once
// The tdbsql command line:
//
//   tdbsql LOCATION [-c SQL] [--csv] [--read-only] [--password TABLE=PASSWORD]...
//
// LOCATION: a container file or a database directory (made empty when missing: a
// container when the name ends in ".tdbd", else a directory). Without -c the
// statements are read from standard input, separated by ";". --password opens the
// table with that password before the statements run (repeatable). --read-only opens
// the database without write access and never makes one.
#include <string>
#include <utility>
#include <vector>

namespace toto::tdbsql {

struct ShellOptions {
  std::string Location;
  bool HasCommand = false;
  std::string Command;
  bool Csv = false;
  bool ReadOnly = false;
  std::vector<std::pair<std::string, std::string>> Passwords;  // table, password
};

// Raises toto::tools::CommandError (kind Usage) naming what is wrong.
ShellOptions ParseShellOptions(const std::vector<std::string>& args);

extern const char* const kShellUsage;

}  // namespace toto::tdbsql
