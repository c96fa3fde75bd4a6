// The statement operations of the handle interface: statement handles 1 … 65535 name
// statements of the sessions' catalogs. A statement's result is read through a cursor
// ("ResultTable") with a table handle of its own; unpreparing or closing the statement
// closes that cursor first.
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/access/cursor/cursor.h"
#include "engine/access/errors/access_exceptions.h"
#include "engine/access/errors/api_messages.h"
#include "engine/access/query/result_set.h"
#include "engine/access/query/statement.h"
#include "engine/access/session/api_internal.h"
#include "engine/access/session/session.h"
#include "engine/access/session/session_list.h"

namespace tdb {
namespace {

// Statement handles stop at this count: once every slot from 1 to 65535 holds a statement, the
// free-slot search in TdbStatementCreate reaches 65536 and raises engine error 99.
constexpr int kMaxStatements = 65535;
// Result codes of this file alongside the kApi ones: −47 comes from TdbStatementExecute when a
// lock cannot be had, −19 from TdbStatementOpenResult when the statement has no result relation.
constexpr TdbResult kTableLocked = -47;
constexpr TdbResult kNoResult = -19;

// One slot per statement handle. A slot whose Statement is null is free and is reused by
// TdbStatementCreate; Session is the handle used to reach the owning session on each call and to
// find its statements when it closes.
struct TStatementSlot {
  int Session = 0;
  std::unique_ptr<TTdbStatement> Statement;
  std::vector<int> ResultCursors;  // table handles on the result
  int ErrorRow = 0, ErrorColumn = 0;  // of the last parse error
};

// Function-local statics are built on first use, so neither the lock nor the table depends on the
// order in which other files run their static initialisers.
std::mutex& SlotsSync() {
  static std::mutex m;
  return m;
}
// Indexed by statement handle. Slots are emptied but never removed, so a handle keeps its index;
// the unique_ptr keeps each slot at a fixed address while the vector grows.
std::vector<std::unique_ptr<TStatementSlot>>& Slots() {
  static std::vector<std::unique_ptr<TStatementSlot>> slots = [] {
    std::vector<std::unique_ptr<TStatementSlot>> v;
    v.push_back(std::make_unique<TStatementSlot>());  // handle 0 names none
    return v;
  }();
  return slots;
}

// Null for 0, negative or out-of-range handles and for freed slots. The lock covers only the
// lookup, not the use of the returned slot.
TStatementSlot* Find(int statementHdl) {
  std::lock_guard<std::mutex> guard(SlotsSync());
  auto& slots = Slots();
  if (statementHdl <= 0 || statementHdl >= static_cast<int>(slots.size())) return nullptr;
  TStatementSlot& slot = *slots[static_cast<std::size_t>(statementHdl)];
  return slot.Statement != nullptr ? &slot : nullptr;
}

// Runs body on the statement's session. Engine errors become the last error and
// `failure`; any other exception is engine error 123 and −102. A call that only reads
// the statement's state (engineWork false) leaves the last error as it is when it
// succeeds, so the error of a failed call can still be read after it.
template <typename Body>
TdbResult OnStatement(int statementHdl, TdbResult failure, Body&& body, bool engineWork = true) {
  TStatementSlot* slot = Find(statementHdl);
  if (slot == nullptr) return kApiInvalidStatementHandle;
  TTdbLocalSession* session = TTdbSessionList::Instance().Get(slot->Session);
  // A valid handle whose session is gone or closed reports the same code as an unknown handle.
  if (session == nullptr || !session->IsOpen()) return kApiInvalidStatementHandle;
  TTdbLastError& last = session->Services().LastError;
  try {
    // Clearing first means a successful engine call leaves no stale error behind.
    if (engineWork) last.Clear();
    return body(*slot, *session);
  } catch (const ETdbEngine& e) {
    last.Record(e);
    return failure;
  } catch (const std::exception& e) {
    last.Record(123, {Arg(std::string(e.what()))});
    return kApiEngineCrash;
  }
}

// Read-only calls: they fail with kApiEngineError and keep the last error of an earlier failed
// call readable.
template <typename Body>
TdbResult InspectStatement(int statementHdl, Body&& body) {
  return OnStatement(statementHdl, kApiEngineError, std::forward<Body>(body), false);
}

// Closing goes through TdbCursorClose so each table handle is freed as well; clearing the list
// keeps later calls from closing the same handles again.
void CloseResultCursors(TStatementSlot& slot) {
  for (int cursor : slot.ResultCursors) TdbCursorClose(cursor);
  slot.ResultCursors.clear();
}

}  // namespace

// Matching slots are gathered under the lock, then closed without it; the lock is taken again only
// to move each statement out of its slot.
void CloseSessionStatements(int sessionHdl) {
  std::vector<TStatementSlot*> closing;
  {
    std::lock_guard<std::mutex> guard(SlotsSync());
    for (auto& slot : Slots())
      if (slot->Statement != nullptr && slot->Session == sessionHdl) closing.push_back(slot.get());
  }
  for (TStatementSlot* slot : closing) {
    CloseResultCursors(*slot);
    std::unique_ptr<TTdbStatement> statement;
    {
      std::lock_guard<std::mutex> guard(SlotsSync());
      // Moving the statement out makes the slot free for Find and TdbStatementCreate before the
      // statement itself is destroyed.
      statement = std::move(slot->Statement);
    }
    // Destroying the statement inside RunOnSession turns a failure during destruction into the
    // session's last error.
    RunOnSession(sessionHdl, kApiEngineError, [&](TTdbLocalSession&) -> TdbResult {
      statement.reset();
      return 0;
    });
  }
}

// The handle is zeroed first so it reads 0 on any failure. The lowest free slot is reused: with
// slots 0–3 in the table and slot 2 freed, the new handle is 2; with none free, a slot is appended
// and the handle is 4.
TdbResult TdbStatementCreate(int sessionHdl, int& statementHdl) {
  statementHdl = 0;
  TTdbLocalSession* session = TTdbSessionList::Instance().Get(sessionHdl);
  if (session == nullptr || !session->IsOpen()) return kApiInvalidSessionHandle;
  return RunOnSession(sessionHdl, kApiEngineError, [&](TTdbLocalSession& s) -> TdbResult {
    auto statement = std::make_unique<TTdbStatement>(s.Catalog());
    std::lock_guard<std::mutex> guard(SlotsSync());
    auto& slots = Slots();
    std::size_t free = 1;
    while (free < slots.size() && slots[free]->Statement != nullptr) ++free;
    // Raised inside RunOnSession, this reaches the caller as kApiEngineError with engine error 99
    // as the last error.
    if (free > static_cast<std::size_t>(kMaxStatements)) throw ETdbEngine(99);
    if (free == slots.size()) slots.push_back(std::make_unique<TStatementSlot>());
    slots[free]->Session = sessionHdl;
    slots[free]->Statement = std::move(statement);
    statementHdl = static_cast<int>(free);
    return 0;
  });
}

// Result cursors close before the statement they read from, and the statement is destroyed only
// after its slot has been freed under the lock.
TdbResult TdbStatementClose(int statementHdl) {
  return OnStatement(statementHdl, kApiEngineError, [&](TStatementSlot& slot, TTdbLocalSession&) -> TdbResult {
    CloseResultCursors(slot);
    std::unique_ptr<TTdbStatement> statement;
    {
      std::lock_guard<std::mutex> guard(SlotsSync());
      statement = std::move(slot.Statement);
    }
    statement.reset();
    return 0;
  });
}

// New text drops the old result, so its cursors close first. A compiler error stores its line and
// character before being rethrown, and it surfaces as kApiSqlSyntaxError; any other failure leaves
// the position at 0, 0.
TdbResult TdbStatementSetText(int statementHdl, const std::u16string& sql) {
  return OnStatement(statementHdl, kApiSqlSyntaxError, [&](TStatementSlot& slot, TTdbLocalSession&) -> TdbResult {
    CloseResultCursors(slot);
    slot.ErrorRow = slot.ErrorColumn = 0;
    try {
      slot.Statement->SetText(sql);
    } catch (const ETdbCompilerError& e) {
      slot.ErrorRow = e.ErrorLineNo;
      slot.ErrorColumn = e.ErrorCharNo;
      throw;
    }
    return 0;
  });
}

// Zeroed first, so an invalid handle yields 0, 0.
TdbResult TdbStatementGetErrorPosition(int statementHdl, int& row, int& column) {
  row = column = 0;
  return InspectStatement(statementHdl, [&](TStatementSlot& slot, TTdbLocalSession&) -> TdbResult {
    row = slot.ErrorRow;
    column = slot.ErrorColumn;
    return 0;
  });
}

TdbResult TdbStatementAddParameter(int statementHdl, const std::u16string& name, int typeCode, int size) {
  return OnStatement(statementHdl, kApiEngineError, [&](TStatementSlot& slot, TTdbLocalSession&) -> TdbResult {
    slot.Statement->AddParameter(name, typeCode, size);
    return 0;
  });
}

// Any cursorType other than keyset or live result prepares a static result. The session's
// AutoCreateIndexes setting is copied on each prepare, so a change to it applies from the next
// prepare onwards.
TdbResult TdbStatementPrepare(int statementHdl, int cursorType) {
  return OnStatement(statementHdl, kApiCannotPrepareSql, [&](TStatementSlot& slot, TTdbLocalSession& s) -> TdbResult {
    CloseResultCursors(slot);
    const TTdbCursorType type = cursorType == kTdbCursorKeySet       ? tctKeySet
                                : cursorType == kTdbCursorLiveResult ? tctLiveResult
                                                                     : tctStatic;
    slot.Statement->SetAutoCreateIndexes(s.Services().AutoCreateIndexes);
    slot.Statement->Prepare(type);
    return 0;
  });
}

TdbResult TdbStatementUnprepare(int statementHdl) {
  return OnStatement(statementHdl, kApiEngineError, [&](TStatementSlot& slot, TTdbLocalSession&) -> TdbResult {
    CloseResultCursors(slot);
    slot.Statement->Unprepare();
    return 0;
  });
}

TdbResult TdbStatementIsPrepared(int statementHdl, bool& prepared) {
  prepared = false;
  return InspectStatement(statementHdl, [&](TStatementSlot& slot, TTdbLocalSession&) -> TdbResult {
    prepared = slot.Statement->Prepared();
    return 0;
  });
}

// A parameter with no type keeps TdbParameterInfo's default TypeCode and Size.
TdbResult TdbStatementGetParameters(int statementHdl, std::vector<TdbParameterInfo>& parameters) {
  parameters.clear();
  return InspectStatement(statementHdl, [&](TStatementSlot& slot, TTdbLocalSession&) -> TdbResult {
    for (const TTdbSqlVariable& v : slot.Statement->Parameters().Items()) {
      TdbParameterInfo info;
      info.Name = v.Name;
      if (v.Type != nullptr) {
        info.TypeCode = v.Type->GetColumnType();
        info.Size = v.Type->GetSize();
      }
      parameters.push_back(std::move(info));
    }
    return 0;
  });
}

TdbResult TdbStatementSetParamValue(int statementHdl, const std::u16string& name, const std::u16string& text,
                                    int length) {
  return OnStatement(statementHdl, kApiEngineError, [&](TStatementSlot& slot, TTdbLocalSession&) -> TdbResult {
    slot.Statement->Parameters().SetText(name, text, length);
    return 0;
  });
}

TdbResult TdbStatementSetParamBytes(int statementHdl, const std::u16string& name, const std::string& bytes) {
  return OnStatement(statementHdl, kApiEngineError, [&](TStatementSlot& slot, TTdbLocalSession&) -> TdbResult {
    slot.Statement->Parameters().SetBytes(name, bytes);
    return 0;
  });
}

TdbResult TdbStatementClearParams(int statementHdl) {
  return OnStatement(statementHdl, kApiEngineError, [&](TStatementSlot& slot, TTdbLocalSession&) -> TdbResult {
    slot.Statement->Parameters().ClearValues();
    return 0;
  });
}

// An unprepared statement returns kApiExecuteSqlError without raising, so the last error stays
// cleared.
TdbResult TdbStatementExecute(int statementHdl, std::int32_t& rowsAffected) {
  rowsAffected = 0;
  return OnStatement(statementHdl, kApiCannotExecuteSql, [&](TStatementSlot& slot, TTdbLocalSession&) -> TdbResult {
    if (!slot.Statement->Prepared()) return kApiExecuteSqlError;
    try {
      rowsAffected = slot.Statement->Execute();
    } catch (const ETdbEngine& e) {
      // Locks that cannot be had are told apart from other failures.
      if (e.ErrorCode() == 104 || e.ErrorCode() == 105 || e.ErrorCode() == 110) {
        TTdbLocalSession* s = TTdbSessionList::Instance().Get(slot.Session);
        s->Services().LastError.Record(e);
        return kTableLocked;
      }
      throw;
    }
    // Cursors on the result see the new rows.
    for (int cursor : slot.ResultCursors) {
      bool rebuilt = false;
      TdbCursorRefresh(cursor, true, rebuilt);
    }
    return 0;
  });
}

TdbResult TdbStatementHasResult(int statementHdl, bool& hasResult) {
  hasResult = false;
  return InspectStatement(statementHdl, [&](TStatementSlot& slot, TTdbLocalSession&) -> TdbResult {
    hasResult = slot.Statement->Result() != nullptr;
    return 0;
  });
}

// Each call opens a new cursor with its own table handle. It is tracked in ResultCursors, so
// closing, unpreparing, re-preparing or new text closes it. An index of 0 means no result
// relation.
TdbResult TdbStatementOpenResult(int statementHdl, int& cursorHdl) {
  cursorHdl = 0;
  return OnStatement(statementHdl, kApiEngineError, [&](TStatementSlot& slot, TTdbLocalSession& s) -> TdbResult {
    const int idx = slot.Statement->ResultRltnIdx();
    if (idx == 0) return kNoResult;
    cursorHdl = AddSessionCursor(slot.Session, std::make_unique<TTdbCursor>(s.Catalog(), idx, u"ResultTable"));
    slot.ResultCursors.push_back(cursorHdl);
    return 0;
  });
}

// False both when there is no result and when the result is not live.
TdbResult TdbStatementResultIsLive(int statementHdl, bool& live) {
  live = false;
  return InspectStatement(statementHdl, [&](TStatementSlot& slot, TTdbLocalSession&) -> TdbResult {
    const TTdbResultSet* r = slot.Statement->Result();
    live = r != nullptr && r->Live();
    return 0;
  });
}

}  // namespace tdb
