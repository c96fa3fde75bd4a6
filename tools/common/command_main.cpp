/*
 * Runs a command body through RunCommand, which turns each exception into one standard-error line
 * and an exit code. Standard output is then checked on every path, whether the body returned or
 * threw. CheckOutputWritten may also be called during the run, and the final check repeats it.
 */
#include "tools/common/command_main.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>

namespace toto::tools {

int ExitCodes::Of(Failure kind) const {
  switch (kind) {
    case Failure::Usage: return Usage;
    case Failure::BadInput: return BadInput;
    case Failure::Unreadable: return Unreadable;
    // Failed shares the final return, which also covers any value outside the enumerators.
    case Failure::Failed: break;
  }
  return Failed;
}

void CheckOutputWritten() {
  // errno is cleared so that a stale value from earlier calls is not reported as the flush error.
  errno = 0;
  std::cout.flush();
  const bool flushed = std::fflush(stdout) == 0;
  const int error = errno;
  // The error flag stays set when an earlier write of a full buffer failed.
  if (flushed && !std::ferror(stdout) && std::cout.good()) return;
  throw OutputError(error != 0 ? std::strerror(error) : "write error");
}

int RunCommand(const char* name, const ExitCodes& codes, const std::function<int()>& body) {
  auto report = [&](const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", name, message.c_str());
  };
  int result = codes.Failed;
  bool outputReported = false;
  try {
    result = body();
  } catch (const OutputError& e) {
    report(e.what());
    outputReported = true;
  } catch (const CommandError& e) {
    report(e.what());
    result = codes.Of(e.Kind());
  } catch (const std::bad_alloc&) {
    report("out of memory");
  } catch (const std::exception& e) {
    report(e.what());
  } catch (...) {
    report("failed with an unknown exception");
  }
  try {
    CheckOutputWritten();
  } catch (const OutputError& e) {
    if (!outputReported) report(e.what());
    // A body that already failed keeps its own exit code; only a result of 0 is replaced by the
    // output failure's code.
    if (result == 0) result = codes.Of(e.Kind());
  }
  return result;
}

}  // namespace toto::tools
