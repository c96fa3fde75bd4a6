// The cursor operations of the handle interface: table handles 1 … 65535 name cursors
// of the sessions' catalogs.
#include <memory>
#include <mutex>
#include <vector>

#include "engine/access/cursor/cursor.h"
#include "engine/access/errors/api_messages.h"
#include "engine/access/session/api_internal.h"
#include "engine/access/session/session_list.h"

namespace tdb {
namespace {

// The highest cursor handle; AddSessionCursor refuses to hand out a slot past it.
constexpr int kMaxCursors = 65535;
constexpr TdbResult kRecordMissing = -11;
constexpr TdbResult kIndexMissing = -16;
constexpr TdbResult kNotInThisContext = -19;
constexpr TdbResult kInvalidIndexDefinition = -18;
constexpr TdbResult kInvalidRelationHandle = -17;
constexpr TdbResult kCannotDeleteRecord = -20;
constexpr TdbResult kTableAccessNotPossible = -31;
constexpr TdbResult kInvalidEquateJoin = -50;
constexpr TdbResult kTransferActive = -55;
constexpr TdbResult kNoTransfer = -56;
constexpr TdbResult kNotInEditMode = -57;
constexpr TdbResult kBufferTooSmall = -103;
// The failure code of reads and moves; NavigateThen turns it into kApiEngineError when the move
// itself succeeded.
constexpr TdbResult kReadError = -201;

// One handle's entry in the process-wide list. A slot with no cursor is free and is reused by the
// next open; the slot object itself is never destroyed.
struct TCursorSlot {
  // The owning session's handle: CloseSessionCursors matches on it, and TdbCursorClose runs the
  // destruction through it.
  int Session = 0;
  // The session of the handle Session; alive while Cursor is set, because a session
  // closes its cursors before it is deleted.
  TTdbLocalSession* SessionObject = nullptr;
  // Owns the cursor; null marks the slot free, and Find then reports the handle as invalid.
  std::unique_ptr<TTdbCursor> Cursor;
};

// Slots of the process; index = handle. Cursor operations run on their session's
// thread; the mutex guards only the slot list, whose slots keep their addresses.
std::mutex& SlotsSync() {
  static std::mutex m;
  return m;
}
std::vector<std::unique_ptr<TCursorSlot>>& Slots() {
  // Built once on first use; slot 0 is a placeholder so that a handle indexes its own slot
  // directly.
  static std::vector<std::unique_ptr<TCursorSlot>> slots = [] {
    std::vector<std::unique_ptr<TCursorSlot>> v;
    v.push_back(std::make_unique<TCursorSlot>());  // handle 0 names none
    return v;
  }();
  return slots;
}

// The slot of a handle. Slots are never freed, so the thread remembers the last one it
// looked up and finds it again without the list's mutex (a dataset calls with the same
// handle for every record it fetches).
TCursorSlot* Find(int cursorHdl) {
  // Per-thread cache of the last successful lookup, so each thread keeps its own hit.
  thread_local int lastHdl = 0;
  thread_local TCursorSlot* lastSlot = nullptr;
  TCursorSlot* slot = nullptr;
  // Only a positive handle equal to the cached one takes the lock-free path; every other handle
  // goes through the mutex.
  if (cursorHdl > 0 && cursorHdl == lastHdl) {
    slot = lastSlot;
  } else {
    std::lock_guard<std::mutex> guard(SlotsSync());
    auto& slots = Slots();
    // An out-of-range handle returns null and leaves the cache as it was.
    if (cursorHdl <= 0 || cursorHdl >= static_cast<int>(slots.size())) return nullptr;
    slot = slots[static_cast<std::size_t>(cursorHdl)].get();
    lastHdl = cursorHdl;
    lastSlot = slot;
  }
  // A handle whose cursor was closed, even one still cached, counts as invalid.
  return slot->Cursor != nullptr ? slot : nullptr;
}

// Resolves the handle (−101 through kApiInvalidTableHandle when it names no open cursor) and runs
// body on the cursor's session. failure is handed to RunOnSession as the call's result when body
// fails.
template <typename Body>
TdbResult OnCursor(int cursorHdl, TdbResult failure, Body&& body) {
  TCursorSlot* slot = Find(cursorHdl);
  if (slot == nullptr) return kApiInvalidTableHandle;
  return RunOnSession(*slot->SessionObject, failure, [&](TTdbLocalSession&) -> TdbResult { return body(*slot->Cursor); });
}

// Only the lower bound matters: with a record size of 120, a 100-byte buffer gives −103, while a
// 4096-byte buffer passes and only 120 bytes of it are used.
TdbResult RequireSize(TTdbCursor& c, std::size_t size) {
  return size < c.Accessor().RecordSize() ? kBufferTooSmall : 0;
}

// `before` (a non-zero result ends the call with it), a move, then `after` on the
// cursor it left (its result is the call's). A move that fails only for the end of the
// set gives −11; other move failures −201, failures of `after` −100.
template <typename Before, typename Move, typename After>
TdbResult NavigateThen(int cursorHdl, Before&& before, Move&& move, After&& after) {
  TCursorSlot* slot = Find(cursorHdl);
  if (slot == nullptr) return kApiInvalidTableHandle;
  // Set only when the move's engine error is 19, the code MoveCursorBy and TdbCursorSetRecordNo
  // throw for leaving the visible set.
  bool pastEnd = false;
  bool moved = false;
  const TdbResult rc = RunOnSession(*slot->SessionObject, kReadError, [&](TTdbLocalSession&) -> TdbResult {
    // before runs ahead of the move, so a refusal such as a small buffer leaves the position
    // unchanged.
    if (const TdbResult refused = before(*slot->Cursor); refused != 0) return refused;
    try {
      move(slot->Cursor->Accessor());
    } catch (const ETdbEngine& e) {
      pastEnd = e.ErrorCode() == 19;
      // Rethrown so that RunOnSession records the engine error as the session's last error; rc
      // then becomes kReadError.
      throw;
    }
    // Reached only after a successful move, so a later kReadError can only have come from after.
    moved = true;
    return after(*slot->Cursor);
  });
  // End-of-set takes precedence over whatever code RunOnSession produced.
  if (pastEnd) return kRecordMissing;
  // kReadError without a completed move stays −201; with one it means after failed and becomes
  // kApiEngineError.
  return moved && rc == kReadError ? kApiEngineError : rc;
}

template <typename Move>
TdbResult Navigate(int cursorHdl, Move&& move) {
  // Does nothing and returns 0, so plain navigation succeeds with 0.
  const auto none = [](TTdbCursor&) -> TdbResult { return 0; };
  return NavigateThen(cursorHdl, none, std::forward<Move>(move), none);
}

// Moves by steps; 0 checks that the current record is still in the visible set.
void MoveCursorBy(TTdbAccessor& a, std::int32_t steps) {
  // Zero steps normally leaves the accessor where it is; a current record that is no longer valid
  // raises error 19, which the caller reports as −11.
  if (steps == 0 && !a.IsValidRecord()) throw ETdbEngine(19);
  a.MoveBy(steps);
}

// The cursor's current record into buffer (−11 when there is none); the size was
// checked before.
TdbResult CopyCheckedRecord(TTdbCursor& c, std::uint8_t* buffer, std::int32_t& recNo) {
  // Without a current record neither buffer nor recNo is touched.
  if (!c.Accessor().OnRecord()) return kRecordMissing;
  const std::uint8_t* record = c.Accessor().Record();
  // Copies exactly RecordSize bytes; callers must have run RequireSize before this.
  std::copy(record, record + c.Accessor().RecordSize(), buffer);
  recNo = c.Accessor().RecordNo();
  return 0;
}

TdbResult CopyCurrentRecord(TTdbCursor& c, std::uint8_t* buffer, std::size_t size, std::int32_t& recNo) {
  if (TdbResult rc = RequireSize(c, size); rc != 0) return rc;
  return CopyCheckedRecord(c, buffer, recNo);
}

}  // namespace

// Gathers every cursor of the session under the slot mutex and destroys them after the lock is
// released. The slots stay in the list as free slots.
void CloseSessionCursors(int sessionHdl) {
  std::vector<std::unique_ptr<TTdbCursor>> closing;
  {
    std::lock_guard<std::mutex> guard(SlotsSync());
    // Walks in handle order, so closing holds lower handles first and pop_back destroys the
    // highest handle first.
    for (auto& slot : Slots())
      if (slot->Cursor != nullptr && slot->Session == sessionHdl) closing.push_back(std::move(slot->Cursor));
  }
  // Details before their masters: a detail refers to its master until it goes.
  while (!closing.empty()) closing.pop_back();
}

// First fit from handle 1: with handles 1, 2 and 3 open and 2 closed, the next cursor gets 2.
// Throws engine error 99 for an unknown session or when all handles are taken.
int AddSessionCursor(int sessionHdl, std::unique_ptr<TTdbCursor> cursor) {
  TTdbLocalSession* session = TTdbSessionList::Instance().Get(sessionHdl);
  if (session == nullptr) throw ETdbEngine(99);
  std::lock_guard<std::mutex> guard(SlotsSync());
  auto& slots = Slots();
  std::size_t free = 1;
  while (free < slots.size() && slots[free]->Cursor != nullptr) ++free;
  // With all 65535 handles in use, free reaches 65536 and the open fails.
  if (free > static_cast<std::size_t>(kMaxCursors)) throw ETdbEngine(99);
  // The list grows by one slot only when no freed slot was found.
  if (free == slots.size()) slots.push_back(std::make_unique<TCursorSlot>());
  slots[free]->Session = sessionHdl;
  slots[free]->SessionObject = session;
  slots[free]->Cursor = std::move(cursor);
  return static_cast<int>(free);
}

TdbResult TdbCursorOpen(int relationHdl, int& cursorHdl) {
  // Cleared first, so every failure leaves 0.
  cursorHdl = 0;
  // Reverses (session − 1) × 256 + index: relation handle 515 gives session 515 / 256 + 1 = 3 and
  // index 515 % 256 = 3. A non-positive handle gives session 0, which names none.
  const int sessionHdl = relationHdl > 0 ? relationHdl / 256 + 1 : 0;
  const int idx = relationHdl > 0 ? relationHdl % 256 : 0;
  TTdbLocalSession* session = TTdbSessionList::Instance().Get(sessionHdl);
  // An unknown session, a session without an open database, an index outside the catalog's range
  // and an empty catalog slot all give −17.
  if (session == nullptr || !session->IsOpen() || idx < 1 || idx > TTdbCatalog::kMaxRelations ||
      session->Catalog().GetAnyRelation(idx) == nullptr)
    return kInvalidRelationHandle;
  // A failure while building the cursor or taking a slot, such as error 99, becomes
  // kApiEngineError.
  return RunOnSession(sessionHdl, kApiEngineError, [&](TTdbLocalSession& s) -> TdbResult {
    cursorHdl = AddSessionCursor(sessionHdl, std::make_unique<TTdbCursor>(s.Catalog(), idx));
    return 0;
  });
}

// Reads through the cursor's relation, so a result-set cursor reports the result's columns.
TdbResult TdbCursorGetColumns(int cursorHdl, std::int32_t& recordSize, std::vector<TdbColumnInfo>& columns) {
  return OnCursor(cursorHdl, kApiEngineError, [&](TTdbCursor& c) -> TdbResult {
    recordSize = c.Relation().GetRecordSize();
    columns = RelationColumnInfos(c.Relation());
    return 0;
  });
}

TdbResult TdbCursorClose(int cursorHdl) {
  TCursorSlot* slot = Find(cursorHdl);
  if (slot == nullptr) return kApiInvalidTableHandle;
  std::unique_ptr<TTdbCursor> cursor;
  {
    // One locked pass both unlinks the details and frees the slot, so no other thread sees a free
    // slot that a detail still points through.
    std::lock_guard<std::mutex> guard(SlotsSync());
    // Details linked to this cursor lose their link first.
    for (auto& other : Slots())
      if (other->Cursor != nullptr && other->Cursor->Master() == slot->Cursor.get()) other->Cursor->DropLink();
    // From here Find rejects the handle, while the cursor itself lives on until it is reset below.
    cursor = std::move(slot->Cursor);
  }
  // The slot is never freed, so reading slot->Session after the move is valid; the cursor is
  // destroyed on its session.
  return RunOnSession(slot->Session, kApiEngineError, [&](TTdbLocalSession&) -> TdbResult {
    cursor.reset();
    return 0;
  });
}

TdbResult TdbCursorFirst(int cursorHdl) {
  return Navigate(cursorHdl, [](TTdbAccessor& a) { a.ToBoT(); });
}

TdbResult TdbCursorLast(int cursorHdl) {
  return Navigate(cursorHdl, [](TTdbAccessor& a) { a.ToEoT(); });
}

TdbResult TdbCursorMoveBy(int cursorHdl, std::int32_t steps) {
  return Navigate(cursorHdl, [steps](TTdbAccessor& a) { MoveCursorBy(a, steps); });
}

// Reads the current position without moving; failures give kApiEngineError.
TdbResult TdbCursorGetRecord(int cursorHdl, std::uint8_t* buffer, std::size_t size, std::int32_t& recNo) {
  return OnCursor(cursorHdl, kApiEngineError,
                  [&](TTdbCursor& c) -> TdbResult { return CopyCurrentRecord(c, buffer, size, recNo); });
}

TdbResult TdbCursorMoveAndGetRecord(int cursorHdl, std::int32_t steps, std::uint8_t* buffer, std::size_t size,
                                    std::int32_t& recNo) {
  // The size check runs as before, so a small buffer gives −103 before any move; when the move
  // fails, after never runs and the buffer is left untouched.
  return NavigateThen(
      cursorHdl, [size](TTdbCursor& c) { return RequireSize(c, size); },
      [steps](TTdbAccessor& a) { MoveCursorBy(a, steps); },
      [&](TTdbCursor& c) -> TdbResult { return CopyCheckedRecord(c, buffer, recNo); });
}

TdbResult TdbCursorSetRecordNo(int cursorHdl, std::int32_t recNo) {
  return Navigate(cursorHdl, [recNo](TTdbAccessor& a) {
    // A record outside the visible set leaves the cursor before the first record and reports −11;
    // for recNo 0 or below the check is skipped.
    a.GotoRecord(recNo);
    if (recNo > 0 && !a.IsValidRecord()) {
      a.ToBoT();
      throw ETdbEngine(19);
    }
  });
}

TdbResult TdbCursorGetRecordNo(int cursorHdl, std::int32_t& recNo, std::int32_t& seqNo) {
  return OnCursor(cursorHdl, kApiEngineError, [&](TTdbCursor& c) -> TdbResult {
    recNo = c.Accessor().RecordNo();
    seqNo = c.Accessor().SequenceNo();
    return 0;
  });
}

TdbResult TdbCursorGetRowCount(int cursorHdl, std::int32_t& count) {
  // Fails with −201; the count may be −1 for a large filtered set.
  return OnCursor(cursorHdl, kReadError, [&](TTdbCursor& c) -> TdbResult {
    count = c.GetRecordCount();
    return 0;
  });
}

TdbResult TdbCursorAppend(int cursorHdl) {
  // Every failure of Append gives kApiCouldNotWriteRecord.
  return OnCursor(cursorHdl, kApiCouldNotWriteRecord, [](TTdbCursor& c) -> TdbResult {
    c.Append();
    return 0;
  });
}

TdbResult TdbCursorEdit(int cursorHdl) {
  // Every failure of Edit gives −31, not only a record that stays locked.
  return OnCursor(cursorHdl, kTableAccessNotPossible, [](TTdbCursor& c) -> TdbResult {
    c.Edit();
    return 0;
  });
}

TdbResult TdbCursorGetWork(int cursorHdl, std::uint8_t* buffer, std::size_t size) {
  return OnCursor(cursorHdl, kApiEngineError, [&](TTdbCursor& c) -> TdbResult {
    // The size check comes first, so a small buffer gives −103 even when nothing is being edited.
    if (TdbResult rc = RequireSize(c, size); rc != 0) return rc;
    if (c.Accessor().EditState() == esBrowse) return kNotInEditMode;
    // Copies the relation's full record size out of the work buffer.
    std::copy(c.Accessor().WorkBuffer(), c.Accessor().WorkBuffer() + c.Relation().GetRecordSize(), buffer);
    return 0;
  });
}

TdbResult TdbCursorSetWork(int cursorHdl, const std::uint8_t* buffer, std::size_t size) {
  return OnCursor(cursorHdl, kApiEngineError, [&](TTdbCursor& c) -> TdbResult {
    if (TdbResult rc = RequireSize(c, size); rc != 0) return rc;
    if (c.Accessor().EditState() == esBrowse) return kNotInEditMode;
    // Overwrites the whole work record at once; memo and blob references travel as raw bytes of
    // the buffer.
    std::copy(buffer, buffer + c.Relation().GetRecordSize(), c.Accessor().WorkBuffer());
    return 0;
  });
}

TdbResult TdbCursorPost(int cursorHdl, std::int32_t& recNo) {
  return OnCursor(cursorHdl, kApiCouldNotWriteRecord, [&](TTdbCursor& c) -> TdbResult {
    // −57 is returned before Post is called, so recNo keeps its value.
    if (c.Accessor().EditState() == esBrowse) return kNotInEditMode;
    recNo = c.Post();
    return 0;
  });
}

TdbResult TdbCursorCancel(int cursorHdl) {
  return OnCursor(cursorHdl, kApiEngineError, [](TTdbCursor& c) -> TdbResult {
    // Cancelling while only browsing is refused with −57 rather than ignored.
    if (c.Accessor().EditState() == esBrowse) return kNotInEditMode;
    c.Cancel();
    return 0;
  });
}

TdbResult TdbCursorDelete(int cursorHdl) {
  // Every failure of DeleteRecord gives −20.
  return OnCursor(cursorHdl, kCannotDeleteRecord, [](TTdbCursor& c) -> TdbResult {
    c.DeleteRecord();
    return 0;
  });
}

TdbResult TdbCursorSetIndex(int cursorHdl, const std::u16string& indexName, bool reverse) {
  return OnCursor(cursorHdl, kIndexMissing, [&](TTdbCursor& c) -> TdbResult {
    // An empty name restores record order and ignores reverse; any failure, unresolved names
    // included, gives −16.
    if (indexName.empty())
      c.SetSorting({});
    else
      c.SetIndexNo(c.Catalog().ResolveIndexName(c.RelationIndex(), indexName), reverse);
    return 0;
  });
}

TdbResult TdbCursorSetSortOrder(int cursorHdl, const std::u16string& indexSpec) {
  // Every failure of SetSorting gives −18.
  return OnCursor(cursorHdl, kInvalidIndexDefinition, [&](TTdbCursor& c) -> TdbResult {
    c.SetSorting(indexSpec);
    return 0;
  });
}

TdbResult TdbCursorSetLink(int cursorHdl, int masterHdl, const std::u16string& linkText) {
  // The master is resolved outside the detail's session run; handle 0 removes the link.
  TCursorSlot* master = masterHdl == 0 ? nullptr : Find(masterHdl);
  // A bad master handle gives −101 before the detail is touched.
  if (masterHdl != 0 && master == nullptr) return kApiInvalidTableHandle;
  return OnCursor(cursorHdl, kInvalidEquateJoin, [&](TTdbCursor& c) -> TdbResult {
    // Every failure of SetLink or ApplyLink gives −50.
    c.SetLink(master != nullptr ? master->Cursor.get() : nullptr, linkText);
    return 0;
  });
}

TdbResult TdbCursorApplyLink(int cursorHdl) {
  return OnCursor(cursorHdl, kInvalidEquateJoin, [](TTdbCursor& c) -> TdbResult {
    c.ApplyLink();
    return 0;
  });
}

TdbResult TdbCursorSetFilter(int cursorHdl, const std::u16string& condition, bool incremental) {
  return OnCursor(cursorHdl, kApiEngineError, [&](TTdbCursor& c) -> TdbResult {
    // The other kind of filter is always cleared first, so at most one kind stays active.
    if (incremental) {
      c.SetStaticFilter({});
      c.SetIncrementalFilter(condition);
    } else {
      c.SetIncrementalFilter({});
      c.SetStaticFilter(condition);
    }
    return 0;
  });
}

TdbResult TdbCursorLocate(int cursorHdl, const std::u16string& condition, bool& found) {
  return OnCursor(cursorHdl, kReadError, [&](TTdbCursor& c) -> TdbResult {
    // Any failure gives −201, and found keeps the value it had.
    found = c.Locate(condition);
    return 0;
  });
}

TdbResult TdbCursorRefresh(int cursorHdl, bool checkOthers, bool& rebuilt) {
  return OnCursor(cursorHdl, kReadError, [&](TTdbCursor& c) -> TdbResult {
    // rebuilt is assigned only when Refresh returns normally.
    rebuilt = c.Refresh(checkOthers);
    return 0;
  });
}

TdbResult TdbCursorSetChangeCallback(int cursorHdl, TdbCursorChangeFunc callback, void* data) {
  return OnCursor(cursorHdl, kApiEngineError, [&](TTdbCursor& c) -> TdbResult {
    // A null callback removes it; otherwise the engine's two-value callback is wrapped so the
    // caller gets back this cursor handle and its own data.
    if (callback == nullptr)
      c.OnChange = nullptr;
    else
      c.OnChange = [cursorHdl, callback, data](std::int32_t d, std::int32_t m) { callback(cursorHdl, d, m, data); };
    return 0;
  });
}

// ---- Duplicates, filter modes, marks, ranges ---------------------------------------------

TdbResult TdbCursorAppendDuplicate(int cursorHdl) {
  return OnCursor(cursorHdl, kApiCouldNotWriteRecord, [](TTdbCursor& c) -> TdbResult {
    // Without a current record this gives −11 before any work record is created.
    if (!c.Accessor().OnRecord()) return kRecordMissing;
    c.AppendDuplicate();
    return 0;
  });
}

TdbResult TdbCursorSetUserFilter(int cursorHdl, const std::u16string& condition, int mode) {
  // Modes 1 and 15 are plain filters, and 15 is the incremental one.
  if (mode == 1 || mode == 15) return TdbCursorSetFilter(cursorHdl, condition, mode == 15);
  // Any other unknown mode gives −19, but an invalid handle is checked first, so −101 comes before
  // it.
  if (mode != TTdbCursor::mkReplace && mode != TTdbCursor::mkIntersect && mode != TTdbCursor::mkAdd)
    return Find(cursorHdl) == nullptr ? kApiInvalidTableHandle : kNotInThisContext;
  return OnCursor(cursorHdl, kApiEngineError, [&](TTdbCursor& c) -> TdbResult {
    // The mode is passed on as the cursor's mark mode.
    c.MarkMatching(condition, static_cast<TTdbCursor::TMarkMode>(mode));
    return 0;
  });
}

TdbResult TdbCursorSetWordFilter(int cursorHdl, const std::u16string& words) {
  return OnCursor(cursorHdl, kApiEngineError, [&](TTdbCursor& c) -> TdbResult {
    c.SetWordFilter(words);
    return 0;
  });
}

TdbResult TdbCursorSetMarksFilter(int cursorHdl, bool on) {
  return OnCursor(cursorHdl, kApiEngineError, [&](TTdbCursor& c) -> TdbResult {
    c.SetMarksFilter(on);
    return 0;
  });
}

namespace {

// A mark operation on a record number that must name a record of the relation.
template <typename Op>
TdbResult OnMarkedRecord(int cursorHdl, std::int32_t recNo, Op&& op) {
  // recNo 0 selects the current record. The record number must lie in 1 … the relation's record
  // count, so with 50 records, 51 gives −11, and so does being on no record at all, since the
  // accessor's RecordNo is then 0.
  return OnCursor(cursorHdl, kApiEngineError, [&](TTdbCursor& c) -> TdbResult {
    const std::int32_t r = recNo != 0 ? recNo : c.Accessor().RecordNo();
    if (r < 1 || r > c.Relation().GetRecordCount()) return kRecordMissing;
    op(c, r);
    return 0;
  });
}

}  // namespace

TdbResult TdbCursorAddMark(int cursorHdl, std::int32_t recNo) {
  // Refused here, because OnMarkedRecord would otherwise read 0 as the current record.
  if (recNo == 0) return kRecordMissing;
  return OnMarkedRecord(cursorHdl, recNo, [](TTdbCursor& c, std::int32_t r) { c.Mark(r); });
}

TdbResult TdbCursorRemoveMark(int cursorHdl, std::int32_t recNo) {
  if (recNo == 0) return kRecordMissing;
  return OnMarkedRecord(cursorHdl, recNo, [](TTdbCursor& c, std::int32_t r) { c.Unmark(r); });
}

TdbResult TdbCursorMark(int cursorHdl) {
  return OnMarkedRecord(cursorHdl, 0, [](TTdbCursor& c, std::int32_t r) { c.Mark(r); });
}

TdbResult TdbCursorUnmark(int cursorHdl) {
  return OnMarkedRecord(cursorHdl, 0, [](TTdbCursor& c, std::int32_t r) { c.Unmark(r); });
}

TdbResult TdbCursorToggleMark(int cursorHdl) {
  return OnMarkedRecord(cursorHdl, 0, [](TTdbCursor& c, std::int32_t r) { c.ToggleMark(r); });
}

TdbResult TdbCursorIsMarked(int cursorHdl, bool& marked) {
  // Preset, so every failure reports the record as unmarked.
  marked = false;
  return OnMarkedRecord(cursorHdl, 0, [&](TTdbCursor& c, std::int32_t r) { marked = c.IsMarked(r); });
}

TdbResult TdbCursorClearMarks(int cursorHdl) {
  return OnCursor(cursorHdl, kApiEngineError, [](TTdbCursor& c) -> TdbResult {
    c.ClearMarks();
    return 0;
  });
}

TdbResult TdbCursorGotoMark(int cursorHdl, std::int32_t n) {
  return OnCursor(cursorHdl, kReadError, [&](TTdbCursor& c) -> TdbResult {
    // A negative n gives −11 without asking the cursor.
    return n >= 0 && c.GotoMark(static_cast<std::size_t>(n)) ? 0 : kRecordMissing;
  });
}

TdbResult TdbCursorSortMarks(int cursorHdl) {
  return OnCursor(cursorHdl, kApiEngineError, [](TTdbCursor& c) -> TdbResult {
    c.SortMarks();
    return 0;
  });
}

TdbResult TdbCursorGetMarks(int cursorHdl, std::vector<std::int32_t>& marks) {
  return OnCursor(cursorHdl, kApiEngineError, [&](TTdbCursor& c) -> TdbResult {
    marks = c.Marks();
    return 0;
  });
}

TdbResult TdbCursorDeleteMarkedRecords(int cursorHdl, std::int32_t& deleted) {
  // Cleared first, so an invalid handle reports no deletions.
  deleted = 0;
  return OnCursor(cursorHdl, kCannotDeleteRecord, [&](TTdbCursor& c) -> TdbResult {
    // Used to count deletions when DeleteMarkedRecords fails part way.
    const std::size_t before = c.Marks().size();
    try {
      deleted = c.DeleteMarkedRecords();
    } catch (...) {
      // The records deleted before the failure are gone from the marks.
      deleted = static_cast<std::int32_t>(before - c.Marks().size());
      // Rethrown, so the call returns −20 with the partial count set.
      throw;
    }
    return 0;
  });
}

TdbResult TdbCursorSetUserRange(int cursorHdl, const std::uint8_t* lower, std::size_t lowerSize, int lowerLevels,
                                const std::uint8_t* upper, std::size_t upperSize, int upperLevels) {
  // Every failure, including one of SetUserRange itself, gives −19.
  return OnCursor(cursorHdl, kNotInThisContext, [&](TTdbCursor& c) -> TdbResult {
    if (lowerLevels < 0 || upperLevels < 0) return kNotInThisContext;
    // A side with 0 levels is open, so its buffer is never checked and may be empty.
    if (lowerLevels > 0 && RequireSize(c, lowerSize) != 0) return kBufferTooSmall;
    if (upperLevels > 0 && RequireSize(c, upperSize) != 0) return kBufferTooSmall;
    // The level counts are cast only after they are known to be non-negative.
    c.SetUserRange(lower, static_cast<std::size_t>(lowerLevels), upper, static_cast<std::size_t>(upperLevels));
    return 0;
  });
}

TdbResult TdbCursorClearUserRange(int cursorHdl) {
  return OnCursor(cursorHdl, kApiEngineError, [](TTdbCursor& c) -> TdbResult {
    c.ClearUserRange();
    return 0;
  });
}

// ---- Memo and blob transfer ----------------------------------------------------------

TdbResult TdbCursorInitGetBlob(int cursorHdl, int fieldNo, std::int64_t& size) {
  return OnCursor(cursorHdl, kApiEngineError, [&](TTdbCursor& c) -> TdbResult {
    // An active get or set transfer both block a new one with −55.
    if (c.BlobTransfer() != TTdbCursor::btNone) return kTransferActive;
    size = c.InitGetBlob(fieldNo);
    return 0;
  });
}

TdbResult TdbCursorPerformGetBlob(int cursorHdl, std::int64_t offset, std::uint8_t* buffer, std::size_t count,
                                  std::size_t& read) {
  return OnCursor(cursorHdl, kApiEngineError, [&](TTdbCursor& c) -> TdbResult {
    // Only a get transfer counts here; an active set transfer also gives −56.
    if (c.BlobTransfer() != TTdbCursor::btGet) return kNoTransfer;
    read = c.PerformGetBlob(offset, buffer, count);
    return 0;
  });
}

TdbResult TdbCursorDoneGetBlob(int cursorHdl) {
  return OnCursor(cursorHdl, kApiEngineError, [&](TTdbCursor& c) -> TdbResult {
    if (c.BlobTransfer() != TTdbCursor::btGet) return kNoTransfer;
    // Ends the transfer, after which a new Init is accepted.
    c.DoneBlobTransfer();
    return 0;
  });
}

TdbResult TdbCursorInitSetBlob(int cursorHdl, int fieldNo) {
  return OnCursor(cursorHdl, kApiEngineError, [&](TTdbCursor& c) -> TdbResult {
    // The transfer check comes before the edit-state check, so −55 wins over −57.
    if (c.BlobTransfer() != TTdbCursor::btNone) return kTransferActive;
    if (c.Accessor().EditState() == esBrowse) return kNotInEditMode;
    c.InitSetBlob(fieldNo);
    return 0;
  });
}

TdbResult TdbCursorSetBlob(int cursorHdl, const std::uint8_t* data, std::size_t size) {
  return OnCursor(cursorHdl, kApiEngineError, [&](TTdbCursor& c) -> TdbResult {
    // Requires a set transfer; a get transfer gives −56 here as well.
    if (c.BlobTransfer() != TTdbCursor::btSet) return kNoTransfer;
    c.SetBlob(data, size);
    return 0;
  });
}

TdbResult TdbCursorSetBlobChunk(int cursorHdl, const std::uint8_t* data, std::size_t size) {
  return OnCursor(cursorHdl, kApiEngineError, [&](TTdbCursor& c) -> TdbResult {
    if (c.BlobTransfer() != TTdbCursor::btSet) return kNoTransfer;
    // Adds the next piece after those already set for this transfer.
    c.SetBlobChunk(data, size);
    return 0;
  });
}

TdbResult TdbCursorDoneSetBlob(int cursorHdl) {
  return OnCursor(cursorHdl, kApiEngineError, [&](TTdbCursor& c) -> TdbResult {
    if (c.BlobTransfer() != TTdbCursor::btSet) return kNoTransfer;
    // Only after this does Post write the value with the record.
    c.DoneSetBlob();
    return 0;
  });
}

}  // namespace tdb
