// The handle interface: every call classifies its handle, runs the engine operation,
// records a failure as the session's last error and returns an API code.
#include "engine/access/session/api.h"

#include <cstring>
#include <functional>

#include "engine/access/errors/api_messages.h"
#include "engine/access/session/api_internal.h"
#include "engine/access/session/session_list.h"
#include "engine/storage/types/win1252.h"

namespace tdb {

// Runs body on the session; a failure becomes the session's last error and `failure`.
TdbResult RunOnSession(int sessionHdl, TdbResult failure, TSessionBody body) {
  TTdbLocalSession* session = TTdbSessionList::Instance().Get(sessionHdl);
  // With no session there is nowhere to record an error, so the code is returned directly.
  if (session == nullptr) return kApiInvalidSessionHandle;
  return RunOnSession(*session, failure, body);
}

TdbResult RunOnSession(TTdbLocalSession& session, TdbResult failure, TSessionBody body) {
  // The last error persists in the session's services until a later call clears it or records over
  // it.
  TTdbLastError& last = session.Services().LastError;
  try {
    // Most calls find it clear already (one per fetched record, say).
    if (last.Code() != 0 || !last.Message().empty() || !last.ErrorLine().empty() || last.ErrorLineNo() != 0 ||
        last.ErrorPos() != 0)
      last.Clear();
    // The body's own return value passes through unchanged. Negative codes it returns without
    // throwing, such as kBufferTooSmall, leave the last error clear.
    return body(session);
  } catch (const ETdbEngine& e) {
    // An engine error keeps its own code and arguments.
    last.Record(e);
    return failure;
  } catch (const std::exception& e) {
    // Failures of lower layers that are no engine errors keep their text.
    last.Record(52, {Arg(std::string(e.what()))});
    return failure;
  }
}

namespace {

constexpr TdbResult kOutOfMemory = -2;
constexpr TdbResult kCannotOpenTable = -1;
constexpr TdbResult kWrongPassword = -12;
constexpr TdbResult kCouldNotCreateTable = -14;
constexpr TdbResult kIndexMissing = -16;
constexpr TdbResult kInvalidRelationHandle = -17;
constexpr TdbResult kInvalidIndexDefinition = -18;
constexpr TdbResult kCannotDeleteRecord = -20;
constexpr TdbResult kRestructuringFailed = -21;
constexpr TdbResult kTableAccessNotPossible = -31;
constexpr TdbResult kCannotDeleteTable = -51;
constexpr TdbResult kCouldNotCreateSession = -53;
constexpr TdbResult kCannotCreateFile = -54;
constexpr TdbResult kDatabaseNotFound = -58;
constexpr TdbResult kRecordMissing = -11;
constexpr TdbResult kBufferTooSmall = -103;

template <typename Body>
TdbResult OnSession(int sessionHdl, TdbResult failure, Body&& body) {
  // Lets each entry point pass any lambda where a TSessionBody is expected.
  return RunOnSession(sessionHdl, failure, body);
}

struct RelationRef {
  TTdbLocalSession* Session = nullptr;
  int RltnIdx = 0;
};

RelationRef DecodeRelation(int relationHdl) {
  RelationRef ref;
  if (relationHdl <= 0) return ref;
  // A handle packs the session and the catalog slot. For session 3 and slot 5 the handle is (3 -
  // 1) * 256 + 5 = 517, which decodes as 517 % 256 = 5 and 517 / 256 + 1 = 3.
  const int idx = relationHdl % 256;
  ref.Session = TTdbSessionList::Instance().Get(relationHdl / 256 + 1);
  // Any failed test clears the session, and the caller then answers kInvalidRelationHandle.
  if (ref.Session == nullptr || !ref.Session->IsOpen() || idx < 1 || idx > TTdbCatalog::kMaxRelations ||
      ref.Session->Catalog().GetRelation(idx) == nullptr) {
    ref.Session = nullptr;
    return ref;
  }
  ref.RltnIdx = idx;
  return ref;
}

// Runs body on the relation's base table; failures as OnSession.
template <typename Body>
TdbResult OnRelation(int relationHdl, TdbResult failure, Body&& body) {
  RelationRef ref = DecodeRelation(relationHdl);
  if (ref.Session == nullptr) return kInvalidRelationHandle;
  // Going through the session handle makes failures land in the owning session's last error.
  return OnSession(ref.Session->Handle(), failure, [&](TTdbLocalSession& s) -> TdbResult {
    return body(s, *s.Catalog().GetRelation(ref.RltnIdx), ref.RltnIdx);
  });
}

TdbResult RequireSize(TTdbBaseTable& t, std::size_t size) {
  // With a record size of 120, a 100-byte buffer gives -103, and the callers return that before
  // touching the table.
  return size < static_cast<std::size_t>(t.GetRecordSize()) ? kBufferTooSmall : 0;
}

// A record buffer refers to memo and blob chains by their first block. A buffer read
// from one record and written as another would make two records share a chain, and
// changing or deleting one would free the other's value: every reference that is not
// the written record's own (`stored`, none when appending) is handed to the table as a
// value of its own, which it writes into a new chain.
TTdbBlobDataList ForeignValues(TTdbBaseTable& t, const std::uint8_t* buffer, const std::uint8_t* stored) {
  TTdbBlobDataList values;
  const auto& columns = t.GetDefs().ColumnDefs;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const TTdbColumnDef& c = *columns[i];
    const int code = c.GetColumnType();
    if (code != ctMemo && code != ctWideMemo && code != ctBlob) continue;
    const TTdbDataType& type = *c.DataType;
    // A null column holds no chain, so there is nothing to copy.
    if (type.IsNull(c.Field(buffer))) continue;
    const std::int64_t first = type.GetInteger(c.Field(buffer));
    // The same first block as the stored record means the chain is the record's own, so it is left
    // in place. When appending, stored is null and every non-null reference is read out as a value
    // of its own.
    if (stored != nullptr && !type.IsNull(c.Field(stored)) && type.GetInteger(c.Field(stored)) == first) continue;
    TTdbBlobData value;
    // FieldNo is the 1-based column number, which the read calls below also take.
    value.FieldNo = static_cast<std::int32_t>(i + 1);
    if (code == ctMemo) {
      value.AnsiData = t.ReadMemoString(buffer, value.FieldNo);
    } else if (code == ctWideMemo) {
      value.WideData = t.ReadWideMemo(buffer, value.FieldNo);
    } else {
      const std::vector<std::uint8_t> bytes = t.ReadBlobData(buffer, value.FieldNo);
      // Blob bytes are carried in AnsiData as raw bytes.
      value.AnsiData.assign(bytes.begin(), bytes.end());
    }
    values.push_back(std::move(value));
  }
  return values;
}

}  // namespace

const char* TdbApiMessage(TdbResult code) { return ApiCodeMessage(code); }

TdbResult TdbSessionCreate(int& sessionHdl) {
  sessionHdl = TTdbSessionList::Instance().Create();
  // Any handle that is not positive is reported as out of memory.
  return sessionHdl > 0 ? 0 : kOutOfMemory;
}

TdbResult TdbSessionDelete(int sessionHdl) {
  // The session's statements and cursors are closed first, while the handle still names the
  // session.
  CloseSessionStatements(sessionHdl);
  CloseSessionCursors(sessionHdl);
  return TTdbSessionList::Instance().Delete(sessionHdl) ? 0 : kApiInvalidSessionHandle;
}

TdbResult TdbGetLastError(int sessionHdl, std::int16_t& code, std::string& message) {
  // This call goes straight to the session list rather than through RunOnSession, so reading the
  // error does not clear it.
  TTdbLocalSession* session = TTdbSessionList::Instance().Get(sessionHdl);
  if (session == nullptr) return kApiInvalidSessionHandle;
  code = session->Services().LastError.Code();
  message = session->Services().LastError.Message();
  return 0;
}

TdbResult TdbSessionSetSettings(int sessionHdl, const TdbSessionSettings& settings) {
  // The values are copied as given; nothing is checked here.
  return OnSession(sessionHdl, kApiEngineError, [&](TTdbLocalSession& s) -> TdbResult {
    TTdbServices& v = s.Services();
    v.Settings.CaseSensitive = settings.CaseSensitive;
    v.Settings.LockTimeoutMs = settings.LockTimeoutMs;
    v.Settings.IndexPageSize = settings.IndexPageSize;
    v.Settings.BlobBlockSize = settings.BlobBlockSize;
    v.AutoCreateIndexes = settings.AutoCreateIndexes;
    return 0;
  });
}

TdbResult TdbDatabaseOpen(int sessionHdl, const std::string& location, std::uint32_t flags,
                          const std::u16string& password, int cacheSizeKb,
                          std::uint32_t* effectiveFlags) {
  // Each attempt catches the engine error itself. Codes 37 and 38 become kDatabaseNotFound and any
  // other becomes kCouldNotCreateSession, and the error is recorded just as RunOnSession would
  // record it.
  auto attempt = [&](std::uint32_t f) {
    return OnSession(sessionHdl, kCouldNotCreateSession, [&](TTdbLocalSession& s) -> TdbResult {
      try {
        s.OpenDatabase(location, f, password, cacheSizeKb);
      } catch (const ETdbEngine& e) {
        s.Services().LastError.Record(e);
        return e.ErrorCode() == 37 || e.ErrorCode() == 38 ? kDatabaseNotFound : kCouldNotCreateSession;
      }
      // The flags reported are those that succeeded, which are widened after a retry.
      if (effectiveFlags != nullptr) *effectiveFlags = f;
      return 0;
    });
  };
  TdbResult rc = attempt(flags);
  // The retry is made only when the caller asked for neither read-only nor exclusive access. Flags
  // of 0 are retried as read-only plus exclusive.
  if (rc == kDatabaseNotFound && (flags & (kTdbOpenReadOnly | kTdbOpenExclusive)) == 0) {
    TdbResult retry = attempt(flags | kTdbOpenReadOnly | kTdbOpenExclusive);
    if (retry == 0) return 0;
  }
  // If the retry also fails, the first attempt's code is returned, while the last error holds the
  // retry's failure.
  return rc;
}

TdbResult TdbDatabaseClose(int sessionHdl) {
  CloseSessionStatements(sessionHdl);
  CloseSessionCursors(sessionHdl);
  return OnSession(sessionHdl, kApiEngineError, [](TTdbLocalSession& s) -> TdbResult {
    s.CloseDatabase();
    return 0;
  });
}

TdbResult TdbDatabaseCreate(int sessionHdl, const std::string& location, bool singleFile) {
  return OnSession(sessionHdl, kCannotCreateFile, [&](TTdbLocalSession&) -> TdbResult {
    // Creation is static. The session only carries the error report.
    TTdbLocalSession::CreateDatabase(location, singleFile);
    return 0;
  });
}

TdbResult TdbDatabaseGetType(int sessionHdl, int& databaseType) {
  return OnSession(sessionHdl, kApiEngineError, [&](TTdbLocalSession& s) -> TdbResult {
    // The catalog's result is discarded. The call is kept for its effects, and any engine error it
    // raises becomes this call's failure.
    s.Catalog();
    databaseType = s.DatabaseType() == dbtSingleFile ? 1 : 0;
    return 0;
  });
}

TdbResult TdbDatabaseRefresh(int sessionHdl, bool& changed) {
  return OnSession(sessionHdl, kApiEngineError, [&](TTdbLocalSession& s) -> TdbResult {
    changed = s.RefreshTables();
    return 0;
  });
}

TdbResult TdbDatabaseGetTableNames(int sessionHdl, std::u16string& names) {
  return OnSession(sessionHdl, kApiEngineError, [&](TTdbLocalSession& s) -> TdbResult {
    names = s.Catalog().GetTableNames();
    return 0;
  });
}

TdbResult TdbDatabaseCloseUnusedTables(int sessionHdl) {
  return OnSession(sessionHdl, kApiEngineError, [&](TTdbLocalSession& s) -> TdbResult {
    s.Catalog().CloseUnneededTables(false, false);
    return 0;
  });
}

TdbResult TdbTableCreate(int sessionHdl, TTdbTableDefinition& definition) {
  return OnSession(sessionHdl, kCouldNotCreateTable, [&](TTdbLocalSession& s) -> TdbResult {
    s.Catalog().CreateTable(definition);
    return 0;
  });
}

TdbResult TdbTableDelete(int sessionHdl, const std::u16string& name) {
  return OnSession(sessionHdl, kCannotDeleteTable, [&](TTdbLocalSession& s) -> TdbResult {
    s.Catalog().DeleteTable(name);
    return 0;
  });
}

TdbResult TdbTableRename(int sessionHdl, const std::u16string& name, const std::u16string& newName) {
  return OnSession(sessionHdl, kApiEngineError, [&](TTdbLocalSession& s) -> TdbResult {
    s.Catalog().RenameTable(name, newName);
    return 0;
  });
}

TdbResult TdbTableAlter(int sessionHdl, const std::u16string& name, TTdbTableDefinition& definition) {
  return OnSession(sessionHdl, kRestructuringFailed, [&](TTdbLocalSession& s) -> TdbResult {
    s.Catalog().AlterTable(name, definition);
    return 0;
  });
}

TdbResult TdbSystemTableRows(int sessionHdl, const std::u16string& name,
                             std::vector<std::vector<std::u16string>>& rows) {
  return OnSession(sessionHdl, kCannotOpenTable, [&](TTdbLocalSession& s) -> TdbResult {
    rows = s.Catalog().SystemTableRows(name);
    return 0;
  });
}

TdbResult TdbRelationOpen(int sessionHdl, const std::u16string& name, const std::u16string& password,
                          std::uint32_t rights, int& relationHdl) {
  // The handle is cleared first, so every failure leaves it 0.
  relationHdl = 0;
  return OnSession(sessionHdl, kCannotOpenTable, [&](TTdbLocalSession& s) -> TdbResult {
    try {
      int idx = 0;
      try {
        idx = s.Catalog().OpenTable(name, password, rights);
      } catch (const ETdbEngine& e) {
        // A table that cannot be written is opened without the write rights.
        if (e.ErrorCode() != 115) throw;
        // Only error 115 triggers the second attempt, which keeps every right outside
        // kAllTableRights.
        idx = s.Catalog().OpenTable(name, password, rights & ~kAllTableRights);
      }
      // The inverse of DecodeRelation: session 2 and slot 3 give 259.
      relationHdl = (s.Handle() - 1) * 256 + idx;
      return 0;
    } catch (const ETdbEngine& e) {
      s.Services().LastError.Record(e);
      if (e.ErrorCode() == 38) return kWrongPassword;
      if (e.ErrorCode() == 94) return kOutOfMemory;
      return kCannotOpenTable;
    }
  });
}

TdbResult TdbRelationClose(int relationHdl) {
  return OnRelation(relationHdl, kApiEngineError, [](TTdbLocalSession& s, TTdbBaseTable&, int idx) -> TdbResult {
    // Once the slot is closed, the handle fails DecodeRelation, because GetRelation no longer
    // returns a relation for it.
    s.Catalog().CloseRelation(idx);
    return 0;
  });
}

TdbResult TdbRelationGetInfo(int relationHdl, std::int32_t& recordSize, std::int32_t& recordCount) {
  return OnRelation(relationHdl, kApiEngineError, [&](TTdbLocalSession&, TTdbBaseTable& t, int) -> TdbResult {
    recordSize = t.GetRecordSize();
    recordCount = t.GetRecordCount();
    return 0;
  });
}

std::vector<TdbColumnInfo> RelationColumnInfos(const TTdbRelation& relation) {
  std::vector<TdbColumnInfo> columns;
  for (const auto& c : relation.GetDefs().ColumnDefs)
    columns.push_back({c->Name, c->GetColumnType(), c->Position, c->Size, c->Nullable()});
  return columns;
}

TdbResult TdbRelationGetColumns(int relationHdl, std::vector<TdbColumnInfo>& columns) {
  return OnRelation(relationHdl, kApiEngineError, [&](TTdbLocalSession&, TTdbBaseTable& t, int) -> TdbResult {
    columns = RelationColumnInfos(t);
    return 0;
  });
}

TdbResult TdbRelationRead(int relationHdl, std::int32_t recNo, std::uint8_t* buffer, std::size_t size) {
  return OnRelation(relationHdl, kRecordMissing, [&](TTdbLocalSession&, TTdbBaseTable& t, int) -> TdbResult {
    // The buffer must hold at least GetRecordSize bytes before anything is read into it.
    if (TdbResult rc = RequireSize(t, size); rc < 0) return rc;
    t.ReadRecord(recNo, buffer);
    return 0;
  });
}

TdbResult TdbRelationInitRecord(int relationHdl, std::uint8_t* buffer, std::size_t size) {
  return OnRelation(relationHdl, kApiCouldNotWriteRecord, [&](TTdbLocalSession&, TTdbBaseTable& t, int) -> TdbResult {
    if (TdbResult rc = RequireSize(t, size); rc < 0) return rc;
    t.InitRecord(buffer);
    return 0;
  });
}

TdbResult TdbRelationAppend(int relationHdl, const std::uint8_t* buffer, std::size_t size,
                            std::int32_t& recNo) {
  return OnRelation(relationHdl, kApiCouldNotWriteRecord, [&](TTdbLocalSession&, TTdbBaseTable& t, int) -> TdbResult {
    if (TdbResult rc = RequireSize(t, size); rc < 0) return rc;
    // Every memo or blob reference in the buffer belongs to some other record or none, so each is
    // copied.
    const TTdbBlobDataList values = ForeignValues(t, buffer, nullptr);
    // A null pointer rather than an empty list is passed when there is nothing to hand over.
    recNo = t.AppendRecord(buffer, values.empty() ? nullptr : &values);
    return 0;
  });
}

TdbResult TdbRelationReplace(int relationHdl, std::int32_t recNo, const std::uint8_t* buffer,
                             std::size_t size) {
  return OnRelation(relationHdl, kApiCouldNotWriteRecord, [&](TTdbLocalSession&, TTdbBaseTable& t, int) -> TdbResult {
    if (TdbResult rc = RequireSize(t, size); rc < 0) return rc;
    std::vector<std::uint8_t> stored(static_cast<std::size_t>(t.GetRecordSize()));
    // The stored record is read first to learn which chains are the record's own. A missing record
    // fails here, before anything is written.
    t.ReadRecord(recNo, stored.data());
    const TTdbBlobDataList values = ForeignValues(t, buffer, stored.data());
    t.ReplaceRecord(recNo, buffer, values.empty() ? nullptr : &values);
    return 0;
  });
}

TdbResult TdbRelationDelete(int relationHdl, std::int32_t recNo) {
  return OnRelation(relationHdl, kCannotDeleteRecord, [&](TTdbLocalSession&, TTdbBaseTable& t, int) -> TdbResult {
    t.DeleteRecord(recNo);
    return 0;
  });
}

TdbResult TdbRelationEmpty(int relationHdl) {
  return OnRelation(relationHdl, kCannotDeleteRecord, [&](TTdbLocalSession&, TTdbBaseTable& t, int) -> TdbResult {
    t.ClearDat();
    return 0;
  });
}

TdbResult TdbRelationLockRecord(int relationHdl, std::int32_t recNo) {
  return OnRelation(relationHdl, kTableAccessNotPossible, [&](TTdbLocalSession& s, TTdbBaseTable& t, int) -> TdbResult {
    // The session's address is the owner, so all relation handles of one session hold record locks
    // as the same owner.
    t.LockRecordForEdit(recNo, &s);
    return 0;
  });
}

TdbResult TdbRelationUnlockRecord(int relationHdl, std::int32_t recNo) {
  return OnRelation(relationHdl, kApiEngineError, [&](TTdbLocalSession& s, TTdbBaseTable& t, int) -> TdbResult {
    // Unlocking uses the same owner as LockRecordForEdit, namely the session.
    t.EndEdit(recNo, &s);
    return 0;
  });
}

TdbResult TdbRelationSetUseEditLocks(int relationHdl, bool useEditLocks) {
  return OnRelation(relationHdl, kApiEngineError, [&](TTdbLocalSession&, TTdbBaseTable& t, int) -> TdbResult {
    t.SetUseEditLocks(useEditLocks);
    return 0;
  });
}

TdbResult TdbRelationResolveIndex(int relationHdl, const std::u16string& indexName, int& indexNo) {
  return OnRelation(relationHdl, kIndexMissing, [&](TTdbLocalSession& s, TTdbBaseTable&, int idx) -> TdbResult {
    indexNo = s.Catalog().ResolveIndexName(idx, indexName);
    return 0;
  });
}

TdbResult TdbRelationFindIndex(int relationHdl, const std::u16string& indexSpec, bool allowCreate,
                               int& indexNo, bool& reverse) {
  return OnRelation(relationHdl, kInvalidIndexDefinition, [&](TTdbLocalSession& s, TTdbBaseTable&, int idx) -> TdbResult {
    // allowCreate maps to the tifoCreate flag. Without it, no flags are passed.
    TTdbIndexChoice choice = s.Catalog().FindIndex(idx, indexSpec, allowCreate ? tifoCreate : 0u);
    // A negative index number means no index served the specification. It is raised as error 6
    // with the specification text, and the caller receives kInvalidIndexDefinition.
    if (choice.IndexNo < 0) throw ETdbEngine(6, {Arg(WideToUtf8(indexSpec))});
    indexNo = choice.IndexNo;
    reverse = choice.Reverse;
    return 0;
  });
}


}  // namespace tdb
