// tdbcontainer_crash: kills a process that is changing a container at a random
// moment, then checks the container, round after round.
//
//   tdbcontainer_crash [--rounds N] [--seed S] [--dir DIR]
//
// Each round starts this program again as a child ("--child CONTAINER SEED") that
// creates, writes, resizes and deletes files without end; after a random pause the
// child gets SIGKILL, and the container is reopened and checked (PerformCheck) and
// every file read. Every defect is printed. A damaged container is replaced by a new
// one for the next round, so that rounds do not inherit damage. Exit code 0 when no
// round ended with defects, 1 otherwise, 2 for a usage error, 3 when the test could
// not run (the directory cannot be made, the report cannot be written, ...).
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/storage/container/compound_file_intf.h"
#include "engine/storage/errors/exceptions.h"
#include "tools/common/arguments.h"
#include "tools/common/command_main.h"
#include "tools/container_crash/crash_child.h"

namespace {

using toto::tools::CommandError;
using toto::tools::Failure;
using toto::tools::ParseWholeNumber;

pid_t StartChild(const std::string& container, std::uint32_t seed) {
  const pid_t pid = fork();
  // Never pass -1 on to kill(): that would signal every process of the user.
  if (pid < 0)
    throw CommandError(Failure::Failed, std::string("cannot start a child: ") + std::strerror(errno));
  if (pid == 0) {
    const std::string s = std::to_string(seed);
    execl("/proc/self/exe", "tdbcontainer_crash", "--child", container.c_str(), s.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// Opens the container and reads every file; problems count as defects. Counts the
// files found, to show that the child got some work done.
int ReadEverything(const std::string& container, std::vector<std::string>& problems,
                   int& files) {
  tdb::TdwCompoundFileIntf cf(container);
  try {
    cf.Open();
    std::vector<std::string> dirs{""};
    std::vector<char> buf(8192);
    for (std::size_t d = 0; d < dirs.size(); ++d) {
      tdb::TdwFindFileRec rec;
      for (bool ok = cf.FindFirstFile(dirs[d] + "\\*", tdb::faAnyFile, rec); ok;
           ok = cf.FindNextFile(rec)) {
        const std::string path = dirs[d] + "\\" + rec.Name;
        if (rec.Attr & tdb::faDirectory) {
          dirs.push_back(path);
          continue;
        }
        ++files;
        const int h = cf.OpenFile(path, tdb::fmOpenRead | tdb::fmShareDenyNone);
        if (h < 0) {
          problems.push_back(path + ": cannot open");
          continue;
        }
        const std::int64_t size = cf.GetFileSize(h);
        for (std::int64_t pos = 0; pos < size; pos += 8192)
          if (cf.FileRead(h, buf.data(), 8192, pos) <= 0) {
            problems.push_back(path + ": cannot read at " + std::to_string(pos));
            break;
          }
        cf.CloseFile(h);
      }
    }
    cf.Close();
  } catch (const std::exception& e) {
    problems.push_back(std::string("reading failed: ") + e.what());
  }
  return int(problems.size());
}

constexpr const char* kUsage =
    "usage: tdbcontainer_crash [--rounds N (50 to 1000000)] [--seed S] [--dir DIR]";

std::uint32_t ParseSeed(const std::string& text) {
  return std::uint32_t(ParseWholeNumber(text, "the seed", 0, UINT32_MAX));
}

int Run(int argc, char** argv) {
  toto::tools::CheckArgumentLengths(argc, argv);
  if (argc == 4 && std::string(argv[1]) == "--child")
    return tdbcrash::RunChild(argv[2], ParseSeed(argv[3]));
  int rounds = 50;
  std::uint32_t seed = 4711;
  std::string dir = "build/crash";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) throw CommandError(Failure::Usage, a + " needs a value\n" + kUsage);
    if (a == "--rounds") rounds = int(ParseWholeNumber(argv[++i], "--rounds", 50, 1000000));
    else if (a == "--seed") seed = ParseSeed(argv[++i]);
    else if (a == "--dir") dir = argv[++i];
    else throw CommandError(Failure::Usage, "unknown option " + a + "\n" + kUsage);
  }
  std::filesystem::create_directories(dir);
  const std::string container = dir + "/crash.tdbd";
  std::printf("crash test: %d rounds, seed %u, container %s\n", rounds, seed, container.c_str());
  // A report that cannot be written ends the test before its rounds are spent.
  toto::tools::CheckOutputWritten();
  std::mt19937 rng(seed);
  std::map<std::string, int> kinds;
  int damagedRounds = 0;
  bool fresh = true;
  for (int round = 1; round <= rounds; ++round) {
    if (fresh) {
      tdb::TdwCompoundFileIntf(container).NewFile();
      fresh = false;
    }
    const std::uint32_t childSeed = rng();
    const int pauseMs = 20 + int(rng() % 400);
    const pid_t pid = StartChild(container, childSeed);
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    std::vector<std::pair<std::string, std::string>> defects;
    int count = 0;
    try {
      tdb::TdwCompoundFileIntf cf(container);
      count = cf.PerformCheck([&](const std::string& f, const std::string& m) {
        defects.emplace_back(f, m);
      });
    } catch (const std::exception& e) {
      defects.emplace_back("<container>", std::string("check failed: ") + e.what());
      count = 1;
    }
    std::vector<std::string> problems;
    int files = 0;
    if (count == 0) ReadEverything(container, problems, files);
    std::printf("round %2d: child seed %u, killed after %d ms%s, %d files: %d defect%s\n", round,
                childSeed, pauseMs, killed ? "" : " (child had ended by itself)", files,
                count + int(problems.size()), count + problems.size() == 1 ? "" : "s");
    for (const auto& [f, m] : defects) {
      std::printf("    %s: %s\n", f.c_str(), m.c_str());
      // Group by message without numbers.
      std::string kind;
      for (char c : m) kind += (c >= '0' && c <= '9') ? '#' : c;
      while (kind.find("##") != std::string::npos) kind.erase(kind.find("##"), 1);
      ++kinds[kind];
    }
    for (const std::string& p : problems) {
      std::printf("    %s\n", p.c_str());
      ++kinds["read problem"];
    }
    toto::tools::CheckOutputWritten();
    if (count + problems.size() > 0) {
      ++damagedRounds;
      fresh = true;
    }
  }
  std::printf("\n%d of %d rounds ended with defects (seed %u)\n", damagedRounds, rounds, seed);
  for (const auto& [k, n] : kinds) std::printf("  %4d x %s\n", n, k.c_str());
  return damagedRounds == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  constexpr toto::tools::ExitCodes codes{.Usage = 2, .BadInput = 2, .Unreadable = 3, .Failed = 3};
  return toto::tools::RunCommand("tdbcontainer_crash", codes, [&] { return Run(argc, argv); });
}
