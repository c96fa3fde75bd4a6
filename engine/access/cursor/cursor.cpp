/*
 * Implements the cursor that decides which records a dataset sees and in what order. The
 * constructor wires accessor callbacks so deletions, relation changes and emptying keep the marks
 * and the dirty flag current. The sorting and filter setters store their state and call Rebuild.
 * Rebuild builds either a bookmark list (from the link and the collected filters), an index path,
 * or plain record-number access, and then restores the position. Locate, Post and PlaceInList keep
 * an existing list and position consistent without a full rebuild. Refresh decides when a rebuild
 * is due; the catalog use taken in the constructor is released in the destructor.
 */
#include "engine/access/cursor/cursor.h"
#include "engine/access/cursor/read_lock.h"

#include <algorithm>
#include <unordered_set>

#include "engine/access/catalog/catalog.h"
#include "engine/storage/errors/exceptions.h"
#include "engine/storage/index/item_order.h"
#include "engine/storage/types/win1252.h"

namespace tdb {

TTdbCursor::TTdbCursor(TTdbCatalog& catalog, int rltnIdx, std::u16string tag)
    : FCatalog(catalog), FRltnIdx(rltnIdx) {
  TTdbRelation* relation = catalog.GetAnyRelation(rltnIdx);
  // Engine error 88 carries the slot number; nothing has been registered yet, so a throw here
  // leaves the catalog's use count untouched.
  if (relation == nullptr) throw ETdbEngine(88, {Arg(std::to_string(rltnIdx))});
  FAccessor = std::make_unique<TTdbAccessor>(*relation, std::move(tag));
  // A deleted record's mark is dropped, and a record moved into its slot takes over that number.
  // Example: marks {3, 9}, record 3 deleted and record 9 moved into slot 3: erasing 3 gives {9},
  // replacing 9 gives {3}. Only one entry is erased, which is enough because Mark never adds a
  // duplicate.
  FAccessor->OnRecordDeleted = [this](std::int32_t deleted, std::int32_t moved) {
    auto gone = std::find(FMarks.begin(), FMarks.end(), deleted);
    if (gone != FMarks.end()) FMarks.erase(gone);
    if (moved > 0) std::replace(FMarks.begin(), FMarks.end(), moved, deleted);
    FDirty = true;
    if (OnChange) OnChange(deleted, moved);
  };
  FAccessor->OnRelationChanged = [this] { FDirty = true; };
  FAccessor->OnRelationEmptied = [this] {
    FMarks.clear();
    FDirty = true;
  };
  // Counted only after the accessor and its callbacks exist; the destructor releases this use.
  catalog.AddUse(rltnIdx);
}

TTdbCursor::~TTdbCursor() {
  // The accessor, which refers to the relation, is destroyed while the relation is still counted
  // as used.
  FAccessor.reset();
  FCatalog.ReleaseUse(FRltnIdx);
}

std::unique_ptr<TTdbBoundCondition> TTdbCursor::Compile(const std::u16string& condition) {
  // A null result stands for "no condition": callers clear the filter or report no match.
  if (condition.empty()) return nullptr;
  return CompileCondition(condition, TTdbEvalScope{FAccessor.get(), nullptr});
}

// ---- Ordering and filters --------------------------------------------------------------

void TTdbCursor::SetSorting(const std::u16string& indexSpec) {
  if (indexSpec.empty()) {
    FSorting.clear();
    // Clearing the ordering also drops the user range, because the range is defined on the
    // ordering's index. FSortReverse keeps its old value but goes unused while the index number is
    // -1.
    FSortIndexNo = -1;
    FRange.reset();
  } else {
    // tifoCreate lets the catalog make an index when none fits; a negative number means none could
    // be had.
    const TTdbIndexChoice choice = FCatalog.FindIndex(FRltnIdx, indexSpec, tifoCreate);
    if (choice.IndexNo < 0) throw ETdbEngine(6, {Arg(WideToUtf8(indexSpec))});
    FSorting = indexSpec;
    FSortIndexNo = choice.IndexNo;
    FSortReverse = choice.Reverse;
  }
  Rebuild();
}

void TTdbCursor::SetIndexNo(int indexNo, bool reverse) {
  const TTdbTableIndex& index = Relation().GetIndex(indexNo);
  std::vector<std::u16string> names;
  for (const auto& column : Relation().GetDefs().ColumnDefs) names.push_back(column->Name);
  // The ordering text is regenerated from the index's own spec, so Sorting() reports text even
  // when the ordering was set by number.
  FSorting = IndexSpecText(index.Spec(), names);
  FSortIndexNo = indexNo;
  FSortReverse = reverse;
  Rebuild();
}

void TTdbCursor::SetStaticFilter(const std::u16string& condition) {
  FStaticFilter = Compile(condition);
  Rebuild();
}

void TTdbCursor::SetIncrementalFilter(const std::u16string& condition) {
  // The compiled condition is discarded: only the text is kept and recompiled by Rebuild, but a
  // bad condition throws here before any state changes.
  Compile(condition);  // errors now, not at the next move
  FIncrementalText = condition;
  Rebuild();
}

// The list in the order of an index: by key, then record number.
void TTdbCursor::SortByOrdering(TTdbBookmarkList& list) {
  if (FSortIndexNo < 0) return;
  TTdbTableIndex& index = Relation().GetIndex(FSortIndexNo);
  // Each record is read and its index item built once, so the comparisons during the sort use
  // cached keys.
  std::vector<std::uint8_t> record(static_cast<std::size_t>(Relation().GetRecordSize()));
  std::vector<TTdbItemBytes> items(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    Relation().ReadRecord(list[i], record.data());
    index.BuildItem(list[i], record.data(), items[i]);
  }
  const auto before = [&](std::size_t a, std::size_t b) {
    // SIZE_MAX compares every key level; equal keys fall back to record number, which makes the
    // order total and deterministic.
    const int c = index.CompareKeys(items[a].data(), items[b].data(), SIZE_MAX);
    if (c != 0) return FSortReverse ? c > 0 : c < 0;
    return list[a] < list[b];
  };
  // A list read along the ordering's own index (a link on it) is in order already.
  bool ordered = true;
  // A linear check spares the sort for lists that are already ordered.
  for (std::size_t i = 1; i < list.size() && ordered; ++i) ordered = !before(i, i - 1);
  if (ordered) return;
  std::vector<std::size_t> order(list.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Indices are sorted rather than bookmarks, so each comparison can reach its cached item.
  std::stable_sort(order.begin(), order.end(), before);
  TTdbBookmarkList sorted(list.size());
  for (std::size_t i = 0; i < order.size(); ++i) sorted[i] = list[order[i]];
  list.swap(sorted);
}

void TTdbCursor::Rebuild() {
  // Remembered before anything is replaced, so the user stays on the same record when it is still
  // visible.
  const std::int32_t keep = FAccessor->RecordNo();
  FSeenChanges = Relation().LocalChangeCount();
  bool haveList = false;
  TTdbBookmarkList list;
  if (FMaster != nullptr) {
    list = EvaluateLink();
    haveList = true;
  }
  if (HasCollectedFilters()) {
    std::vector<std::uint8_t> record(static_cast<std::size_t>(Relation().GetRecordSize()));
    auto holds = [&](std::int32_t recNo) {
      Relation().ReadRecord(recNo, record.data());
      return PassesCollectedFilters(recNo, record.data());
    };
    if (haveList) {
      // Filtering the link list with remove_if preserves its index order.
      list.erase(std::remove_if(list.begin(), list.end(), [&](std::int32_t r) { return !holds(r); }),
                 list.end());
    } else if (FMarksFilter) {
      // Only marks from 1 to the record count are tested, then sorted into record order. Example:
      // marks {7, 2, 40} with 30 records gives {2, 7}.
      const std::int32_t count = Relation().GetRecordCount();
      for (std::int32_t r : FMarks)
        if (r >= 1 && r <= count && holds(r)) list.push_back(r);
      std::sort(list.begin(), list.end());
      haveList = true;
    } else {
      const std::int32_t count = Relation().GetRecordCount();
      for (std::int32_t r = 1; r <= count; ++r)
        if (holds(r)) list.push_back(r);
      haveList = true;
    }
  }
  if (haveList) {
    SortByOrdering(list);
    ApplyRange(&list);
    // The range applies after sorting, because it is defined in the ordering's key order.
    FAccessor->SetBookmarks(std::move(list));
  } else if (FSortIndexNo >= 0) {
    FAccessor->SetIndex(FSortIndexNo, FSortReverse);
    ApplyRange(nullptr);
  } else {
    FAccessor->SetRecordNoAccess();
  }
  // Recompiled on every rebuild; an empty text yields null and clears the accessor's filter.
  FAccessor->SetFilter(Compile(FIncrementalText));
  FDirty = false;
  if (keep > 0 && keep <= Relation().GetRecordCount()) {
    FAccessor->GotoRecord(keep);
    if (FAccessor->IsValidRecord()) return;
  }
  try {
    FAccessor->First();
  } catch (const ETdbEngine& e) {
    // Error 19 from First is absorbed, leaving the cursor before the first record; any other error
    // propagates.
    if (e.ErrorCode() != 19) throw;
    FAccessor->ToBoT();
  }
}

// ---- Navigation and marks ----------------------------------------------------------------

bool TTdbCursor::Locate(const std::u16string& condition) {
  std::unique_ptr<TTdbBoundCondition> cond = Compile(condition);
  if (cond == nullptr) return false;
  const std::int32_t keep = FAccessor->RecordNo();
  try {
    // The loop ends only on a match or an exception; error 19 from First or Next ends the walk
    // without a match.
    for (FAccessor->First();; FAccessor->Next())
      if (FAccessor->Test(*cond, FAccessor->Record())) return true;
  } catch (const ETdbEngine& e) {
    if (e.ErrorCode() != 19) throw;
  }
  // Without a match the position taken before the walk is restored.
  FAccessor->GotoRecord(keep);
  return false;
}

bool TTdbCursor::Locate(const std::vector<std::u16string>& columns, const std::uint8_t* keyRecord,
                        const std::u16string& condition) {
  std::u16string indexSpec;
  // Each column is quoted and comma-joined. Example: {Name, Ort} gives "Name", "Ort" with each
  // name in double quotes.
  for (const std::u16string& column : columns) indexSpec += (indexSpec.empty() ? u"\"" : u", \"") + column + u"\"";
  const TTdbIndexChoice choice = FCatalog.FindIndex(FRltnIdx, indexSpec, tifoNoReverse);
  TTdbAccessor& a = *FAccessor;
  // An index path over another index has no cheap order to compare candidates in.
  if (choice.IndexNo < 0 || (a.AccessType() == tatIndex && (a.IndexNo() != choice.IndexNo || a.Reverse())))
    return Locate(condition);
  std::unique_ptr<TTdbBoundCondition> cond = Compile(condition);
  if (cond == nullptr) return false;
  // The candidates: records whose key columns equal keyRecord's, in key order.
  TTdbTableIndex& index = Relation().GetIndex(choice.IndexNo);
  // The lower and upper bound items bracket every record whose leading key columns equal
  // keyRecord's values.
  TTdbItemBytes item = a.KeyBound(choice.IndexNo, keyRecord, columns.size(), false);
  const TTdbItemBytes upper = a.KeyBound(choice.IndexNo, keyRecord, columns.size(), true);
  TTdbBookmarkList candidates;
  // The read lock is held across the index scan and the candidate visits, until the method
  // returns.
  TTdbReadLock lock(Relation());
  int rc = index.File()->Suche_Index(item);
  for (; rc == 0 && index.CompareKeys(item.data(), upper.data(), SIZE_MAX) <= 0; rc = index.File()->Naechster_Index(item))
    candidates.push_back(ItemRecordNo(item.data()));
  // rc 0 yields another item and a negative rc is a failure; any other value simply ends the scan.
  if (rc < 0) index.RaiseFailure(rc);
  if (a.AccessType() == tatRecordNo) {
    std::sort(candidates.begin(), candidates.end());
    if (a.Reverse()) std::reverse(candidates.begin(), candidates.end());
  } else if (a.AccessType() == tatBookmarks) {
    // List order: the candidates as they stand in the list.
    std::unordered_set<std::int32_t> wanted(candidates.begin(), candidates.end());
    candidates.clear();
    // Keeps only the candidates that are in the list, in the list's own order, so the first hit is
    // the first visible one.
    for (std::int32_t r : a.Bookmarks())
      if (wanted.count(r) != 0) candidates.push_back(r);
  }
  const std::int32_t keep = a.RecordNo();
  for (std::int32_t r : candidates) {
    a.GotoRecord(r);
    // IsValidRecord rejects candidates the accessor's filter or range hides.
    if (a.IsValidRecord() && a.Test(*cond, a.Record())) return true;
  }
  a.GotoRecord(keep);
  return false;
}

void TTdbCursor::Mark(std::int32_t recNo) {
  // The linear search keeps marks free of duplicates, which the deletion callback relies on.
  if (!IsMarked(recNo)) FMarks.push_back(recNo);
}

void TTdbCursor::Unmark(std::int32_t recNo) {
  auto it = std::find(FMarks.begin(), FMarks.end(), recNo);
  if (it != FMarks.end()) FMarks.erase(it);
}

void TTdbCursor::ToggleMark(std::int32_t recNo) {
  if (IsMarked(recNo))
    Unmark(recNo);
  else
    Mark(recNo);
}

bool TTdbCursor::IsMarked(std::int32_t recNo) const {
  return std::find(FMarks.begin(), FMarks.end(), recNo) != FMarks.end();
}

// ---- Editing -------------------------------------------------------------------------------

void TTdbCursor::Append() {
  DoneBlobTransfer();
  FAccessor->Append();
  if (FMaster != nullptr) {
    try {
      // If copying the master's values fails, the append is cancelled so no half-filled record
      // stays in edit.
      CopyMasterValues(FAccessor->WorkBuffer());
    } catch (...) {
      FAccessor->Cancel();
      throw;
    }
  }
}

std::int32_t TTdbCursor::Post() {
  DoneBlobTransfer();
  // Read before Post, which ends the edit state.
  const bool appended = FAccessor->EditState() == esAppend;
  // The cursor's own write is placed into its list below; a list that was current
  // stays current.
  const bool current = Relation().LocalChangeCount() == FSeenChanges;
  const std::int32_t recNo = FAccessor->Post();
  // Only a list that was current before the post is declared current again; writes by other
  // cursors stay unseen.
  if (current) FSeenChanges = Relation().LocalChangeCount();
  if (FAccessor->AccessType() != tatBookmarks) {
    // A record the incremental filter or the range no longer admits: the next, else
    // the previous, else the first visible record, else before the first.
    if (!FAccessor->IsValidRecord()) StandOnValidRecord();
    return recNo;
  }
  TTdbBookmarkList& list = FAccessor->Bookmarks();
  // The appended record is marked so the marks filter keeps showing it.
  if (appended && FMarksFilter) Mark(recNo);
  if (HasCollectedFilters() && !PassesCollectedFilters(recNo, FAccessor->Record())) {
    // The record left the visible set: stand on the next, else the previous one.
    auto it = std::find(list.begin(), list.end(), recNo);
    std::size_t at = static_cast<std::size_t>(it - list.begin());
    if (it != list.end()) list.erase(it);
    // Example: list {4, 8, 12}, posting 8 that now fails: at 1, the list becomes {4, 12}, and the
    // cursor stands on 12.
    if (at < list.size())
      FAccessor->GotoRecord(list[at]);
    else if (!list.empty())
      FAccessor->GotoRecord(list.back());
    else
      FAccessor->ToBoT();
    return recNo;
  }
  // Appended records are inserted; edited ones are moved only when the list has an order.
  PlaceInList(recNo, !appended);
  return recNo;
}

void TTdbCursor::StandOnValidRecord() {
  // Each move that raises error 19 passes to the next; if all fail, the cursor stands before the
  // first record.
  for (auto move : {&TTdbAccessor::Next, &TTdbAccessor::Prior, &TTdbAccessor::First}) {
    try {
      (FAccessor.get()->*move)();
      return;
    } catch (const ETdbEngine& e) {
      if (e.ErrorCode() != 19) throw;
    }
  }
  FAccessor->ToBoT();
}

// Puts a posted record at its place in the list's order (an index: the ordering's,
// else the link's), or at the end when the list has no order.
void TTdbCursor::PlaceInList(std::int32_t recNo, bool edited) {
  TTdbBookmarkList& list = FAccessor->Bookmarks();
  auto old = std::find(list.begin(), list.end(), recNo);
  const int orderIndex = ListOrderIndex();
  if (old != list.end()) {
    // An unedited record, or one in a list without order, keeps its place; an edited one is
    // reinserted because its key may have changed.
    if (!edited || orderIndex < 0) {
      FAccessor->GotoRecord(recNo);
      return;
    }
    list.erase(old);
  }
  if (orderIndex < 0) {
    list.push_back(recNo);
  } else {
    TTdbTableIndex& index = Relation().GetIndex(orderIndex);
    // Direction applies only when the list order is the ordering's index; a link index is always
    // read forwards.
    const bool reverse = orderIndex == FSortIndexNo && FSortReverse;
    std::vector<std::uint8_t> record(static_cast<std::size_t>(Relation().GetRecordSize()));
    TTdbItemBytes mine, other;
    Relation().ReadRecord(recNo, record.data());
    index.BuildItem(recNo, record.data(), mine);
    // The record buffer is reused for each listed record; equal keys fall back to record number,
    // as in SortByOrdering.
    auto before = [&](std::int32_t listed) {  // listed comes before the record
      Relation().ReadRecord(listed, record.data());
      index.BuildItem(listed, record.data(), other);
      int c = index.CompareKeys(other.data(), mine.data(), SIZE_MAX);
      if (c == 0) return listed < recNo;
      return reverse ? c > 0 : c < 0;
    };
    // Appending in the order's direction is the common case: one comparison with the
    // last record instead of the search.
    if (!list.empty() && before(list.back())) list.push_back(recNo);
    else list.insert(std::partition_point(list.begin(), list.end(), before), recNo);
  }
  FAccessor->GotoRecord(recNo);
}

// ---- Refresh ---------------------------------------------------------------------------------

bool TTdbCursor::Refresh(bool checkOthers) {
  // CheckUpdate reports a change by another session or process, which makes any visible set stale.
  if (checkOthers && Relation().CheckUpdate()) FDirty = true;
  // A list (link, static filter) misses what other cursors of this process wrote
  // since it was built; an index path reads them anyway.
  if (checkOthers && FAccessor->AccessType() == tatBookmarks && Relation().LocalChangeCount() != FSeenChanges)
    FDirty = true;
  // The buffered record is dropped even when no rebuild follows.
  FAccessor->Invalidate();
  if (!FDirty) return false;
  Rebuild();
  return true;
}

}  // namespace tdb
