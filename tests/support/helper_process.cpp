/*
 * Registers helper bodies by name, starts the running test program again as a child that runs one
 * of them, and waits for or kills that child. SpawnHelper passes "--toto-helper", the name and the
 * arguments to a new copy of the executable, whose main hands them to RunHelper. HelperProcess
 * owns the child's pid and sets it to -1 once the child is reaped, so each child is waited for at
 * most once and the destructor leaves no child running.
 */
#include "tests/support/helper_process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <spawn.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace toto::test {
namespace {
// A function-local static, so registrations made by static objects in other translation units find
// the map already built, whatever their order of initialization.
std::map<std::string, HelperFn>& Registry() {
  static std::map<std::string, HelperFn> registry;
  return registry;
}

int DecodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child killed by signal 9 decodes to 137, the same as a shell reports it.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}
}  // namespace

HelperRegistration::HelperRegistration(const char* name, HelperFn fn) { Registry()[name] = fn; }

int RunHelper(const std::string& name, const std::vector<std::string>& args) {
  auto it = Registry().find(name);
  if (it == Registry().end()) {
    std::fprintf(stderr, "unknown test helper '%s'\n", name.c_str());
    return 127;
  }
  return it->second(args);
}

HelperProcess::HelperProcess(HelperProcess&& other) noexcept : FPid(other.FPid) { other.FPid = -1; }

HelperProcess& HelperProcess::operator=(HelperProcess&& other) noexcept {
  if (this != &other) {
    // The child this object owned is killed and reaped before another is taken over, so no helper
    // is left running without an owner.
    if (FPid > 0) {
      Kill(SIGKILL);
      Wait();
    }
    FPid = other.FPid;
    other.FPid = -1;
  }
  return *this;
}

HelperProcess::~HelperProcess() {
  if (FPid > 0) {
    Kill(SIGKILL);
    int status;
    waitpid(FPid, &status, 0);
  }
}

int HelperProcess::Wait(std::chrono::milliseconds timeout) {
  if (FPid <= 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  for (;;) {
    // WNOHANG polls without blocking, so the deadline can be checked between tries every 2 ms;
    // EINTR only leads to another try.
    pid_t r = waitpid(FPid, &status, WNOHANG);
    if (r == FPid) {
      FPid = -1;
      return DecodeStatus(status);
    }
    if (r < 0 && errno != EINTR) {
      FPid = -1;
      return -1;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      // After the deadline the child is killed and then reaped with a blocking wait, so it leaves
      // no zombie; the timeout is reported as -1.
      Kill(SIGKILL);
      waitpid(FPid, &status, 0);
      FPid = -1;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void HelperProcess::Kill(int signal) {
  if (FPid > 0) ::kill(FPid, signal);
}

HelperProcess SpawnHelper(const std::string& name, const std::vector<std::string>& args) {
  // Both argv[0] and the executable are /proc/self/exe, the running binary on Linux, so the child
  // is this test program; its main sees "--toto-helper" in argv[1] and the name in argv[2].
  std::vector<std::string> argv_strings = {"/proc/self/exe", "--toto-helper", name};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), environ);
  if (rc != 0) throw std::runtime_error("posix_spawn failed for helper " + name);
  return HelperProcess(pid);
}

bool WaitForFile(const std::string& path, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  struct stat st;
  while (::stat(path.c_str(), &st) != 0) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace toto::test
