/*
 * Carries out the editing side of TTdbAccessor and the listener callbacks that keep its positions
 * valid while records are deleted. Append or Edit fills the work buffer, and Edit also takes the
 * relation's record lock. SetValue collects new memo and blob values, and Post writes them through
 * AppendRecord or ReplaceRecord and then stands on the written record; Cancel undoes either start.
 * RecordDeleted renames the moved last record in the bookmark list, in the current and saved
 * positions and in the edit number, so DeleteRecord can go on from the slot or list position it
 * left.
 */
#include <algorithm>

#include "engine/access/cursor/accessor.h"
#include "engine/access/relation/relation_settings.h"
#include "engine/storage/errors/exceptions.h"
#include "engine/storage/index/item_order.h"
#include "engine/storage/types/win1252.h"

namespace tdb {

void TTdbAccessor::RequireEdit() const {
  if (FEditState == esBrowse) throw ETdbEngine(181);
}

void TTdbAccessor::Append() {
  if ((FRelation.GetRights() & tarAppend) == 0) throw ETdbEngine(34);
  // A pending edit is cancelled before FSaved is taken, so a pending append's own restore happens
  // first.
  if (FEditState != esBrowse) Cancel();
  // Kept so that Cancel of an append can put the accessor back where it stood.
  FSaved = FPos;
  FWork.assign(static_cast<std::size_t>(FRelation.GetRecordSize()), 0);
  FRelation.InitRecord(FWork.data());
  FPending.clear();
  FEditRecNo = 0;
  FEditState = esAppend;
}

void TTdbAccessor::Edit() {
  if ((FRelation.GetRights() & tarEdit) == 0) throw ETdbEngine(160, {Arg(WideToUtf8(FRelation.GetName()))});
  if (FEditState != esBrowse) Cancel();
  // Checked after any pending edit is cancelled, so a failed Edit also drops the earlier edit.
  if (FPos.State != kOn) throw ETdbEngine(19);
  const std::int32_t recNo = FPos.RecNo;
  // The lock is taken before the read, so the buffer holds the locked state. If the read fails,
  // the lock is given back before the error goes on.
  FRelation.LockRecordForEdit(recNo, this);
  try {
    FWork.assign(static_cast<std::size_t>(FRelation.GetRecordSize()), 0);
    FRelation.ReadRecord(recNo, FWork.data());
  } catch (...) {
    FRelation.EndEdit(recNo, this);
    throw;
  }
  // Record() then shows the locked state without a second read.
  FRecord = FWork;  // the locked state is the current one
  FCurrent = FRecord.data();
  FRecordRead = true;
  FEditRecNo = recNo;
  FEditRecordGone = false;
  FPending.clear();
  FEditState = esEdit;
}

std::int32_t TTdbAccessor::Post() {
  RequireEdit();
  std::int32_t recNo;
  // With no pending values the relation gets null rather than an empty list.
  const TTdbBlobDataList* values = FPending.empty() ? nullptr : &FPending;
  if (FEditState == esAppend) {
    KeepStoredValueFields(0);
    recNo = FRelation.AppendRecord(FWork.data(), values);
    // The state goes back to browse only after the write succeeds, so a failing write leaves the
    // append pending.
    FEditState = esBrowse;
  } else {
    recNo = FEditRecNo;
    // A record that a deletion removed (FEditRecordGone) or whose number is now out of range
    // raises 19, and the edit stays pending.
    if (FEditRecordGone || recNo < 1 || recNo > FRelation.GetRecordCount()) throw ETdbEngine(19);
    KeepStoredValueFields(recNo);
    FRelation.ReplaceRecord(recNo, FWork.data(), values);
    FEditState = esBrowse;
    // The record lock is given back only after the replace has succeeded.
    FRelation.EndEdit(recNo, this);
  }
  FEditRecNo = 0;
  FPending.clear();
  // Standing on the record through GotoRecord leaves the sequence number unknown (-1).
  GotoRecord(recNo);
  return recNo;
}

void TTdbAccessor::SetValue(TTdbBlobData value) {
  RequireEdit();
  // A second value for the same field number replaces the first in place, so each column has at
  // most one entry.
  for (TTdbBlobData& v : FPending)
    if (v.FieldNo == value.FieldNo) {
      v = std::move(value);
      return;
    }
  FPending.push_back(std::move(value));
}

const TTdbBlobData* TTdbAccessor::PendingValue(int fieldNo) const {
  if (FEditState == esBrowse) return nullptr;
  for (const TTdbBlobData& v : FPending)
    if (v.FieldNo == fieldNo) return &v;
  return nullptr;
}

// The fields of memo, wide-memo and blob columns hold the first block of a chain the
// stored record owns. A column without a new value keeps the stored record's field
// (recNo 0, a new record: none), whatever the caller put into the work buffer.
void TTdbAccessor::KeepStoredValueFields(std::int32_t recNo) {
  const auto& columns = FRelation.GetDefs().ColumnDefs;
  std::vector<std::uint8_t> stored;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const TTdbColumnDef& c = *columns[i];
    const int code = c.GetColumnType();
    if (code != ctMemo && code != ctWideMemo && code != ctBlob) continue;
    // Field numbers are 1-based here: column i has field number i + 1.
    if (PendingValue(static_cast<int>(i + 1)) != nullptr) continue;
    std::uint8_t* field = c.Field(FWork.data());
    if (recNo == 0) {
      std::fill(field, field + c.Size, std::uint8_t{0});
      continue;
    }
    // The stored record is read at most once, and only when some such column has no new value.
    if (stored.empty()) {
      stored.resize(FWork.size());
      FRelation.ReadRecord(recNo, stored.data());
    }
    std::copy(c.Field(stored.data()), c.Field(stored.data()) + c.Size, field);
  }
}

void TTdbAccessor::Cancel() {
  if (FEditState == esEdit) {
    FEditState = esBrowse;
    // A record that RecordDeleted marked as gone gets no EndEdit call.
    if (!FEditRecordGone) FRelation.EndEdit(FEditRecNo, this);
  } else if (FEditState == esAppend) {
    FEditState = esBrowse;
    // The append's record buffer goes to CancelRecordId, then the position saved by Append comes
    // back. Its bytes must be read again, because the record buffer may have been replaced.
    FRelation.CancelRecordId(FWork.data());
    FPos = FSaved;
    FRecordRead = false;
  }
  FPending.clear();
  FEditRecNo = 0;
}

void TTdbAccessor::DeleteRecord() {
  if (FPos.State != kOn) throw ETdbEngine(19);
  if (FEditState != esBrowse) Cancel();
  const std::int32_t recNo = FPos.RecNo;
  // The index path goes on after the deleted item, which the index no longer holds.
  TTdbItemBytes after = FAccess == tatIndex ? FPos.Item : TTdbItemBytes{};
  FRelation.DeleteRecord(recNo, this);
  // RecordDeleted has taken the number out of the bookmark list: the list position
  // now names the following record. The record-number path finds the moved record
  // in the slot.
  FRecordRead = false;
  // The raw steps below do not keep the sequence number. When the accessor lands on a record, it
  // gets the deleted record's number, since the following record takes its place in the sequence.
  const std::int32_t seq = FPos.SeqNo;
  bool on = false;
  switch (FAccess) {
    case tatRecordNo: {
      const std::int32_t count = FRelation.GetRecordCount();
      // Reversed record-number path: stepping from recNo with RawNext goes to recNo - 1. The moved
      // record now in slot recNo was already passed. On the forward path the slot itself holds the
      // moved record, which is not yet visited. Example: count 9 before deleting 9, count 8 after,
      // and 9 > 8 sends the accessor past the end.
      if (FReverse) {
        FPos.RecNo = recNo;
        on = RawNext();
      } else if (recNo <= count) {
        SetOn(recNo);
        on = true;
      }
      break;
    }
    case tatBookmarks:
      if (FPos.ListPos >= 0 && FPos.ListPos < static_cast<std::int64_t>(FBookmarks.size())) {
        SetOn(FBookmarks[static_cast<std::size_t>(FPos.ListPos)]);
        on = true;
      }
      break;
    case tatIndex:
      FPos.Item = after;
      on = RawIndexStep(!FReverse);
      break;
    case tatNone:
      break;
  }
  while (on && !Accepted()) on = RawNext();
  if (!on)
    ToEoT();
  else
    FPos.SeqNo = seq;
}

// ---- Notifications -----------------------------------------------------------------------

void TTdbAccessor::RenameIn(TPosition& pos, std::int32_t deleted, std::int32_t moved) {
  // Only a position standing on the moved record changes. Its index item gets the new number too,
  // so the next index step starts from the item the index now holds.
  if (pos.State == kOn && moved > 0 && pos.RecNo == moved) {
    pos.RecNo = deleted;
    if (!pos.Item.empty()) SetItemRecordNo(pos.Item.data(), deleted);
  }
}

void TTdbAccessor::RecordDeleted(std::int32_t deleted, std::int32_t moved) {
  // Example: list [3, 7, 9], record 7 deleted and record 9 moved into slot 7. 7 is erased, giving
  // [3, 9], then 9 is renamed, giving [3, 7]. List positions after the erased entry move down by
  // one.
  auto gone = std::find(FBookmarks.begin(), FBookmarks.end(), deleted);
  if (gone != FBookmarks.end()) {
    const std::int64_t at = gone - FBookmarks.begin();
    FBookmarks.erase(gone);
    // A position on the erased entry itself keeps its index, which now names the following entry;
    // DeleteRecord relies on that.
    if (at < FPos.ListPos) --FPos.ListPos;
    if (at < FSaved.ListPos) --FSaved.ListPos;
  }
  if (moved > 0 && moved != deleted)
    std::replace(FBookmarks.begin(), FBookmarks.end(), moved, deleted);
  // An edit of the deleted record is marked gone, so Post refuses it and Cancel makes no EndEdit
  // call.
  if (FEditRecNo == deleted && FEditState == esEdit) FEditRecordGone = true;
  if (moved > 0 && FEditRecNo == moved) FEditRecNo = deleted;
  RenameIn(FPos, deleted, moved);
  RenameIn(FSaved, deleted, moved);
  // Only the current record's bytes are dropped. A block read earlier is left to the read-stamp
  // check.
  FRecordRead = false;
  if (OnRecordDeleted) OnRecordDeleted(deleted, moved);
}

void TTdbAccessor::RelationChanged() {
  FRecordRead = false;
  if (OnRelationChanged) OnRelationChanged();
}

void TTdbAccessor::RelationEmptied() {
  // Emptying the relation drops every bookmark and puts the accessor before the first record.
  FBookmarks.clear();
  ToBoT();
  if (OnRelationEmptied) OnRelationEmptied();
}

}  // namespace tdb
