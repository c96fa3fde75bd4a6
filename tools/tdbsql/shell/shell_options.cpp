/*
 * Turns the tdbsql arguments into ShellOptions in one pass, with the arguments in any order. The
 * first argument that is not an option is the location, and each option that takes a value
 * consumes the next argument. Every mistake raises a CommandError of kind Usage, which RunShell
 * answers with the usage text and exit code 2.
 */
#include "tools/tdbsql/shell/shell_options.h"

#include "tools/common/arguments.h"
#include "tools/common/command_main.h"

namespace toto::tdbsql {

using toto::tools::CommandError;
using toto::tools::Failure;

const char* const kShellUsage =
    "usage: tdbsql LOCATION [-c SQL] [--csv] [--read-only] [--password TABLE=PASSWORD]...\n"
    "Runs the SQL statements given with -c, or read from standard input and separated by\n"
    "\";\", against the database at LOCATION (a container file or a directory; a missing\n"
    "location is made as an empty database: a container when it ends in \".tdbd\", else a\n"
    "directory; not with --read-only). Results print as an aligned table, or as CSV with\n"
    "--csv.\n";

ShellOptions ParseShellOptions(const std::vector<std::string>& args) {
  ShellOptions o;
  bool haveLocation = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An argument longer than tools::kMaxArgumentLength is refused and named by its 1-based
    // position.
    if (a.size() > tools::kMaxArgumentLength)
      throw CommandError(Failure::Usage, "argument " + std::to_string(i + 1) + " is too long");
    // A value must be the next argument, and it is taken as it stands, even when it starts with
    // "-".
    const bool hasValue = i + 1 < args.size();
    if (a == "--csv") {
      o.Csv = true;
    } else if (a == "--read-only") {
      o.ReadOnly = true;
    } else if (a == "-c") {
      if (!hasValue) throw CommandError(Failure::Usage, "-c needs an SQL text");
      if (o.HasCommand) throw CommandError(Failure::Usage, "-c given twice");
      o.HasCommand = true;
      o.Command = args[++i];
    } else if (a == "--password") {
      if (!hasValue) throw CommandError(Failure::Usage, "--password needs TABLE=PASSWORD");
      const std::string& v = args[++i];
      // The split is at the first "=", so "T=a=b" gives table "T" and password "a=b". An empty
      // table name is refused; an empty password is allowed.
      const std::size_t eq = v.find('=');
      if (eq == std::string::npos || eq == 0)
        throw CommandError(Failure::Usage, "--password needs TABLE=PASSWORD, not \"" + v + "\"");
      o.Passwords.emplace_back(v.substr(0, eq), v.substr(eq + 1));
    } else if (a.size() > 1 && a[0] == '-') {
      throw CommandError(Failure::Usage, "unknown option " + a);
    } else if (!haveLocation) {
      haveLocation = true;
      o.Location = a;
    } else {
      throw CommandError(Failure::Usage, "more than one location: " + a);
    }
  }
  // An empty string given as the location counts as none.
  if (!haveLocation || o.Location.empty()) throw CommandError(Failure::Usage, "no database location given");
  return o;
}

}  // namespace toto::tdbsql
