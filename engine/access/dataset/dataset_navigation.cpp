// TDataSet: moving through the visible set, counting, searching, refreshing, reading
// all rows for grids, and following a master.
#include <algorithm>
#include <cctype>

#include "engine/access/dataset/dataset.h"
#include "engine/access/dataset/framework_messages.h"
#include "engine/access/dataset/number_format.h"
#include "engine/access/errors/dataset_messages.h"
#include "engine/storage/errors/format.h"
#include "engine/storage/types/date_time.h"

namespace tdb {

// Any edit is posted or cancelled first. A whole-set change is announced because the records
// around the new active one are all different.
void TDataSet::First() {
  CheckActive();
  CheckBrowseMode();
  Fire(BeforeScroll);
  FetchFromStart();
  DataEvent(deDataSetChange);
  Fire(AfterScroll);
}

void TDataSet::Last() {
  CheckActive();
  CheckBrowseMode();
  Fire(BeforeScroll);
  FetchFromEnd();
  DataEvent(deDataSetChange);
  Fire(AfterScroll);
}

void TDataSet::Next() { MoveBy(1); }
void TDataSet::Prior() { MoveBy(-1); }

// Fetches one visible record at a time until the distance is used up or an end is hit, and returns
// the count actually moved. For example, MoveBy(5) with three records after the active one returns
// 3 and sets FEof.
int TDataSet::MoveBy(int distance) {
  CheckActive();
  CheckBrowseMode();
  Fire(BeforeScroll);
  int moved = 0;
  // At Eof a forward move does nothing and returns 0, and so does a backward move at Bof.
  if ((distance > 0 && !FEof) || (distance < 0 && !FBof)) {
    // Moving in either direction leaves the opposite end, so both flags are cleared before the
    // loop.
    FBof = FEof = false;
    UpdateCursorPos();
    TGetMode mode = distance > 0 ? gmNext : gmPrior;
    while (distance != 0) {
      // On a failed fetch FActive stays on the last record reached, and only the end flag of the
      // direction moved is set.
      if (Fetch(FScratch, mode) != grOK) {
        (mode == gmNext ? FEof : FBof) = true;
        break;
      }
      std::swap(FActive, FScratch);  // the old active buffer is reused for the next fetch
      // Steps the distance toward zero by one, whatever its sign.
      distance += distance > 0 ? -1 : 1;
      ++moved;
    }
    // Only a move that changed the active record is announced.
    if (moved) DataEvent(deDataSetScroll);
    Fire(AfterScroll);
  }
  return moved;
}

void TDataSet::GotoBookmark(TBookmark bookmark) {
  CheckActive();
  CheckBrowseMode();
  // The bookmark is checked before BeforeScroll, so an invalid one raises without any scroll
  // event.
  if (!BookmarkValid(bookmark))
    RaiseError(FormatMessage(dataset_message::kRecordNotFound, {Arg(bookmark)}));
  Fire(BeforeScroll);
  InternalGotoBookmark(bookmark);
  TRecordBuffer b;
  // The fetch fills a local buffer, so FActive is unchanged if the record cannot be read.
  if (Fetch(b, gmCurrent) != grOK) {
    UpdateCursorPos();
    RaiseError(FormatMessage(dataset_message::kRecordNotFound, {Arg(bookmark)}));
  }
  FActive = std::move(b);
  FHasRecord = true;
  FBof = FEof = false;
  DataEvent(deDataSetScroll);
  Fire(AfterScroll);
}

// Walks every record from the first with GetRecord into a scratch buffer; FActive is not touched.
int TDataSet::GetRecordCount() {
  int count = 0;
  TRecordBuffer b;
  PrepareBuffer(b);
  InternalFirst();
  while (GetRecord(b, gmNext) == grOK) ++count;
  UpdateCursorPos();
  return count;
}

// With a record filter the accepted records are counted by walking the visible set;
// the active record and its buffer stay as they are.
int TDataSet::RecordCount() {
  CheckActive();
  if (!FilterActive()) return GetRecordCount();
  // -1 means unknown. The cached count is reused until a post, delete, refresh or master link
  // change sets it back to -1.
  if (FFilteredCount >= 0) return FFilteredCount;
  int count = 0;
  TRecordBuffer b;
  InternalFirst();
  while (Fetch(b, gmNext) == grOK) ++count;
  UpdateCursorPos();
  FFilteredCount = count;
  return count;
}

void TDataSet::ReadVisibleRecords(std::vector<TRecordBuffer>& out) {
  out.clear();
  CheckActive();
  TRecordBuffer b;
  InternalFirst();
  while (Fetch(b, gmNext) == grOK) out.push_back(b);
  UpdateCursorPos();
}

void TDataSet::Refresh() {
  CheckActive();
  CheckBrowseMode();
  UpdateCursorPos();
  Fire(BeforeRefresh);
  InternalRefresh();
  FFilteredCount = -1;
  Resync();
  DataEvent(deDataSetChange);
  Fire(AfterRefresh);
}

// Locate.

namespace {

// Letter case folding of Windows-1252 text: A-Z, the accented capitals, Š Œ Ž Ÿ.
std::string FoldCase(const std::string& s) {
  // Each byte is folded on its own, so the length is kept, which the loPartialKey prefix compare
  // relies on.
  std::string out(s);
  for (char& ch : out) {
    unsigned char c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) c += 0x20;
    else if (c == 0x8A || c == 0x8C || c == 0x8E) c += 0x10;
    else if (c == 0x9F) c = 0xFF;
    ch = static_cast<char>(c);
  }
  return out;
}

// Gives the text a key value is compared as: integers through std::to_string, floats through
// FloatToText.
std::string ValueText(const TFieldValue& v) {
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  if (auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
  if (auto* d = std::get_if<double>(&v)) return FloatToText(*d);
  return {};
}

}  // namespace

bool TDataSet::CellMatches(const TField& field, const TCellValue& cell, const TFieldValue& value,
                           TLocateOptions options) {
  bool valueNull = std::holds_alternative<TNull>(value) || std::holds_alternative<TUnassigned>(value);
  bool cellNull = std::holds_alternative<std::monostate>(cell);
  // A Null or Unassigned key matches only a null cell, and a non-null key never matches a null
  // cell.
  if (valueNull || cellNull) return valueNull && cellNull;
  switch (field.DataType()) {
    case ftString:
    case ftMemo:
    case ftBlob:
    case ftWideMemo: {
      // A wide memo compares in its 8-bit text form.
      std::string have = field.DataType() == ftWideMemo ? field.DisplayTextOf(cell) : std::get<std::string>(cell);
      std::string want = ValueText(value);
      if (options & loCaseInsensitive) {
        have = FoldCase(have);
        want = FoldCase(want);
      }
      // A prefix match: a cell "Smith" matches the key "Sm", but not a key longer than the cell
      // text.
      if (options & loPartialKey) return have.compare(0, want.size(), want) == 0;
      return have == want;
    }
    case ftFloat: {
      double want = 0;
      // A key that cannot be converted is a mismatch rather than an error; floats compare exactly.
      return ValueToFloat(value, want) && std::get<double>(cell) == want;
    }
    case ftDate: {
      TTdbDate d;
      // Dates compare as packed integers, the form the cell stores.
      return ValueToDate(value, d) && std::get<std::int64_t>(cell) == PackDate(d);
    }
    default: {
      std::int64_t want = 0;
      return ValueToInteger(value, want) && std::get<std::int64_t>(cell) == want;
    }
  }
}

// A linear scan of the visible set from the first record; the first match wins and only its
// bookmark is returned. values is indexed in parallel with fields.
bool TDataSet::InternalLocate(const std::vector<TField*>& fields,
                              const std::vector<TFieldValue>& values, TLocateOptions options,
                              TBookmark& found) {
  TRecordBuffer b;
  InternalFirst();
  while (Fetch(b, gmNext) == grOK) {
    bool match = true;
    for (std::size_t i = 0; i < fields.size() && match; ++i)
      match = CellMatches(*fields[i], fields[i]->CellOf(b), values[i], options);
    if (match) {
      found = b.Bookmark;
      return true;
    }
  }
  return false;
}

bool TDataSet::Locate(const std::string& keyFields, const TFieldValue& keyValue,
                      TLocateOptions options) {
  // One value means keyFields must name exactly one field, or the count check raises.
  return Locate(keyFields, std::vector<TFieldValue>{keyValue}, options);
}

bool TDataSet::Locate(const std::string& keyFields, const std::vector<TFieldValue>& keyValues,
                      TLocateOptions options) {
  CheckActive();
  CheckBrowseMode();
  std::vector<TField*> fields = FieldList(keyFields);
  if (fields.size() != keyValues.size())
    RaiseError(FormatMessage(framework_message::kLocateValueCount,
                             {Arg(fields.size()), Arg(keyValues.size())}));
  Fire(BeforeScroll);
  TBookmark found = 0;
  bool ok = InternalLocate(fields, keyValues, options, found);
  TRecordBuffer b;
  if (ok) {
    InternalGotoBookmark(found);
    ok = Fetch(b, gmCurrent) == grOK;
  }
  // On no match the active record is kept and false is returned; BeforeScroll has fired by then
  // but AfterScroll does not.
  if (!ok) {
    UpdateCursorPos();
    return false;
  }
  FActive = std::move(b);
  FHasRecord = true;
  FBof = FEof = false;
  DataEvent(deDataSetScroll);
  Fire(AfterScroll);
  return true;
}

// Master/detail.

void TDataSet::MasterChanged() {
  if (!Active()) return;
  CheckBrowseMode();
  // The active record's bookmark is kept so that PositionAfterLink can stay on it if the new link
  // still shows it.
  TBookmark keep = Bookmark();
  ApplyMasterLink();
  FFilteredCount = -1;
  PositionAfterLink(keep);
}

void TDataSet::MasterDisabled() {
  if (!Active()) return;
  CheckBrowseMode();
  RemoveMasterLink();
  FFilteredCount = -1;
  PositionAfterLink(0);
}

// When the record numbered moved takes over the number deleted, the active buffer and the buffer
// kept for Cancel are renumbered. For example, a buffer holding bookmark 7 becomes 3.
void TDataSet::BookmarkMoved(TBookmark deleted, TBookmark moved) {
  for (TRecordBuffer* b : {&FActive, &FBeforeInsert})
    if (b->Bookmark == moved) b->Bookmark = deleted;
}

// After the link was executed: the same record when it is still visible, else the first.
void TDataSet::PositionAfterLink(TBookmark keep) {
  FFilteredCount = -1;  // the visible set changed
  Fire(BeforeScroll);
  TRecordBuffer b;
  if (keep != 0 && BookmarkValid(keep)) {
    InternalGotoBookmark(keep);
    if (Fetch(b, gmCurrent) == grOK) {
      FActive = std::move(b);
      FHasRecord = true;
      FBof = FEof = false;
    } else {
      // The kept record is no longer fetchable, so positioning falls back to the first record.
      FetchFromStart();
    }
  } else {
    FetchFromStart();
  }
  DataEvent(deDataSetChange);
  Fire(AfterScroll);
}

}  // namespace tdb
