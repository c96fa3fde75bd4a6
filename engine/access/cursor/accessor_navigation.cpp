/*
 * Carries out how TTdbAccessor moves: the access-path setters, the raw steps along each path, the
 * filtered navigation built on them, and the column source that conditions read. Every public move
 * goes through RawFirst, RawLast, RawNext or RawPrior, which land on a candidate record through
 * SetOn, and then loops until Accepted passes the filter. SeqNo is counted only while the walk is
 * known to have started from the first record. Record bytes are fetched lazily by Record(), from
 * the block shared by StepRecordNo and ReadCurrent whenever the block's stamp matches the
 * relation's read stamp.
 */
#include <algorithm>
#include <climits>

#include "engine/access/cursor/accessor.h"
#include "engine/access/cursor/read_lock.h"
#include "engine/access/sql/sql_text.h"
#include "engine/storage/errors/exceptions.h"
#include "engine/storage/index/item_order.h"

namespace tdb {
namespace {
// The bytes of records a block read brings at most (at least one record).
constexpr std::size_t kBlockBytes = 8192;
}  // namespace

TTdbAccessor::TTdbAccessor(TTdbRelation& relation, std::u16string tag)
    : FRelation(relation), FTag(std::move(tag)) {
  const auto size = static_cast<std::size_t>(relation.GetRecordSize());
  FRecord.resize(size);
  // The block holds kBlockBytes divided by the record size, and at least one record. A 100-byte
  // record gives 81 records (8100 bytes); a record over 8192 bytes gives one. The inner max also
  // keeps a zero size from dividing by zero.
  FBlock.resize(size * std::max<std::size_t>(1, kBlockBytes / std::max<std::size_t>(1, size)));
  FCurrent = FRecord.data();
  // Registered here and removed in the destructor, so deletions and changes reach RecordDeleted
  // and the other hooks for the accessor's whole life.
  FRelation.AddListener(this);
}

TTdbAccessor::~TTdbAccessor() {
  // A pending edit holds a record lock; give it back (nothing to report to).
  if (FEditState == esEdit) {
    try {
      // Any engine error here is swallowed, because a destructor has no caller to report to.
      FRelation.EndEdit(FEditRecNo, this);
    } catch (const ETdbEngine&) {
    }
  }
  FRelation.RemoveListener(this);
}

// ---- Access paths --------------------------------------------------------------------

void TTdbAccessor::SetRecordNoAccess(bool reverse) {
  FAccess = tatRecordNo;
  FReverse = reverse;
  FIndexNo = -1;
  ToBoT();
}

void TTdbAccessor::SetBookmarks(TTdbBookmarkList list) {
  FAccess = tatBookmarks;
  FBookmarks = std::move(list);
  FReverse = false;
  ToBoT();
}

void TTdbAccessor::SetIndex(int indexNo, bool reverse) {
  // If this call throws, the accessor keeps its old path and position.
  FRelation.GetIndex(indexNo);  // raises for a number the relation lacks
  FAccess = tatIndex;
  FIndexNo = indexNo;
  FReverse = reverse;
  ClearRange();
}

void TTdbAccessor::SetRange(TTdbItemBytes lower, TTdbItemBytes upper) {
  FLower = std::move(lower);
  FUpper = std::move(upper);
  ToBoT();
}

void TTdbAccessor::ClearRange() {
  FLower.clear();
  FUpper.clear();
  ToBoT();
}

namespace {

void BuildKeyBound(TTdbTableIndex& index, const std::uint8_t* record, std::size_t levels, bool upper,
                   TTdbItemBytes& item) {
  // The item carries record number 0 or INT32_MAX, and the levels past `levels` are filled with
  // their minimum or maximum. The two bounds then enclose every item whose first `levels` levels
  // equal the record's, whatever the later levels and record number are.
  index.BuildItem(upper ? INT32_MAX : 0, record, item);
  if (upper)
    index.FillMaximum(item, levels);
  else
    index.FillMinimum(item, levels);
}

}  // namespace

TTdbItemBytes TTdbAccessor::KeyBound(int indexNo, const std::uint8_t* record, std::size_t levels,
                                     bool upper) const {
  TTdbItemBytes item;
  BuildKeyBound(FRelation.GetIndex(indexNo), record, levels, upper, item);
  return item;
}

void TTdbAccessor::SetKeyRange(int indexNo, const std::uint8_t* low, const std::uint8_t* high,
                               std::size_t levels) {
  TTdbTableIndex& index = FRelation.GetIndex(indexNo);
  // Built straight into FLower and FUpper, so their buffers are reused for each outer row.
  BuildKeyBound(index, low, levels, false, FLower);
  BuildKeyBound(index, high, levels, true, FUpper);
  ToBoT();
}

void TTdbAccessor::SetFilter(std::unique_ptr<TTdbBoundCondition> filter) {
  FFilter = std::move(filter);
  ToBoT();
}

// ---- Raw steps (no filter) -----------------------------------------------------------

void TTdbAccessor::SetOn(std::int32_t recNo) {
  FPos.State = kOn;
  FPos.RecNo = recNo;
  FRecordRead = false;
  // SetOn clears FStepped. Only StepRecordNo sets it again, so only record-number steps let
  // ReadCurrent read a block.
  FStepped = false;
}

bool TTdbAccessor::InRange(const TTdbItemBytes& item) const {
  const TTdbTableIndex& index = CurrentIndex();
  // SIZE_MAX compares the whole item, record number included, which is why bounds carry 0 and
  // INT32_MAX.
  if (!FLower.empty() && index.CompareKeys(item.data(), FLower.data(), SIZE_MAX) < 0) return false;
  if (!FUpper.empty() && index.CompareKeys(item.data(), FUpper.data(), SIZE_MAX) > 0) return false;
  return true;
}

// One step along the index from the current item (or from the range bound at an end).
bool TTdbAccessor::RawIndexStep(bool forward) {
  TTdbIndexFile& file = *CurrentIndex().File();
  TTdbItemBytes& item = FPos.Item;
  TTdbReadLock lock(FRelation);
  int rc;
  // On a record, the step goes from the current item. From either end it starts at the index's
  // open end or at the range bound.
  if (FPos.State == kOn) {
    rc = forward ? file.Naechster_Index(item) : file.Vorheriger_Index(item);
  } else if (forward) {
    if (FLower.empty()) {
      item.assign(static_cast<std::size_t>(CurrentIndex().ItemSize()), 0);
      rc = file.Erster_Index(item);
    } else {
      item = FLower;
      rc = file.Suche_Index(item);
    }
  } else {
    if (FUpper.empty()) {
      item.assign(static_cast<std::size_t>(CurrentIndex().ItemSize()), 0);
      rc = file.Letzter_Index(item);
    } else {
      item = FUpper;
      rc = file.Vorheriger_Index(item);
    }
  }
  // Negative results are raised as index failures. Result 1, or an item outside the range, ends
  // the path, so leaving the range counts as the end.
  if (rc < 0) CurrentIndex().RaiseFailure(rc);
  if (rc == 1 || !InRange(item)) return false;
  SetOn(ItemRecordNo(item.data()));
  return true;
}

// One step along the record-number path, to the next higher number when `up` (from
// before the path's start: to its first record, 1 or the count). A step to a record
// of the current block needs no look at the record count: the block's records all
// existed when it was read, and none has gone while the read stamp stands.
bool TTdbAccessor::StepRecordNo(bool up) {
  if (FPos.State == kOn) {
    const std::int32_t target = up ? FPos.RecNo + 1 : FPos.RecNo - 1;
    // A neighbour held in the current block, under an unchanged stamp, is reached without asking
    // for the record count; FCurrent then points into the block.
    if (const std::uint8_t* kept = BlockRecord(target); kept != nullptr && FRelation.ReadStamp() == FBlockStamp) {
      SetOn(target);
      FStepped = true;
      FForward = up;
      FCurrent = kept;
      FRecordRead = true;
      return true;
    }
  }
  const std::int32_t count = FRelation.GetRecordCount();
  // From before or after the path, a forward step starts at 1 and a backward step at count. With
  // an empty relation the count is 0, so either target fails the check.
  const std::int32_t target = FPos.State != kOn ? (up ? 1 : count) : up ? FPos.RecNo + 1 : FPos.RecNo - 1;
  if (target < 1 || target > count) return false;
  SetOn(target);
  FStepped = true;
  FForward = up;
  return true;
}

bool TTdbAccessor::RawFirst() {
  // Setting the state to an end makes the following raw step start at that end of the path.
  FPos.State = kBoT;
  return RawNext();
}

bool TTdbAccessor::RawLast() {
  FPos.State = kEoT;
  return RawPrior();
}

bool TTdbAccessor::RawNext() {
  if (FPos.State == kEoT) return false;
  switch (FAccess) {
    case tatRecordNo:
      return StepRecordNo(!FReverse);
    case tatBookmarks: {
      // From before the start the list walk begins at position 0; otherwise it moves one past
      // ListPos. The end of the list returns false without moving.
      const std::int64_t next = FPos.State == kBoT ? 0 : FPos.ListPos + 1;
      if (next >= static_cast<std::int64_t>(FBookmarks.size())) return false;
      FPos.ListPos = next;
      SetOn(FBookmarks[static_cast<std::size_t>(next)]);
      return true;
    }
    case tatIndex:
      return RawIndexStep(!FReverse);
    case tatNone:
      break;
  }
  return false;
}

bool TTdbAccessor::RawPrior() {
  if (FPos.State == kBoT) return false;
  switch (FAccess) {
    case tatRecordNo:
      return StepRecordNo(FReverse);
    case tatBookmarks: {
      const std::int64_t prior =
          FPos.State == kEoT ? static_cast<std::int64_t>(FBookmarks.size()) - 1 : FPos.ListPos - 1;
      if (prior < 0) return false;
      FPos.ListPos = prior;
      SetOn(FBookmarks[static_cast<std::size_t>(prior)]);
      return true;
    }
    case tatIndex: {
      // Stepping back from after the end of a forward index path starts at its end.
      if (FPos.State == kEoT) return FReverse ? RawIndexStep(true) : RawIndexStep(false);
      return RawIndexStep(FReverse);
    }
    case tatNone:
      break;
  }
  return false;
}

bool TTdbAccessor::Accepted() {
  if (FFilter == nullptr) return true;
  // Loads the candidate's bytes into FCurrent, which the filter's columns read through
  // ColumnField.
  Record();
  return FFilter->Holds();
}

// ---- Navigation ----------------------------------------------------------------------

void TTdbAccessor::ToBoT() {
  FPos.State = kBoT;
  FPos.RecNo = 0;
  // Before the start SeqNo is 0, while after the end it is -1. TryNext relies on the state, not on
  // this value.
  FPos.SeqNo = 0;
  FPos.ListPos = -1;
  FRecordRead = false;
}

void TTdbAccessor::ToEoT() {
  FPos.State = kEoT;
  FPos.RecNo = 0;
  FPos.SeqNo = -1;
  FRecordRead = false;
}

void TTdbAccessor::First() {
  ToBoT();
  bool on = RawFirst();
  while (on && !Accepted()) on = RawNext();
  if (!on) {
    ToEoT();
    throw ETdbEngine(19);
  }
  // First knows it stands on sequence 1; Last cannot know the count without walking, so it leaves
  // -1.
  FPos.SeqNo = 1;
}

void TTdbAccessor::Last() {
  ToEoT();
  bool on = RawLast();
  while (on && !Accepted()) on = RawPrior();
  if (!on) {
    ToBoT();
    throw ETdbEngine(19);
  }
  FPos.SeqNo = -1;
}

void TTdbAccessor::Next() {
  if (!TryNext()) throw ETdbEngine(19);
}

bool TTdbAccessor::TryNext() {
  const bool fromStart = FPos.State == kBoT;
  const std::int32_t seq = FPos.SeqNo;
  bool on = fromStart ? RawFirst() : RawNext();
  while (on && !Accepted()) on = RawNext();
  if (!on) {
    ToEoT();
    return false;
  }
  // From before the start the sequence number becomes 1, from a known n it becomes n + 1, and an
  // unknown number stays -1.
  FPos.SeqNo = fromStart ? 1 : seq > 0 ? seq + 1 : -1;
  return true;
}

void TTdbAccessor::Prior() {
  // Prior from after the end is Last, which leaves the sequence number unknown.
  if (FPos.State == kEoT) {
    Last();
    return;
  }
  const std::int32_t seq = FPos.SeqNo;
  bool on = RawPrior();
  while (on && !Accepted()) on = RawPrior();
  if (!on) {
    ToBoT();
    throw ETdbEngine(19);
  }
  // A known sequence number above 1 goes down by one, so 5 becomes 4; otherwise it becomes
  // unknown.
  FPos.SeqNo = seq > 1 ? seq - 1 : -1;
}

void TTdbAccessor::MoveBy(std::int32_t steps) {
  // Each step is a full Next or Prior, so an error 19 part way leaves the accessor at the end it
  // reached.
  for (; steps > 0; --steps) Next();
  for (; steps < 0; ++steps) Prior();
}

void TTdbAccessor::GotoRecord(std::int32_t recNo) {
  const std::int32_t count = FRelation.GetRecordCount();
  // -1 and 0 both mean before the first record. Anything below -1 or above the count raises 19.
  // The record is not checked against the list, range or filter.
  if (recNo < -1 || recNo > count) throw ETdbEngine(19);
  if (recNo <= 0) {
    ToBoT();
    return;
  }
  SetOn(recNo);
  FPos.SeqNo = -1;
  if (FAccess == tatBookmarks) {
    auto it = std::find(FBookmarks.begin(), FBookmarks.end(), recNo);
    // A record missing from the bookmark list gets ListPos -1, so the next raw step restarts at
    // the list's first entry.
    FPos.ListPos = it == FBookmarks.end() ? -1 : it - FBookmarks.begin();
  } else if (FAccess == tatIndex) {
    // Record() reads the record here, because SetOn cleared the read flag; the item is rebuilt
    // from it so index steps continue from this record.
    CurrentIndex().BuildItem(recNo, Record(), FPos.Item);
  }
}

void TTdbAccessor::GotoSequenceNo(std::int32_t seqNo) {
  if (seqNo < 1) throw ETdbEngine(19);
  // Without a filter, the bookmark path jumps straight to the list entry. Every other case walks
  // from First with seqNo - 1 steps of Next.
  if (FAccess == tatBookmarks && FFilter == nullptr) {
    if (seqNo > static_cast<std::int64_t>(FBookmarks.size())) throw ETdbEngine(19);
    FPos.ListPos = seqNo - 1;
    SetOn(FBookmarks[static_cast<std::size_t>(seqNo - 1)]);
    FPos.SeqNo = seqNo;
    return;
  }
  First();
  MoveBy(seqNo - 1);
}

bool TTdbAccessor::IsValidRecord() {
  if (FPos.State != kOn) return false;
  // The relation may have changed since the accessor arrived, so the number, the list entry or the
  // index range is checked again before the filter.
  if (FPos.RecNo < 1 || FPos.RecNo > FRelation.GetRecordCount()) return false;
  if (FAccess == tatBookmarks) {
    if (FPos.ListPos < 0 || FPos.ListPos >= static_cast<std::int64_t>(FBookmarks.size()) ||
        FBookmarks[static_cast<std::size_t>(FPos.ListPos)] != FPos.RecNo)
      return false;
  } else if (FAccess == tatIndex) {
    TTdbItemBytes item;
    CurrentIndex().BuildItem(FPos.RecNo, Record(), item);
    if (!InRange(item)) return false;
  }
  return Accepted();
}

std::int32_t TTdbAccessor::GetRecordCount() {
  // Without a filter the size is cheap: the record count, the list length, or the index's item
  // count when no range is set. Every other case walks the path with First and Next. The walk is
  // skipped, giving -1, when the relation has kMaxWalkCountRecords or more records. Error 19 ends
  // the walk normally; any other error restores the position and goes on. Example: a filter
  // passing 3 of 50 records returns 3.
  if (FFilter == nullptr) {
    if (FAccess == tatRecordNo) return FRelation.GetRecordCount();
    if (FAccess == tatBookmarks) return static_cast<std::int32_t>(FBookmarks.size());
    if (FAccess == tatIndex && FLower.empty() && FUpper.empty())
      return static_cast<std::int32_t>(CurrentIndex().File()->GetItemCount());
  }
  if (FRelation.GetRecordCount() >= kMaxWalkCountRecords) return -1;
  const TPosition saved = FPos;
  std::int32_t count = 0;
  try {
    for (First();; Next()) ++count;
  } catch (const ETdbEngine& e) {
    if (e.ErrorCode() != 19) {
      FPos = saved;
      throw;
    }
  }
  FPos = saved;
  FRecordRead = false;
  return count;
}

const std::uint8_t* TTdbAccessor::Record() {
  if (FPos.State != kOn) throw ETdbEngine(19);
  if (!FRecordRead) {
    FCurrent = ReadCurrent();
    FRecordRead = true;
  }
  return FCurrent;
}

const std::uint8_t* TTdbAccessor::BlockRecord(std::int32_t recNo) const {
  // The block covers FBlockFirst up to, but not including, FBlockFirst + FBlockCount; a count of 0
  // means it holds nothing.
  if (recNo < FBlockFirst || recNo >= FBlockFirst + FBlockCount) return nullptr;
  return FBlock.data() + static_cast<std::size_t>(recNo - FBlockFirst) * FRecord.size();
}

// The current record from the block when the block holds it and is current; after a
// step along the record-number path the block is read anew from the current record on
// in the direction of the step; any other record is read alone.
const std::uint8_t* TTdbAccessor::ReadCurrent() {
  const std::int32_t recNo = FPos.RecNo;
  if (const std::uint8_t* kept = BlockRecord(recNo); kept != nullptr && FRelation.ReadStamp() == FBlockStamp)
    return kept;
  // room is the number of records the block can hold.
  const auto room = FRecord.empty() ? 1 : static_cast<std::int32_t>(FBlock.size() / FRecord.size());
  // A block is read only after a record-number step, only when it holds more than one record, and
  // only under a non-zero read stamp. A zero stamp from ReadRecords leaves the block empty, and
  // the record is read alone.
  if (FStepped && room > 1 && FRelation.ReadStamp() != 0) {
    const std::int32_t count = FRelation.GetRecordCount();
    // Forward, the block starts at the record; backward, it ends there. Example: room 81, count
    // 100, record 50. Forward reads 50 through 100 (51 records); backward reads 1 through 50 (50
    // records).
    const std::int32_t first = FForward ? recNo : std::max(1, recNo - room + 1);
    const std::int32_t n = FForward ? std::min(room, count - recNo + 1) : recNo - first + 1;
    if (recNo >= 1 && recNo <= count && n >= 1) {
      FBlockCount = 0;  // nothing kept when the read fails
      FBlockStamp = FRelation.ReadRecords(first, n, FBlock.data());
      FBlockFirst = first;
      if (FBlockStamp != 0) {
        FBlockCount = n;
        return BlockRecord(recNo);
      }
    }
  }
  FRelation.ReadRecord(recNo, FRecord.data());
  return FRecord.data();
}

bool TTdbAccessor::Test(TTdbBoundCondition& cond, const std::uint8_t* record) {
  // The previous record under test is restored afterwards, so a Test nested inside a condition
  // leaves the outer one intact.
  const std::uint8_t* saved = FTested;
  FTested = record;
  const bool holds = cond.Holds();
  FTested = saved;
  return holds;
}

// ---- Column source ---------------------------------------------------------------------

int TTdbAccessor::FindColumn(std::u16string_view table, std::u16string_view column) const {
  // A qualified name must match the relation's name or the tag, ignoring case; an unqualified one
  // matches any. The 0-based column index is the slot that ColumnType and ColumnField take.
  if (!table.empty() && !SameTextIgnoringCase(std::u16string(table), FRelation.GetName()) &&
      !SameTextIgnoringCase(std::u16string(table), FTag))
    return -1;
  const auto& columns = FRelation.GetDefs().ColumnDefs;
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (SameTextIgnoringCase(std::u16string(column), columns[i]->Name)) return static_cast<int>(i);
  return -1;
}

const TTdbDataType* TTdbAccessor::ColumnType(int slot) const {
  return FRelation.GetDefs().ColumnDefs[static_cast<std::size_t>(slot)]->DataType;
}

int TTdbAccessor::FindRecordIdColumn(std::u16string_view table) const {
  // Only the relation's name is accepted here, not the tag. The first ctRecordId column is
  // returned.
  if (!table.empty() && !SameTextIgnoringCase(std::u16string(table), FRelation.GetName())) return -1;
  const auto& columns = FRelation.GetDefs().ColumnDefs;
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (columns[i]->GetColumnType() == ctRecordId) return static_cast<int>(i);
  return -1;
}

const std::uint8_t* TTdbAccessor::ColumnField(int slot) const {
  // Under Test the record given there, otherwise the current record.
  const std::uint8_t* record = FTested != nullptr ? FTested : FCurrent;
  return record + FRelation.GetDefs().ColumnDefs[static_cast<std::size_t>(slot)]->Position;
}

}  // namespace tdb
