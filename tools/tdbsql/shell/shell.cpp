/*
 * Runs the tdbsql command. It parses the arguments, takes the script from -c or standard input,
 * opens the database and any password tables through ShellSession, then cuts the script with
 * SplitStatements and runs the pieces in order. Output sits between the session and the chosen
 * table or CSV writer, adding the empty lines between results and the row-count messages. The
 * first failing statement ends the run and reports its position in the whole script. Every other
 * failure is caught in RunShell and becomes one message and an exit code.
 */
#include "tools/tdbsql/shell/shell.h"

#include <cctype>
#include <exception>
#include <new>

#include "engine/storage/errors/exceptions.h"
#include "tools/common/bounded_input.h"
#include "tools/common/command_main.h"
#include "tools/tdbsql/shell/database_location.h"
#include "tools/tdbsql/shell/shell_options.h"
#include "tools/tdbsql/shell/shell_session.h"
#include "tools/tdbsql/shell/statement_splitter.h"

namespace toto::tdbsql {
namespace {

// These are the exit codes RunShell returns. A usage error gives 2 and also prints the usage text;
// any other failure of the run gives 1.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
// A script of statements is text typed or generated for a look into a database;
// anything beyond this is no script.
constexpr std::size_t kMaxScript = 64u << 20;

// Reads in 64 KiB chunks. The gcount test keeps the last, short chunk, whose read sets failbit at
// end of input. The size is checked after each append, so the limit can be passed by less than one
// chunk before the script is refused.
std::string ReadScript(std::istream& in) {
  std::string script;
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    script.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (script.size() > kMaxScript)
      throw tools::CommandError(tools::Failure::BadInput,
                                "the statements are longer than " + tools::DescribeSize(kMaxScript));
  }
  // End of input also sets failbit, so only badbit marks a failed read.
  if (in.bad()) throw tools::CommandError(tools::Failure::Unreadable, "cannot read the statements");
  return script;
}

// The first word of a statement, after blanks and comments, in upper case.
std::string FirstWord(const std::string& sql) {
  // Blanks, line comments and block comments are skipped in any order. When a comment has no end,
  // find gives npos, the loop stops and the word is empty.
  std::size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
    } else if ((c == '-' || c == '/') && i + 1 < sql.size() && sql[i + 1] == c) {
      i = sql.find('\n', i);
    } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
      i = sql.find("*/", i + 2);
      if (i != std::string::npos) i += 2;
    } else {
      break;
    }
  }
  std::string word;
  // Only letters are taken. For "  -- note\n insert into T" the word is INSERT, and for "(SELECT"
  // it is empty.
  for (; i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i])); ++i)
    word += static_cast<char>(std::toupper(static_cast<unsigned char>(sql[i])));
  return word;
}

bool IsWriteStatement(const std::string& sql) {
  const std::string word = FirstWord(sql);
  // Only these three statements get a row-count message; other statements without a result print
  // nothing.
  return word == "INSERT" || word == "UPDATE" || word == "DELETE";
}

// The statements' outputs in turn. A result stands apart from what came before by an
// empty line; the row counts of write statements follow each other directly and go
// to standard error with CSV.
class Output final : public ResultWriter {
 public:
  Output(std::ostream& out, std::ostream& err, bool csv)
      : FOut(out), FErr(err), FCsv(csv), FWriter(csv ? MakeCsvWriter(out) : MakeTableWriter(out)) {}

  void Begin(const std::vector<std::string>& names, const std::vector<bool>& numeric) override {
    // The first result gets no empty line before it. In CSV the separator is CR LF, like the
    // writer's own lines.
    if (FLast != Last::Nothing) FOut << (FCsv ? "\r\n" : "\n");
    FLast = Last::Result;
    FWriter->Begin(names, numeric);
  }
  void Row(const std::vector<Cell>& cells) override { FWriter->Row(cells); }
  void End() override { FWriter->End(); }

  void RowsAffected(std::int32_t rows) {
    std::ostream& to = FCsv ? FErr : FOut;
    // In table form a message right after a result gets an empty line. Messages after messages, or
    // at the start, get none.
    if (!FCsv && FLast == Last::Result) to << "\n";
    to << rows << (rows == 1 ? " row affected\n" : " rows affected\n");
    if (!FCsv) FLast = Last::Message;
  }

 private:
  // The kind of the last output decides whether a separating empty line is due. With CSV, messages
  // go to standard error and leave this unchanged, so only results are separated there.
  enum class Last { Nothing, Result, Message };
  std::ostream& FOut;
  std::ostream& FErr;
  bool FCsv;
  std::unique_ptr<ResultWriter> FWriter;
  Last FLast = Last::Nothing;
};

int Run(const ShellOptions& options, std::istream& in, std::ostream& out, std::ostream& err) {
  const std::string script = options.HasCommand ? options.Command : ReadScript(in);
  // The location is prepared and the --password tables are opened before any statement runs. The
  // location may be made only when the run is not read-only.
  const PreparedLocation location = PrepareLocation(options.Location, !options.ReadOnly);
  ShellSession session(location.Path, options.ReadOnly);
  for (const auto& [table, password] : options.Passwords) session.OpenTable(table, password);

  Output output(out, err, options.Csv);
  for (const ScriptStatement& statement : SplitStatements(script)) {
    StatementOutcome outcome;
    try {
      outcome = session.Run(statement.Text, output);
    } catch (const SessionError& e) {
      // A syntax error carries a place inside the statement, which is mapped into the script. Any
      // other failure points at the statement's first token.
      const ScriptPosition at = e.Row > 0 ? ToScriptPosition(statement, e.Row, e.Column)
                                          : ScriptPosition{statement.Row, statement.Column};
      // Flushing first puts the output of earlier statements ahead of the error message when both
      // streams reach the same terminal.
      out.flush();
      err << "tdbsql: row " << at.Row << ", column " << at.Column << ": " << e.what() << "\n";
      return kExitFailed;
    }
    // A statement with a result set never prints a row count. The count appears only for INSERT,
    // UPDATE and DELETE.
    if (!outcome.HasResult && IsWriteStatement(statement.Text)) output.RowsAffected(outcome.RowsAffected);
  }
  return 0;
}

}  // namespace

int RunShell(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  // This stays 1 when Run throws, so every caught failure other than a usage error exits with 1.
  int result = kExitFailed;
  try {
    result = Run(ParseShellOptions(args), in, out, err);
  } catch (const tools::CommandError& e) {
    err << "tdbsql: " << e.what() << "\n";
    // Only a usage error adds the usage text and exits with 2, and it returns before the output
    // check below.
    if (e.Kind() == tools::Failure::Usage) {
      err << kShellUsage;
      return kExitUsage;
    }
    return kExitFailed;
  } catch (const SessionError& e) {
    err << "tdbsql: " << e.what() << "\n";
  } catch (const tdb::ETdbEngine& e) {
    err << "tdbsql: " << e.what() << "\n";
  } catch (const std::bad_alloc&) {
    err << "tdbsql: out of memory\n";
  } catch (const std::exception& e) {
    err << "tdbsql: " << e.what() << "\n";
  }
  // The flush and stream-state check run after success and after the caught failures alike. An
  // unwritable standard output therefore turns exit 0 into 1.
  out.flush();
  if (!out) {
    err << "tdbsql: cannot write the output\n";
    return kExitFailed;
  }
  return result;
}

}  // namespace toto::tdbsql
