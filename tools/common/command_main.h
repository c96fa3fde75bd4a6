#pragma once
// The frame of every command's main: each failure ends in one line on standard error,
// "<command>: <message>", and the exit code of its kind; standard output is checked
// after the command has run, so that output that could not be written (a full disk,
// /dev/full) is a failure and not exit code 0.
//
//   int main(int argc, char** argv) {
//     return toto::tools::RunCommand("totorows", kExitCodes, [&] { return Run(argc, argv); });
//   }
#include <functional>
#include <stdexcept>
#include <string>

namespace toto::tools {

enum class Failure {
  Usage,       // wrong arguments
  BadInput,    // the input is malformed or too large
  Unreadable,  // an input file cannot be opened or read
  Failed,      // the operation failed, the output was not written, out of memory
};

// The exit code a command documents for each kind of failure.
struct ExitCodes {
  int Usage;
  int BadInput;
  int Unreadable;
  int Failed;
  int Of(Failure kind) const;
};

class CommandError : public std::runtime_error {
 public:
  CommandError(Failure kind, const std::string& message)
      : std::runtime_error(message), FKind(kind) {}
  Failure Kind() const { return FKind; }

 private:
  Failure FKind;
};

// Output that could not be written; kind Failed.
class OutputError : public CommandError {
 public:
  explicit OutputError(const std::string& reason)
      : CommandError(Failure::Failed, "cannot write the output: " + reason) {}
};

// Runs `body` and returns its exit code. A CommandError gives the code of its kind;
// std::bad_alloc "out of memory", any other exception its message, both with the
// code of Failed. When standard output cannot be written, the message "cannot write
// the output" follows, and a result of 0 becomes the code of Failed.
int RunCommand(const char* name, const ExitCodes& codes, const std::function<int()>& body);

// Flushes standard output (both the C and the C++ stream); an OutputError when
// anything written to it was lost. Long-running commands call it as they go, so that
// they stop early when nobody can read their report.
void CheckOutputWritten();

}  // namespace toto::tools
