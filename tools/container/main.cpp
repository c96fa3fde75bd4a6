// tdbcontainer: maintenance of a single-file container.
//
//   tdbcontainer create   CONTAINER
//   tdbcontainer import   CONTAINER [--to DIR] OSPATH...
//   tdbcontainer list     CONTAINER [DIR]
//   tdbcontainer export   CONTAINER OSDIR [MASK]     (MASK default "\*", recursive)
//   tdbcontainer check    CONTAINER
//   tdbcontainer compress CONTAINER
//
// Paths inside the container may use '/' or '\'. Exit codes: 0 done, 1 the operation
// failed, the check found defects or the output could not be written, 2 usage error
// (also an argument longer than 4096 bytes).
#include <cstdio>
#include <string>
#include <vector>

#include "tools/common/arguments.h"
#include "tools/common/command_main.h"
#include "tools/container/container_commands.h"

namespace {

int Usage(const char* message) {
  std::fprintf(stderr,
               "tdbcontainer: %s\n"
               "usage: tdbcontainer create CONTAINER\n"
               "       tdbcontainer import CONTAINER [--to DIR] OSPATH...\n"
               "       tdbcontainer list CONTAINER [DIR]\n"
               "       tdbcontainer export CONTAINER OSDIR [MASK]\n"
               "       tdbcontainer check CONTAINER\n"
               "       tdbcontainer compress CONTAINER\n",
               message);
  return 2;
}

int Run(const std::vector<std::string>& a) {
  using namespace tdbcontainer;
  if (a.size() < 2) return Usage("a command and a container are needed");
  const std::string& cmd = a[0];
  const std::string& container = a[1];
  if (cmd == "create") return a.size() == 2 ? Create(container) : Usage("create takes no more arguments");
  if (cmd == "check") return a.size() == 2 ? Check(container) : Usage("check takes no more arguments");
  if (cmd == "compress")
    return a.size() == 2 ? Compress(container) : Usage("compress takes no more arguments");
  if (cmd == "list") {
    if (a.size() > 3) return Usage("list takes one directory");
    return List(container, a.size() == 3 ? ContainerPath(a[2]) : "");
  }
  if (cmd == "export") {
    if (a.size() < 3 || a.size() > 4) return Usage("export needs an output directory and an optional mask");
    return Export(container, a[2], a.size() == 4 ? ContainerPath(a[3]) : "\\*");
  }
  if (cmd == "import") {
    std::string target;
    std::vector<std::string> sources;
    for (std::size_t i = 2; i < a.size(); ++i) {
      if (a[i] == "--to") {
        if (++i == a.size()) return Usage("--to needs a directory");
        target = ContainerPath(a[i]);
      } else {
        sources.push_back(a[i]);
      }
    }
    if (sources.empty()) return Usage("import needs files or directories");
    return Import(container, sources, target);
  }
  return Usage(("unknown command " + cmd).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  constexpr toto::tools::ExitCodes codes{.Usage = 2, .BadInput = 1, .Unreadable = 1, .Failed = 1};
  return toto::tools::RunCommand("tdbcontainer", codes, [&] {
    toto::tools::CheckArgumentLengths(argc, argv);
    return Run(std::vector<std::string>(argv + 1, argv + argc));
  });
}
