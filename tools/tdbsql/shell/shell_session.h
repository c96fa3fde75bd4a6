#pragma once
// One session of the handle interface on one database, as tdbsql uses it: open the
// database, open password-protected tables, run one statement at a time and hand its
// result rows to a writer. Every failure is a SessionError carrying the engine's
// message; a syntax error also carries the row and column inside the statement.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "tools/tdbsql/shell/result_writer.h"

namespace toto::tdbsql {

class SessionError : public std::runtime_error {
 public:
  SessionError(const std::string& message, int row = 0, int column = 0)
      : std::runtime_error(message), Row(row), Column(column) {}
  int Row;     // 0: the failure has no place in the text
  int Column;
};

struct StatementOutcome {
  bool HasResult = false;
  std::int32_t RowsAffected = 0;
};

class ShellSession {
 public:
  // `path`: an absolute location.
  ShellSession(const std::string& path, bool readOnly);
  ~ShellSession();
  ShellSession(const ShellSession&) = delete;
  ShellSession& operator=(const ShellSession&) = delete;

  // Opens a table with its password; statements then use the open table.
  void OpenTable(const std::string& name, const std::string& password);
  // Prepares and executes one statement; a result is written through `writer`.
  StatementOutcome Run(const std::string& sql, ResultWriter& writer);

 private:
  // The message of a failed call: the API code's text and the engine's error.
  std::string Failure(std::int16_t apiCode) const;
  void WriteResult(int statementHdl, ResultWriter& writer);

  int FSession = 0;
};

}  // namespace toto::tdbsql
