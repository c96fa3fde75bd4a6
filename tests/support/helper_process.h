#pragma once
// Multi-process tests: a test program re-runs itself as a helper process.
//
//   TOTO_TEST_HELPER(writer) { ... return 0; }       // argc/argv: the helper's own args
//   auto p = toto::test::SpawnHelper("writer", {dir, "3"});
//   EXPECT_EQ(p.Wait(), 0);
//
// The helper body runs instead of the test suite when the program is started with
// "--toto-helper <name> args...". Its return value is the process exit code.
#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace toto::test {

using HelperFn = int (*)(const std::vector<std::string>& args);

struct HelperRegistration {
  HelperRegistration(const char* name, HelperFn fn);
};

// Runs the named helper; returns its exit code, or 127 when no helper has that name.
int RunHelper(const std::string& name, const std::vector<std::string>& args);

class HelperProcess {
 public:
  HelperProcess() = default;
  explicit HelperProcess(pid_t pid) : FPid(pid) {}
  HelperProcess(HelperProcess&& other) noexcept;
  HelperProcess& operator=(HelperProcess&& other) noexcept;
  HelperProcess(const HelperProcess&) = delete;
  HelperProcess& operator=(const HelperProcess&) = delete;
  ~HelperProcess();  // kills and reaps a helper that is still running

  pid_t Pid() const { return FPid; }
  bool Running() const { return FPid > 0; }
  // Waits for the exit; returns the exit code, or 128 + signal number when killed.
  // With a timeout, a helper still running afterwards is killed and -1 is returned.
  int Wait(std::chrono::milliseconds timeout = std::chrono::milliseconds(120000));
  void Kill(int signal);

 private:
  pid_t FPid = -1;
};

HelperProcess SpawnHelper(const std::string& name, const std::vector<std::string>& args = {});

// Polls until the file exists; false after the timeout.
bool WaitForFile(const std::string& path,
                 std::chrono::milliseconds timeout = std::chrono::milliseconds(30000));

}  // namespace toto::test

#define TOTO_TEST_HELPER_CAT2(a, b) a##b
#define TOTO_TEST_HELPER_CAT(a, b) TOTO_TEST_HELPER_CAT2(a, b)
#define TOTO_TEST_HELPER(name)                                                              \
  static int TotoHelper_##name(const std::vector<std::string>& args);                       \
  static ::toto::test::HelperRegistration TOTO_TEST_HELPER_CAT(TotoHelperReg_, name)(#name, \
                                                                         &TotoHelper_##name); \
  static int TotoHelper_##name([[maybe_unused]] const std::vector<std::string>& args)
