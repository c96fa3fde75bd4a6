#pragma once
// TTdbCursor: what a table handle denotes — an accessor plus everything that decides
// which records a dataset sees and in which order: the link to a master record, the
// static and incremental filters, the ordering, and the marks.
//
// The visible set is rebuilt whenever the link, the ordering or the static filter
// changes, and by Refresh when the cursor is dirty (a relation it reads changed):
//   1. remember the current record;
//   2. a linked cursor evaluates the link for the master's current record: the detail
//      records whose link columns equal the master's values, read from an index whose
//      leading columns are the link columns (a temporary one when the table has none),
//      become a bookmark list in that index's order;
//   3. a static filter keeps the records of that list (or of the table) that satisfy
//      it; a list is sorted by the ordering when one is set;
//   4. without a list, the ordering selects an index (equal, covering, or made
//      temporarily; engine error 6 when none can be had);
//   5. an incremental filter becomes the accessor's filter;
//   6. the remembered record when still visible, else the first, else before it.
// The link list is computed once per master record and then navigated as a list;
// ApplyLink recomputes it only when the master stands on another record (or the cursor
// is dirty). A posted record of a linked cursor stays in the list (even when its link
// columns changed) until the link is evaluated again; a new one is inserted at its
// position in the list's order.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/access/cursor/accessor.h"
#include "engine/access/cursor/link_text.h"

namespace tdb {

class TTdbCatalog;
class TTdbColumnDef;

class TTdbCursor {
 public:
  // A cursor on the relation in slot rltnIdx of the catalog (kept open while the
  // cursor lives). The tag is the name conditions may qualify columns with.
  TTdbCursor(TTdbCatalog& catalog, int rltnIdx, std::u16string tag = {});
  ~TTdbCursor();
  TTdbCursor(const TTdbCursor&) = delete;
  TTdbCursor& operator=(const TTdbCursor&) = delete;

  TTdbAccessor& Accessor() { return *FAccessor; }
  TTdbRelation& Relation() const { return FAccessor->Relation(); }
  TTdbCatalog& Catalog() const { return FCatalog; }
  int RelationIndex() const { return FRltnIdx; }

  // ---- Visible set -----------------------------------------------------------------
  // An index specification ("Name, -Wert") ordering the visible set; empty: record
  // order. Engine error 6 when no index can serve it.
  void SetSorting(const std::u16string& indexSpec);
  // A named index of the table orders the visible set (reverse: backwards).
  void SetIndexNo(int indexNo, bool reverse = false);
  const std::u16string& Sorting() const { return FSorting; }
  // Links the cursor to the current record of master; master null removes the link.
  // Empty brackets ("$Detail[]=$Master[]") follow the link that the two tables' link
  // columns define (a detail's link column referring to the master, or the master's
  // referring to the detail; a table linked to itself: its records referring to the
  // master record). Engine errors: 16 for a master of another catalog, 151/146 for a
  // malformed link or tables without a link between them, 50 for an unknown column,
  // 44 for an incomparable pair, 64 for a missing record-id column, 154 for a link
  // through a relation column whose relation table cannot be opened (its pairs give
  // the detail set; records appended to it are not paired).
  void SetLink(TTdbCursor* master, const std::u16string& linkText);
  // Follows the master to its current record (recomputes only when it changed).
  void ApplyLink();
  bool Linked() const { return FMaster != nullptr; }
  TTdbCursor* Master() const { return FMaster; }
  // Forgets the master (it is going away); the current visible set stays until the
  // next rebuild, which shows every record.
  void DropLink();
  std::int32_t MasterRecordNo() const { return FMasterRecNo; }
  // A condition the visible set is restricted to, collected once ("" clears).
  void SetStaticFilter(const std::u16string& condition);
  // A condition tested on every record reached ("" clears).
  void SetIncrementalFilter(const std::u16string& condition);
  // Words the visible set is restricted to, collected once ("" clears): a record
  // stays when each word of the text begins a word of one of its text or memo
  // columns, without regard to case. Words are runs of letters and digits.
  void SetWordFilter(const std::u16string& words);
  // The visible set restricted to the marked records (a record appended meanwhile is
  // marked and stays visible).
  void SetMarksFilter(bool on);
  bool MarksFilter() const { return FMarksFilter; }
  // A range on the ordering's index, kept through rebuilds: the records whose key
  // lies between the keys of two record buffers, compared on the first lowerLevels
  // (upperLevels) key parts; 0 levels leaves that side open. Engine error 84 without
  // an ordering, 70 for more levels than the index has. Clearing the ordering clears
  // the range.
  void SetUserRange(const std::uint8_t* lower, std::size_t lowerLevels, const std::uint8_t* upper,
                    std::size_t upperLevels);
  void ClearUserRange();
  bool HasUserRange() const { return FRange != nullptr; }
  // Rebuilds the visible set (steps above).
  void Rebuild();

  // ---- Navigation --------------------------------------------------------------------
  // First record of the visible set satisfying the condition; false (position kept)
  // when there is none.
  bool Locate(const std::u16string& condition);
  // The same, for a condition that asks the columns for the values they have in
  // keyRecord (and maybe more): the candidates are read from an index whose leading
  // columns are those columns, when the table has one, and the first of them in the
  // visible set's order is taken; otherwise the visible set is walked.
  bool Locate(const std::vector<std::u16string>& columns, const std::uint8_t* keyRecord,
              const std::u16string& condition);
  // The size of the visible set; -1 when it would mean walking a relation of 10,000
  // records or more.
  std::int32_t GetRecordCount() { return FAccessor->GetRecordCount(); }

  // ---- Marks -------------------------------------------------------------------------
  void Mark(std::int32_t recNo);
  void Unmark(std::int32_t recNo);
  void ToggleMark(std::int32_t recNo);
  bool IsMarked(std::int32_t recNo) const;
  void ClearMarks();
  const TTdbBookmarkList& Marks() const { return FMarks; }
  // The records of the visible set that satisfy a condition become the marks
  // (mkReplace), the marks keep only those (mkIntersect), or they are added in the
  // visible set's order (mkAdd). The position is kept.
  enum TMarkMode : std::uint8_t { mkReplace = 3, mkIntersect = 6, mkAdd = 7 };
  void MarkMatching(const std::u16string& condition, TMarkMode mode);
  // Stands on the n-th mark (0-based); false (position kept) when there is none or
  // the record is not visible.
  bool GotoMark(std::size_t n);
  // The marks in the order of the visible set's ordering (record order without one).
  void SortMarks();
  // Deletes every marked record; returns how many. A record another user edits stops
  // it with engine error 105; the records deleted before stay deleted and unmarked.
  std::int32_t DeleteMarkedRecords();

  // ---- Editing -----------------------------------------------------------------------
  // A new record; in a linked cursor the link columns carry the master's values,
  // converted to the detail columns' types.
  void Append();
  // A new record with the current record's values (memo and blob values copied, the
  // record id drawn anew); engine error 19 without a current record.
  void AppendDuplicate();
  void Edit() {
    DoneBlobTransfer();
    FAccessor->Edit();
  }
  // Writes the record and keeps the visible set current; stands on the record.
  std::int32_t Post();
  void Cancel() {
    DoneBlobTransfer();
    FAccessor->Cancel();
  }
  void DeleteRecord() { FAccessor->DeleteRecord(); }

  // ---- Memo and blob transfer --------------------------------------------------------
  // One value of a memo, wide-memo or blob column (fieldNo 1-based) moves in pieces:
  // memos as their 8-bit text (line breaks 13 10), wide memos as UTF-16LE bytes, blobs
  // as their bytes. Reading takes the current record, or while editing the work
  // record with the values set since Append or Edit. Writing collects the value and
  // hands it to the work record, written with it by Post. One transfer at a time;
  // Append, Edit, Post and Cancel end it. Engine errors: 83 for a field number outside
  // the record, 168 for a column of another type, 19 when there is no record, 181 for
  // writing outside an edit.
  enum TBlobTransfer : std::uint8_t { btNone, btGet, btSet };
  TBlobTransfer BlobTransfer() const { return FTransfer; }
  // Starts reading; returns the value's size in bytes.
  std::int64_t InitGetBlob(int fieldNo);
  // Copies up to count bytes from offset on; returns how many were copied.
  std::size_t PerformGetBlob(std::int64_t offset, std::uint8_t* buffer, std::size_t count) const;
  void InitSetBlob(int fieldNo);
  // The whole value so far replaced by data / data added at its end.
  void SetBlob(const std::uint8_t* data, std::size_t size);
  void SetBlobChunk(const std::uint8_t* data, std::size_t size);
  // Gives the collected value to the work record.
  void DoneSetBlob();
  void DoneBlobTransfer();

  // ---- Refresh -------------------------------------------------------------------------
  // checkOthers (an explicit refresh): the relation first checks whether another
  // session or process changed it, and a list-based visible set is rebuilt when other
  // cursors of this process wrote to the relation since it was built. Drops the
  // buffered record; rebuilds when dirty. True when it rebuilt.
  bool Refresh(bool checkOthers);
  bool Dirty() const { return FDirty; }

  // Told of every record that moved into a deleted record's slot.
  std::function<void(std::int32_t deleted, std::int32_t moved)> OnChange;

 private:
  // A bound link: the column pairs and the detail's link index.
  struct TLink {
    std::u16string Text;
    std::vector<const TTdbColumnDef*> DetailColumns;
    std::vector<const TTdbColumnDef*> MasterColumns;
    int IndexNo = -1;  // leading columns: the detail columns
    bool FillsAppended = true;  // new records take the master's values
    // A link through a relation column: the pairs of its relation table (kept open
    // while linked); the master's record id is looked up on the master's side.
    struct TJoin {
      TTdbCatalog* Catalog = nullptr;
      int RltnIdx = 0;
      bool MasterIsSource = false;
      ~TJoin();
    };
    std::unique_ptr<TJoin> Join;
  };
  TTdbBookmarkList EvaluateJoin(const std::uint8_t* masterRecord);
  // The column pairs of a link defined by the tables' link columns.
  void LinkByColumns(TTdbCursor& master, TLink& link);
  TTdbBookmarkList EvaluateLink();
  void CopyMasterValues(std::uint8_t* record);
  void SortByOrdering(TTdbBookmarkList& list);
  int ListOrderIndex() const;
  void PlaceInList(std::int32_t recNo, bool edited);
  void StandOnValidRecord();
  // The user range on the index path, or on a list in the ordering's order.
  void ApplyRange(TTdbBookmarkList* list);
  // Whether a record passes the collected filters (condition, words, marks).
  bool PassesCollectedFilters(std::int32_t recNo, const std::uint8_t* record);
  bool HasCollectedFilters() const { return FStaticFilter != nullptr || !FWords.empty() || FMarksFilter; }
  bool HasAllWords(const std::uint8_t* record);
  TTdbBlobData StoredValue(int fieldNo, const std::uint8_t* record);
  std::unique_ptr<TTdbBoundCondition> Compile(const std::u16string& condition);
  const TTdbColumnDef& ValueColumn(int fieldNo) const;

  TTdbCatalog& FCatalog;
  int FRltnIdx;
  std::unique_ptr<TTdbAccessor> FAccessor;
  // The relation's local change count when the visible list was last built (or last
  // followed by this cursor's own post).
  std::uint64_t FSeenChanges = 0;
  std::u16string FSorting;
  int FSortIndexNo = -1;
  bool FSortReverse = false;
  TTdbCursor* FMaster = nullptr;
  std::unique_ptr<TLink> FLink;
  std::int32_t FMasterRecNo = 0;
  std::unique_ptr<TTdbBoundCondition> FStaticFilter;
  std::u16string FIncrementalText;
  TTdbBookmarkList FMarks;
  bool FMarksFilter = false;
  std::vector<std::u16string> FWords;  // the word filter, upper case
  struct TRange {
    std::vector<std::uint8_t> Lower, Upper;
    std::size_t LowerLevels = 0, UpperLevels = 0;
  };
  std::unique_ptr<TRange> FRange;
  bool FDirty = false;
  TBlobTransfer FTransfer = btNone;
  int FTransferField = 0;
  std::string FTransferBytes;
};

}  // namespace tdb
