// tdbsql: runs SQL statements against a database of the engine (see shell/shell.h for
// the command line).
#include <iostream>
#include <string>
#include <vector>

#include "tools/tdbsql/shell/shell.h"

int main(int argc, char** argv) {
  return toto::tdbsql::RunShell(std::vector<std::string>(argv + 1, argv + argc), std::cin, std::cout, std::cerr);
}
