#pragma once
// TTdbAccessor: one position in one relation — the current record and its sequence
// number, the access path that decides the order, an optional per-record filter, and a
// pending edit in a work buffer.
//
// Access paths:
//   tatRecordNo   record numbers 1 … count (count … 1 when reversed);
//   tatBookmarks  a list of record numbers, in list order;
//   tatIndex      an index in key order (backwards when reversed), optionally within
//                 a range of full index items (record number 0 / INT32_MAX in the
//                 bounds so that every item with an equal key lies inside).
// Positions: before the first record (RecordNo 0), on a record, or after the last.
// A move past either end raises engine error 19 and leaves the accessor at that end.
//
// The accessor listens to its relation: when record n is deleted and the last record
// c moved into slot n, n leaves the bookmark list and c takes its place under the
// number n, so every list keeps the moved record where it was. The current record,
// the record in edit and the position saved by Append follow the same renaming.
//
// Moving along the record-number path reads the records ahead (or behind, moving
// backwards) in one block under one read lock, and serves the following moves from it
// while the relation's read stamp is the one the block was read under; any change to
// the relation moves the stamp, and the block is read again.
//
// The accessor is also the column source of conditions compiled against it: columns
// read the record under test (the current record while navigating).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/access/eval/eval_sources.h"
#include "engine/access/eval/evaluator.h"
#include "engine/access/relation/relation.h"

namespace tdb {

enum TTdbAccessType : std::uint8_t { tatRecordNo, tatBookmarks, tatIndex, tatNone };
enum TTdbEditState : std::uint8_t { esBrowse, esAppend, esEdit };

using TTdbBookmarkList = std::vector<std::int32_t>;

// Relations of this size or more are not counted by walking (the count is -1).
constexpr std::int32_t kMaxWalkCountRecords = 10000;

class TTdbAccessor final : public TTdbRelationListener, public TTdbColumnSource {
 public:
  explicit TTdbAccessor(TTdbRelation& relation, std::u16string tag = {});
  ~TTdbAccessor() override;
  TTdbAccessor(const TTdbAccessor&) = delete;
  TTdbAccessor& operator=(const TTdbAccessor&) = delete;

  TTdbRelation& Relation() const { return FRelation; }
  const std::u16string& Tag() const { return FTag; }

  // ---- Access paths (each puts the accessor before the first record) -------------
  void SetRecordNoAccess(bool reverse = false);
  void SetBookmarks(TTdbBookmarkList list);
  void SetIndex(int indexNo, bool reverse = false);
  // Range of the index path; an empty item leaves that side open.
  void SetRange(TTdbItemBytes lower, TTdbItemBytes upper);
  void ClearRange();
  // The item bounding keys whose first `levels` levels equal the record's: lower
  // (record number 0, the other levels smallest) or upper (INT32_MAX, greatest).
  TTdbItemBytes KeyBound(int indexNo, const std::uint8_t* record, std::size_t levels,
                         bool upper) const;
  // SetRange(KeyBound(…, low, …, false), KeyBound(…, high, …, true)), built in the
  // range's own buffers: an inner table of a join sets its range once per outer row.
  void SetKeyRange(int indexNo, const std::uint8_t* low, const std::uint8_t* high, std::size_t levels);
  TTdbAccessType AccessType() const { return FAccess; }
  int IndexNo() const { return FIndexNo; }
  bool Reverse() const { return FReverse; }
  TTdbBookmarkList& Bookmarks() { return FBookmarks; }
  // The filter tested on every record reached (compiled against this accessor).
  void SetFilter(std::unique_ptr<TTdbBoundCondition> filter);
  bool HasFilter() const { return FFilter != nullptr; }

  // ---- Navigation ------------------------------------------------------------------
  void ToBoT();
  void ToEoT();
  void First();
  void Last();
  void Next();
  // Next without the error at the end: false (after the last record) when there is none.
  bool TryNext();
  void Prior();
  void MoveBy(std::int32_t steps);
  // 0 … count; -1 and 0 put the accessor before the first record; the sequence
  // number becomes unknown.
  void GotoRecord(std::int32_t recNo);
  // 1-based position along the path (walks from the first record).
  void GotoSequenceNo(std::int32_t seqNo);
  std::int32_t RecordNo() const { return FPos.State == kOn ? FPos.RecNo : 0; }
  std::int32_t SequenceNo() const { return FPos.State == kOn ? FPos.SeqNo : -1; }
  bool IsBoT() const { return FPos.State == kBoT; }
  bool IsEoT() const { return FPos.State == kEoT; }
  bool OnRecord() const { return FPos.State == kOn; }
  // Whether the current record belongs to the path (and passes the filter).
  bool IsValidRecord();
  // The size of the path (see kMaxWalkCountRecords).
  std::int32_t GetRecordCount();
  // The current record's bytes (read on first use after a move), RecordSize() of them.
  const std::uint8_t* Record();
  std::size_t RecordSize() const { return FRecord.size(); }
  // Forgets the buffered records (another session may have changed them).
  void Invalidate() {
    FRecordRead = false;
    FBlockCount = 0;
  }
  // Whether `cond` holds for a record buffer (bound against this accessor).
  bool Test(TTdbBoundCondition& cond, const std::uint8_t* record);

  // ---- Editing ---------------------------------------------------------------------
  TTdbEditState EditState() const { return FEditState; }
  std::uint8_t* WorkBuffer() { return FWork.data(); }
  std::int32_t EditRecordNo() const { return FEditRecNo; }
  // New values of memo, wide-memo and blob columns, written with the record by Post
  // (a second value for a column replaces the first). The work buffer's fields of
  // these columns are not taken from the caller: Post keeps the stored chains of the
  // columns without a new value, so two records never share a chain.
  void SetValue(TTdbBlobData value);
  // The new value of a column since Append or Edit; null when none.
  const TTdbBlobData* PendingValue(int fieldNo) const;
  void Append();
  void Edit();
  // Writes the work buffer; returns the record's number and stands on it.
  std::int32_t Post();
  void Cancel();
  // Deletes the current record; the accessor then stands on the following record of
  // its path (after the end when there is none).
  void DeleteRecord();

  // ---- Notification hooks ----------------------------------------------------------
  std::function<void(std::int32_t deleted, std::int32_t moved)> OnRecordDeleted;
  std::function<void()> OnRelationChanged;
  std::function<void()> OnRelationEmptied;

  // TTdbRelationListener
  void RecordDeleted(std::int32_t deleted, std::int32_t moved) override;
  void RelationChanged() override;
  void RelationEmptied() override;

  // TTdbColumnSource
  int FindColumn(std::u16string_view table, std::u16string_view column) const override;
  const TTdbDataType* ColumnType(int slot) const override;
  int FindRecordIdColumn(std::u16string_view table) const override;
  const std::uint8_t* ColumnField(int slot) const override;

 private:
  enum TState : std::uint8_t { kBoT, kOn, kEoT };
  struct TPosition {
    TState State = kBoT;
    std::int32_t RecNo = 0;
    std::int32_t SeqNo = -1;
    std::int64_t ListPos = -1;  // bookmark path
    TTdbItemBytes Item;         // index path: the current item
  };
  bool RawFirst();
  bool RawLast();
  bool RawNext();
  bool RawPrior();
  bool RawIndexStep(bool forward);
  bool StepRecordNo(bool up);
  bool InRange(const TTdbItemBytes& item) const;
  bool Accepted();
  void SetOn(std::int32_t recNo);
  const std::uint8_t* ReadCurrent();
  const std::uint8_t* BlockRecord(std::int32_t recNo) const;
  void RequireEdit() const;
  void KeepStoredValueFields(std::int32_t recNo);
  static void RenameIn(TPosition& pos, std::int32_t deleted, std::int32_t moved);
  TTdbTableIndex& CurrentIndex() const { return FRelation.GetIndex(FIndexNo); }

  TTdbRelation& FRelation;
  std::u16string FTag;
  TTdbAccessType FAccess = tatRecordNo;
  bool FReverse = false;
  int FIndexNo = -1;
  TTdbItemBytes FLower, FUpper;
  TTdbBookmarkList FBookmarks;
  std::unique_ptr<TTdbBoundCondition> FFilter;
  TPosition FPos;
  std::vector<std::uint8_t> FRecord;  // the current record when it is not in the block
  bool FRecordRead = false;
  const std::uint8_t* FCurrent = nullptr;  // the current record's bytes while FRecordRead
  const std::uint8_t* FTested = nullptr;   // the record Test gives conditions (null: FCurrent)
  // Records FBlockFirst … FBlockFirst + FBlockCount - 1, read under FBlockStamp.
  std::vector<std::uint8_t> FBlock;
  std::int32_t FBlockFirst = 0;
  std::int32_t FBlockCount = 0;
  std::uint64_t FBlockStamp = 0;
  bool FForward = true;   // the last step along the record-number path went to a higher number
  bool FStepped = false;  // the current record was reached by such a step
  TTdbEditState FEditState = esBrowse;
  std::vector<std::uint8_t> FWork;
  std::int32_t FEditRecNo = 0;
  bool FEditRecordGone = false;
  TTdbBlobDataList FPending;
  TPosition FSaved;  // position when the append began
};

}  // namespace tdb
