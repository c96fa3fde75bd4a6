/*
 * Wraps the engine's handle interface for tdbsql. The constructor makes a session and opens the
 * database, OpenTable opens password-protected tables on that session, and Run takes one statement
 * through create, set text, prepare and execute. When the statement has a result, WriteResult
 * opens a cursor, hands the column names and numeric flags to the writer's Begin, passes each
 * record to Row and then calls End. HandleGuard closes the statement and cursor handles on every
 * path, and each negative return code becomes a SessionError.
 */
#include "tools/tdbsql/shell/shell_session.h"

#include <memory>
#include <vector>

#include "engine/access/session/api.h"
#include "engine/storage/types/win1252.h"

namespace toto::tdbsql {
namespace {

using namespace tdb;

constexpr int kCacheSizeKb = 40960;
// These return codes are compared against below: the first when setting the text fails as a syntax
// error, the second when moving the cursor finds no record.
constexpr TdbResult kApiSyntaxError = -59;
constexpr TdbResult kApiNoRecord = -11;

// Closes a handle when it goes out of scope.
class HandleGuard {
 public:
  HandleGuard(int handle, TdbResult (*close)(int)) : FHandle(handle), FClose(close) {}
  ~HandleGuard() {
    // A handle that is not positive is left alone.
    if (FHandle > 0) FClose(FHandle);
  }
  HandleGuard(const HandleGuard&) = delete;
  HandleGuard& operator=(const HandleGuard&) = delete;

 private:
  int FHandle;
  TdbResult (*FClose)(int);
};

}  // namespace

ShellSession::ShellSession(const std::string& path, bool readOnly) {
  if (TdbSessionCreate(FSession) < 0) throw SessionError("no free session");
  // On failure the message is built before the session is deleted, because Failure reads the last
  // error from that session. A constructor that throws runs no destructor, so the session is
  // deleted here.
  if (TdbResult rc = TdbDatabaseOpen(FSession, path, readOnly ? kTdbOpenReadOnly : 0, u"", kCacheSizeKb); rc < 0) {
    const std::string message = Failure(rc);
    TdbSessionDelete(FSession);
    throw SessionError(message);
  }
}

ShellSession::~ShellSession() { TdbSessionDelete(FSession); }

std::string ShellSession::Failure(std::int16_t apiCode) const {
  std::int16_t code = 0;
  std::string engine;
  TdbGetLastError(FSession, code, engine);
  const std::string api = TdbApiMessage(apiCode);
  // Without an engine error the API text stands alone; otherwise the two are joined as "api:
  // engine".
  return code == 0 || engine.empty() ? api : api + ": " + engine;
}

void ShellSession::OpenTable(const std::string& name, const std::string& password) {
  int relation = 0;
  // The relation handle is not kept; the open table stays with the session for later statements.
  if (TdbResult rc = TdbRelationOpen(FSession, Utf8ToWide(name), Utf8ToWide(password), kTdbAllRights, relation);
      rc < 0)
    throw SessionError("table " + name + ": " + Failure(rc));
}

StatementOutcome ShellSession::Run(const std::string& sql, ResultWriter& writer) {
  int statement = 0;
  if (TdbResult rc = TdbStatementCreate(FSession, statement); rc < 0) throw SessionError(Failure(rc));
  // The guard is made only after creation succeeded, so a failed create leaves nothing to close.
  // It also closes the statement when any later step throws.
  HandleGuard guard(statement, TdbStatementClose);
  if (TdbResult rc = TdbStatementSetText(statement, Utf8ToWide(sql)); rc < 0) {
    // The error is read first: every later call on the session starts a new one.
    std::int16_t code = 0;
    std::string engine;
    TdbGetLastError(FSession, code, engine);
    // For a syntax error the engine's text alone is the message. The row and column are read from
    // the statement and are relative to the statement text.
    const std::string message = rc == kApiSyntaxError && code != 0 ? engine : Failure(rc);
    int row = 0, column = 0;
    if (rc == kApiSyntaxError) TdbStatementGetErrorPosition(statement, row, column);
    // A syntax error's own text says what was found; its place goes in front.
    throw SessionError(message, row, column);
  }
  if (TdbResult rc = TdbStatementPrepare(statement, kTdbCursorStatic); rc < 0) throw SessionError(Failure(rc));
  StatementOutcome outcome;
  if (TdbResult rc = TdbStatementExecute(statement, outcome.RowsAffected); rc < 0) throw SessionError(Failure(rc));
  if (TdbResult rc = TdbStatementHasResult(statement, outcome.HasResult); rc < 0) throw SessionError(Failure(rc));
  if (outcome.HasResult) WriteResult(statement, writer);
  return outcome;
}

void ShellSession::WriteResult(int statementHdl, ResultWriter& writer) {
  int cursor = 0;
  if (TdbResult rc = TdbStatementOpenResult(statementHdl, cursor); rc < 0) throw SessionError(Failure(rc));
  HandleGuard guard(cursor, TdbCursorClose);
  std::int32_t recordSize = 0;
  std::vector<TdbColumnInfo> infos;
  if (TdbResult rc = TdbCursorGetColumns(cursor, recordSize, infos); rc < 0) throw SessionError(Failure(rc));
  const ResultColumns columns(std::move(infos));
  std::vector<bool> numeric;
  for (std::size_t i = 0; i < columns.Count(); ++i) numeric.push_back(columns.IsNumeric(i));
  writer.Begin(columns.Names(), numeric);
  // One buffer of the cursor's record size is reused for every row, and columns.Read decodes it
  // before the next record overwrites it.
  std::vector<std::uint8_t> record(static_cast<std::size_t>(recordSize));
  if (TdbResult rc = TdbCursorFirst(cursor); rc < 0) throw SessionError(Failure(rc));
  // The loop ends when moving returns the no-record code. Any other failure throws, and End is
  // then not called.
  for (;;) {
    TdbResult rc = TdbCursorMoveBy(cursor, 1);
    if (rc == kApiNoRecord) break;
    if (rc < 0) throw SessionError(Failure(rc));
    std::int32_t recNo = 0;
    if ((rc = TdbCursorGetRecord(cursor, record.data(), record.size(), recNo)) < 0) throw SessionError(Failure(rc));
    writer.Row(columns.Read(record.data()));
  }
  writer.End();
}

}  // namespace toto::tdbsql
