#pragma once
// The handle interface: the flat operations through which the dataset layer reaches
// the engine. It is the one seam between the dataset components and the engine's
// sessions, catalogs, relations, cursors and statements.
//
// Handles are small positive integers; 0 or a negative value means none:
//   session    1 … 100, the slot in the process's session list;
//   relation   (session − 1) × 256 + relation index, the relation index (1 … 254)
//              being the table's slot in its session's catalog;
//   cursor     1 … 65535 (table handles; their operations join with the cursors);
//   statement  1 … 65535 (their operations join with query execution).
//
// Every operation catches every failure, records the engine error as the session's
// last error (TdbGetLastError reads it) and returns a 16-bit API code: 0 (or a
// positive value) for success, a negative code of the API code table for failure
// (TdbApiMessage gives its text). Invalid handles: −105 session, −17 relation, −101
// cursor (table), −104 statement.
//
//   int session = 0;
//   TdbSessionCreate(session);
//   if (TdbDatabaseOpen(session, "/data/Toto.tdbd", 0, u"", 40960) < 0) {
//     std::int16_t code; std::string message;
//     TdbGetLastError(session, code, message);   // e.g. 37 "File not found …"
//   }
//   int rel = 0;
//   TdbRelationOpen(session, u"Reihen_Wo", u"", kTdbAllRights, rel);
#include <cstdint>
#include <string>
#include <vector>

#include "engine/access/schema/index_specification.h"
#include "engine/access/schema/table_definition.h"

namespace tdb {

using TdbResult = std::int16_t;

// Database open flags.
constexpr std::uint32_t kTdbOpenReadOnly = 0x01;
constexpr std::uint32_t kTdbOpenExclusive = 0x02;
constexpr std::uint32_t kTdbOpenSecureFlush = 0x04;
constexpr std::uint32_t kTdbOpenSharedReadOnly = 0x08;
// Table access rights (append, edit, delete, index).
constexpr std::uint32_t kTdbAllRights = 0x0F;

// The message of an API code ("Unknown error" for codes not in the table).
const char* TdbApiMessage(TdbResult code);

// ---- Sessions ---------------------------------------------------------------------
TdbResult TdbSessionCreate(int& sessionHdl);                     // −2 when 100 exist
TdbResult TdbSessionDelete(int sessionHdl);
// The session's last engine error: code (0: none) and message.
TdbResult TdbGetLastError(int sessionHdl, std::int16_t& code, std::string& message);

struct TdbSessionSettings {
  bool CaseSensitive = false;
  bool AutoCreateIndexes = true;
  std::uint32_t LockTimeoutMs = 20000;
  int IndexPageSize = 4096;
  int BlobBlockSize = 512;
};
TdbResult TdbSessionSetSettings(int sessionHdl, const TdbSessionSettings& settings);

// ---- Databases --------------------------------------------------------------------
// Opens the session's database at an absolute location (a container file, a name to
// which ".tdbd" is added, or a directory). "Database not found" (−58) when the
// location has no database (engine errors 37 and 38), "Could not create session" (−53)
// for every other failure. When the first try gives −58 and neither read-only nor
// exclusive was asked, it is tried again read-only and exclusive (a read-only medium);
// effectiveFlags tells what was opened.
TdbResult TdbDatabaseOpen(int sessionHdl, const std::string& location, std::uint32_t flags,
                          const std::u16string& password, int cacheSizeKb,
                          std::uint32_t* effectiveFlags = nullptr);
TdbResult TdbDatabaseClose(int sessionHdl);
// Makes an empty database at an absolute location: a new container with 8192-byte
// pages (".tdbd" appended without extension; an existing file or directory fails) or a
// directory. The session needs no open database. −54 on failure.
TdbResult TdbDatabaseCreate(int sessionHdl, const std::string& location, bool singleFile);
// 0 directory, 1 single file.
TdbResult TdbDatabaseGetType(int sessionHdl, int& databaseType);
// Every open table checks whether another client changed it; changed tells.
TdbResult TdbDatabaseRefresh(int sessionHdl, bool& changed);
TdbResult TdbDatabaseGetTableNames(int sessionHdl, std::u16string& names);
TdbResult TdbDatabaseCloseUnusedTables(int sessionHdl);
TdbResult TdbTableCreate(int sessionHdl, TTdbTableDefinition& definition);   // −14
TdbResult TdbTableDelete(int sessionHdl, const std::u16string& name);        // −51
TdbResult TdbTableRename(int sessionHdl, const std::u16string& name, const std::u16string& newName);
TdbResult TdbTableAlter(int sessionHdl, const std::u16string& name, TTdbTableDefinition& definition);  // −21
// The rows of a system table over the open tables.
TdbResult TdbSystemTableRows(int sessionHdl, const std::u16string& name,
                             std::vector<std::vector<std::u16string>>& rows);

// ---- Relations --------------------------------------------------------------------
// Opens a table by name (once per session). −12 wrong password, −2 no free slot,
// −1 any other failure.
TdbResult TdbRelationOpen(int sessionHdl, const std::u16string& name, const std::u16string& password,
                          std::uint32_t rights, int& relationHdl);
TdbResult TdbRelationClose(int relationHdl);
TdbResult TdbRelationGetInfo(int relationHdl, std::int32_t& recordSize, std::int32_t& recordCount);
// Column names, type codes, positions and sizes in record order.
struct TdbColumnInfo {
  std::u16string Name;
  int TypeCode = 0;
  int Position = 0;
  int Size = 0;
  bool Nullable = false;
};
TdbResult TdbRelationGetColumns(int relationHdl, std::vector<TdbColumnInfo>& columns);
// Record buffers hold the relation's record size (−103 when smaller). A memo or blob
// reference in a written buffer that is not the record's own (read from another record)
// is copied into a chain of the written record.
TdbResult TdbRelationRead(int relationHdl, std::int32_t recNo, std::uint8_t* buffer, std::size_t size);  // −11
TdbResult TdbRelationInitRecord(int relationHdl, std::uint8_t* buffer, std::size_t size);
TdbResult TdbRelationAppend(int relationHdl, const std::uint8_t* buffer, std::size_t size,
                            std::int32_t& recNo);                                     // −25
TdbResult TdbRelationReplace(int relationHdl, std::int32_t recNo, const std::uint8_t* buffer,
                             std::size_t size);                                       // −25
TdbResult TdbRelationDelete(int relationHdl, std::int32_t recNo);                     // −20
TdbResult TdbRelationEmpty(int relationHdl);
// Record edit locks with the session's locking time-out; −31 when the record stays
// locked by another user.
TdbResult TdbRelationLockRecord(int relationHdl, std::int32_t recNo);
TdbResult TdbRelationUnlockRecord(int relationHdl, std::int32_t recNo);
TdbResult TdbRelationSetUseEditLocks(int relationHdl, bool useEditLocks);
// The index of a name ("sys_primary" selects the primary key's); −16 when none.
TdbResult TdbRelationResolveIndex(int relationHdl, const std::u16string& indexName, int& indexNo);
// An index for an order specification, made temporarily when allowed; −18 when none.
TdbResult TdbRelationFindIndex(int relationHdl, const std::u16string& indexSpec, bool allowCreate,
                               int& indexNo, bool& reverse);

// ---- Cursors (table handles) --------------------------------------------------------
// A cursor shows a visible set of one open relation: all records, or those linked to a
// master cursor's current record, restricted by a filter, in the order of an index.
// Record buffers hold the relation's record size (−103 when smaller); the bookmark of a
// record is its record number. Closing a session or its database closes its cursors.
TdbResult TdbCursorOpen(int relationHdl, int& cursorHdl);
TdbResult TdbCursorClose(int cursorHdl);
// The record size and column list of the cursor's relation (a table or a result set).
TdbResult TdbCursorGetColumns(int cursorHdl, std::int32_t& recordSize, std::vector<TdbColumnInfo>& columns);
// Before the first / after the last visible record.
TdbResult TdbCursorFirst(int cursorHdl);
TdbResult TdbCursorLast(int cursorHdl);
// Moves by steps (0: stays and checks the current record); −11 past either end.
TdbResult TdbCursorMoveBy(int cursorHdl, std::int32_t steps);
// The current record and its number; −11 when there is none.
TdbResult TdbCursorGetRecord(int cursorHdl, std::uint8_t* buffer, std::size_t size, std::int32_t& recNo);
// MoveBy and GetRecord in one call: moves by steps, then reads the record it stands
// on; −11 past either end (nothing is read), −103 for a small buffer (before moving).
TdbResult TdbCursorMoveAndGetRecord(int cursorHdl, std::int32_t steps, std::uint8_t* buffer, std::size_t size,
                                    std::int32_t& recNo);
// Puts the cursor on a record of the visible set (−11 when it is not in it).
TdbResult TdbCursorSetRecordNo(int cursorHdl, std::int32_t recNo);
// recNo 0 and seqNo −1 when not on a record; seqNo −1 when unknown.
TdbResult TdbCursorGetRecordNo(int cursorHdl, std::int32_t& recNo, std::int32_t& seqNo);
// The size of the visible set; −1 for a filtered set over 10,000 records or more.
TdbResult TdbCursorGetRowCount(int cursorHdl, std::int32_t& count);
// Editing: Append (a linked cursor fills the link columns from the master), Edit (locks
// the record, −31 when it stays locked), the work buffer read and written in between,
// Post (−25; −57 when nothing is edited) and Cancel. Delete: −20.
TdbResult TdbCursorAppend(int cursorHdl);
TdbResult TdbCursorEdit(int cursorHdl);
TdbResult TdbCursorGetWork(int cursorHdl, std::uint8_t* buffer, std::size_t size);
TdbResult TdbCursorSetWork(int cursorHdl, const std::uint8_t* buffer, std::size_t size);
TdbResult TdbCursorPost(int cursorHdl, std::int32_t& recNo);
TdbResult TdbCursorCancel(int cursorHdl);
TdbResult TdbCursorDelete(int cursorHdl);
// Orders by a named index (−16) or by an order specification (−18 without index);
// an empty name or specification: record order.
TdbResult TdbCursorSetIndex(int cursorHdl, const std::u16string& indexName, bool reverse);
TdbResult TdbCursorSetSortOrder(int cursorHdl, const std::u16string& indexSpec);
// Links to the current record of the master cursor by "$Detail[$a]=$Master[$b]", or
// by "$Detail[]=$Master[]" along the link the two tables' link or relation columns
// define (masterHdl 0 removes the link; −50 on failure); ApplyLink follows the
// master's move.
TdbResult TdbCursorSetLink(int cursorHdl, int masterHdl, const std::u16string& linkText);
TdbResult TdbCursorApplyLink(int cursorHdl);
// A filter condition ("" clears): collected once, or tested per record (incremental).
TdbResult TdbCursorSetFilter(int cursorHdl, const std::u16string& condition, bool incremental);
// The first visible record satisfying the condition; found false keeps the position.
TdbResult TdbCursorLocate(int cursorHdl, const std::u16string& condition, bool& found);
// checkOthers: notice other sessions' and processes' changes; rebuilt tells whether
// the visible set was built again.
TdbResult TdbCursorRefresh(int cursorHdl, bool checkOthers, bool& rebuilt);
// A new record in the work buffer with the current record's values, memo and blob
// values included, and a record id of its own (−25; −11 without a current record).
TdbResult TdbCursorAppendDuplicate(int cursorHdl);
// Filters by mode: 1 a condition collected once, 15 a condition tested per record
// ("" clears either); 3, 6, 7 the visible records satisfying the condition replace,
// intersect with or are added to the marks ("" matches none). −19 for another mode.
TdbResult TdbCursorSetUserFilter(int cursorHdl, const std::u16string& condition, int mode);
// Words each visible record must contain at the start of a word of its text or memo
// columns, without regard to case ("" clears).
TdbResult TdbCursorSetWordFilter(int cursorHdl, const std::u16string& words);
// The visible set restricted to the marks (records appended meanwhile are marked).
TdbResult TdbCursorSetMarksFilter(int cursorHdl, bool on);
// Marks: record numbers of the cursor's relation (−11 for a number that names no
// record, or no current record). GotoMark stands on the n-th mark (0-based; −11 when
// there is none or it is not visible). SortMarks puts them in the ordering's order
// (record order without one). DeleteMarkedRecords deletes every marked record (−20;
// those deleted before a failure stay deleted).
TdbResult TdbCursorAddMark(int cursorHdl, std::int32_t recNo);
TdbResult TdbCursorRemoveMark(int cursorHdl, std::int32_t recNo);
TdbResult TdbCursorMark(int cursorHdl);
TdbResult TdbCursorUnmark(int cursorHdl);
TdbResult TdbCursorToggleMark(int cursorHdl);
TdbResult TdbCursorIsMarked(int cursorHdl, bool& marked);
TdbResult TdbCursorClearMarks(int cursorHdl);
TdbResult TdbCursorGotoMark(int cursorHdl, std::int32_t n);
TdbResult TdbCursorSortMarks(int cursorHdl);
TdbResult TdbCursorGetMarks(int cursorHdl, std::vector<std::int32_t>& marks);
TdbResult TdbCursorDeleteMarkedRecords(int cursorHdl, std::int32_t& deleted);
// A range on the ordering's index (kept through rebuilds, cleared with the ordering):
// the records whose key lies between the keys of two record buffers, compared on
// their first lowerLevels / upperLevels key parts (0: that side open; −103 for a
// buffer smaller than a record). −19 without an ordering or for more levels than its
// index has.
TdbResult TdbCursorSetUserRange(int cursorHdl, const std::uint8_t* lower, std::size_t lowerSize, int lowerLevels,
                                const std::uint8_t* upper, std::size_t upperSize, int upperLevels);
TdbResult TdbCursorClearUserRange(int cursorHdl);
// Memo and blob transfer of one column (fieldNo 1-based) — memos as 8-bit text with
// line breaks 13 10, wide memos as UTF-16LE bytes, blobs as bytes. Reading takes the
// current record, or while editing the work record with the values set so far;
// writing needs a pending Append or Edit (−57) and is written by Post. One transfer
// at a time per cursor: Init while one is active gives −55, the other calls without
// one −56; Append, Edit, Post and Cancel end it. A column that is no memo or blob, or
// no current record: −100 with the engine error as the session's last error.
TdbResult TdbCursorInitGetBlob(int cursorHdl, int fieldNo, std::int64_t& size);
// Copies up to count bytes from offset on; read tells how many.
TdbResult TdbCursorPerformGetBlob(int cursorHdl, std::int64_t offset, std::uint8_t* buffer, std::size_t count,
                                  std::size_t& read);
TdbResult TdbCursorDoneGetBlob(int cursorHdl);
TdbResult TdbCursorInitSetBlob(int cursorHdl, int fieldNo);
// The whole value (replacing what was set so far) / the next piece of it.
TdbResult TdbCursorSetBlob(int cursorHdl, const std::uint8_t* data, std::size_t size);
TdbResult TdbCursorSetBlobChunk(int cursorHdl, const std::uint8_t* data, std::size_t size);
// Hands the value to the work record.
TdbResult TdbCursorDoneSetBlob(int cursorHdl);
// Called with (cursor, deleted, moved) when a record moves into a deleted one's slot.
using TdbCursorChangeFunc = void (*)(int cursorHdl, std::int32_t deleted, std::int32_t moved, void* data);
TdbResult TdbCursorSetChangeCallback(int cursorHdl, TdbCursorChangeFunc callback, void* data);

// ---- Statements -------------------------------------------------------------------
// A statement holds one SQL text of the session's database (one or more statements
// separated by ";"), is prepared against the catalog, executed any number of times and
// unprepared. Changing the text or closing the statement unprepares it.
//
//   int stmt = 0;
//   TdbStatementCreate(session, stmt);
//   TdbStatementSetText(stmt, u"SELECT * FROM System WHERE ID_Verband = :V");
//   TdbStatementPrepare(stmt, kTdbCursorStatic);
//   TdbStatementSetParamValue(stmt, u"V", u"3");
//   std::int32_t rows = 0;
//   TdbStatementExecute(stmt, rows);
//   int cursor = 0;
//   TdbStatementOpenResult(stmt, cursor);   // a cursor ("ResultTable") on the result
//
// Cursor types of Prepare.
constexpr int kTdbCursorStatic = 0;
constexpr int kTdbCursorKeySet = 1;
constexpr int kTdbCursorLiveResult = 2;

TdbResult TdbStatementCreate(int sessionHdl, int& statementHdl);   // −105 bad session
TdbResult TdbStatementClose(int statementHdl);                    // −104 bad handle
// Parses the text; −59 on a syntax error (TdbStatementGetErrorPosition tells where).
TdbResult TdbStatementSetText(int statementHdl, const std::u16string& sql);
// Row and column (1-based) of the last parse error; 0, 0 when there was none.
TdbResult TdbStatementGetErrorPosition(int statementHdl, int& row, int& column);
// Declares a parameter with an engine type code and size (a second one of the same
// name is refused).
TdbResult TdbStatementAddParameter(int statementHdl, const std::u16string& name, int typeCode, int size);
// −64 when the text cannot be prepared (the engine error is the session's last error).
TdbResult TdbStatementPrepare(int statementHdl, int cursorType);
TdbResult TdbStatementUnprepare(int statementHdl);
TdbResult TdbStatementIsPrepared(int statementHdl, bool& prepared);
// The parameters the statement knows (declared, or created while preparing).
struct TdbParameterInfo {
  std::u16string Name;
  int TypeCode = -1;  // −1: no type yet
  int Size = 0;
};
TdbResult TdbStatementGetParameters(int statementHdl, std::vector<TdbParameterInfo>& parameters);
// A value as text: length −1 is null; otherwise the text in the engine's own formats
// (dates 07.03.2020). −100 when it cannot be converted.
TdbResult TdbStatementSetParamValue(int statementHdl, const std::u16string& name, const std::u16string& text,
                                    int length = 0);
// A blob or binary parameter: the bytes as given (empty sets null).
TdbResult TdbStatementSetParamBytes(int statementHdl, const std::u16string& name, const std::string& bytes);
TdbResult TdbStatementClearParams(int statementHdl);
// Runs the commands in order. rowsAffected: the rows written by write commands.
// −46 not prepared, −47 tables locked, −60 failure.
TdbResult TdbStatementExecute(int statementHdl, std::int32_t& rowsAffected);
// Whether the statement has a result (its last query command), and a cursor named
// "ResultTable" on that result, in the result's order (−19 when there is none).
TdbResult TdbStatementHasResult(int statementHdl, bool& hasResult);
TdbResult TdbStatementOpenResult(int statementHdl, int& cursorHdl);
// Whether the result can be written through (a live single-table result).
TdbResult TdbStatementResultIsLive(int statementHdl, bool& live);

}  // namespace tdb
