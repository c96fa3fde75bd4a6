// The marks of a cursor: filled by a condition, visited, sorted, and deleted as a set.
#include <algorithm>
#include <unordered_set>

#include "engine/access/cursor/cursor.h"
#include "engine/storage/errors/exceptions.h"

namespace tdb {

void TTdbCursor::ClearMarks() {
  FMarks.clear();
  if (FMarksFilter) Rebuild();
}

void TTdbCursor::MarkMatching(const std::u16string& condition, TMarkMode mode) {
  if (mode != mkReplace && mode != mkIntersect && mode != mkAdd)
    throw ETdbEngine(7, {Arg("mode " + std::to_string(static_cast<int>(mode)))});
  // An empty condition matches no record.
  std::unique_ptr<TTdbBoundCondition> cond = Compile(condition);
  TTdbAccessor& a = *FAccessor;
  TTdbBookmarkList matching;
  if (cond != nullptr) {
    if (a.EditState() != esBrowse) Cancel();
    const std::int32_t keep = a.RecordNo();
    try {
      for (a.First();; a.Next())
        if (a.Test(*cond, a.Record())) matching.push_back(a.RecordNo());
    } catch (const ETdbEngine& e) {
      if (e.ErrorCode() != 19) throw;
    }
    a.GotoRecord(keep);
  }
  switch (mode) {
    case mkReplace:
      FMarks = std::move(matching);
      break;
    case mkIntersect: {
      const std::unordered_set<std::int32_t> keepers(matching.begin(), matching.end());
      FMarks.erase(std::remove_if(FMarks.begin(), FMarks.end(), [&](std::int32_t r) { return keepers.count(r) == 0; }),
                   FMarks.end());
      break;
    }
    case mkAdd: {
      const std::unordered_set<std::int32_t> present(FMarks.begin(), FMarks.end());
      for (std::int32_t r : matching)
        if (present.count(r) == 0) FMarks.push_back(r);
      break;
    }
  }
  if (FMarksFilter) Rebuild();
}

bool TTdbCursor::GotoMark(std::size_t n) {
  if (n >= FMarks.size()) return false;
  TTdbAccessor& a = *FAccessor;
  const std::int32_t keep = a.RecordNo();
  const std::int32_t recNo = FMarks[n];
  if (recNo >= 1 && recNo <= Relation().GetRecordCount()) {
    a.GotoRecord(recNo);
    if (a.IsValidRecord()) return true;
  }
  a.GotoRecord(keep);
  return false;
}

void TTdbCursor::SortMarks() {
  const std::int32_t count = Relation().GetRecordCount();
  // Numbers that name no record any more cannot be ordered by key; they go.
  FMarks.erase(std::remove_if(FMarks.begin(), FMarks.end(), [&](std::int32_t r) { return r < 1 || r > count; }),
               FMarks.end());
  if (FSortIndexNo >= 0)
    SortByOrdering(FMarks);
  else
    std::sort(FMarks.begin(), FMarks.end());
}

std::int32_t TTdbCursor::DeleteMarkedRecords() {
  TTdbAccessor& a = *FAccessor;
  if (a.EditState() != esBrowse) Cancel();
  const bool currentGoes = a.OnRecord() && IsMarked(a.RecordNo());
  std::int32_t deleted = 0;
  // Each delete takes the number out of the marks and renames the moved record's
  // mark (the cursor listens), so the front of the list is always the next one.
  for (std::size_t rounds = FMarks.size(); !FMarks.empty() && rounds > 0; --rounds) {
    const std::int32_t recNo = FMarks.front();
    if (recNo < 1 || recNo > Relation().GetRecordCount()) {
      FMarks.erase(FMarks.begin());
      continue;
    }
    Relation().DeleteRecord(recNo, &a);
    ++deleted;
  }
  if (currentGoes || (a.OnRecord() && !a.IsValidRecord())) {
    try {
      a.First();
    } catch (const ETdbEngine& e) {
      if (e.ErrorCode() != 19) throw;
      a.ToBoT();
    }
  }
  return deleted;
}

}  // namespace tdb
