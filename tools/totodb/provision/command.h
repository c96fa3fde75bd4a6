#pragma once
// The totodb command line: arguments without the program name, messages to `out` and
// `err`; returns the exit code (0 done, 1 refused or differences found, 2 usage or
// failure).
#include <ostream>
#include <string>
#include <vector>

namespace toto::provision {

int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace toto::provision
