// TTdbDataSet: the cursor of an engine dataset, record buffers decoded from the
// engine's records, editing through the cursor, the engine filter, Locate and Refresh.
#include "engine/access/dataset/tdb_dataset.h"

#include <cstdio>

#include "engine/access/dataset/framework_messages.h"
#include "engine/access/dataset/number_format.h"
#include "engine/access/dataset/tdb_database.h"
#include "engine/access/errors/access_exceptions.h"
#include "engine/access/errors/dataset_errors.h"
#include "engine/access/errors/dataset_messages.h"
#include "engine/access/session/api.h"
#include "engine/storage/types/date_time.h"
#include "engine/storage/types/win1252.h"

namespace tdb {
namespace {

constexpr TdbResult kRecordMissing = -11;
constexpr TdbResult kNotInEditMode = -57;

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

}  // namespace

TTdbDataSet::TTdbDataSet() = default;

TTdbDataSet::~TTdbDataSet() = default;

void TTdbDataSet::SetDatabaseName(const std::string& name) {
  CheckInactive();
  std::string n = name;
  while (!n.empty() && (n.back() == '\\' || n.back() == '/')) n.pop_back();
  FDatabaseName = n;
}

TTdbDatabase& TTdbDataSet::Database() {
  if (FDatabase == nullptr) {
    FDatabase = &TTdbDatabase::ForDataSet(FDatabaseName);
    FDatabase->RegisterDataSet(this);
  }
  return *FDatabase;
}

void TTdbDataSet::ReleaseDatabase() {
  TTdbDatabase* db = FDatabase;
  FDatabase = nullptr;
  if (db != nullptr) db->UnregisterDataSet(this);  // may free an automatic database
}

std::string TTdbDataSet::Context(const char* contextTemplate) const {
  return FormatMessage(contextTemplate, {Arg(Name)});
}

void TTdbDataSet::RaiseApi(const std::string& context, int apiCode) const {
  if (FDatabase != nullptr) FDatabase->RaiseApiError(context, apiCode);
  RaiseDatasetError(TTdbLastError(), context, static_cast<std::int16_t>(apiCode));
}

void TTdbDataSet::Check(int apiCode, const std::string& context) const {
  if (apiCode < 0) RaiseApi(context, apiCode);
}

void TTdbDataSet::Check(int apiCode, const char* context) const {
  if (apiCode < 0) RaiseApi(context, apiCode);
}

void TTdbDataSet::CheckNamed(int apiCode, const char* contextTemplate) const {
  if (apiCode < 0) RaiseApi(Context(contextTemplate), apiCode);
}

// Opening and closing.

void TTdbDataSet::InternalOpen() {
  Database();
  try {
    FCursor = OpenCursor();
    std::int32_t recordSize = 0;
    std::vector<TdbColumnInfo> columns;
    Check(TdbCursorGetColumns(FCursor, recordSize, columns), dataset_context::kRetrievingTableInfo);
    FCodec = TTdbRecordCodec(columns, recordSize);
    FRecord.assign(static_cast<std::size_t>(recordSize), 0);
    FFieldDefsTdb = BuildTdbFieldDefs(columns);
    TFieldDefs& defs = FieldDefsRef();
    defs.clear();
    for (const TTdbFieldDef& d : FFieldDefsTdb) defs.push_back(FrameworkFieldDef(d));
    FCursorCanModify = true;
    Check(TdbCursorSetChangeCallback(FCursor, &TTdbDataSet::RecordMoved, this), dataset_context::kRetrievingTableInfo);
    PrepareCursor();
    ApplyEngineFilter();
    Check(TdbCursorFirst(FCursor), dataset_context::kFetchingRecord);
    FOutOfTable = ootBOT;
  } catch (...) {
    InternalClose();
    throw;
  }
}

void TTdbDataSet::InternalClose() {
  CursorAt(0);
  if (FCursor != 0) TdbCursorClose(FCursor);  // a cursor its session closed already is gone
  FCursor = 0;
  CloseCursor();
  FOutOfTable = ootBOT;
  ReleaseDatabase();
}

// The engine filter: the filter text while Filtered, joined with the condition of a
// link that is kept as a filter.
void TTdbDataSet::ApplyEngineFilter() {
  CursorAt(0);
  std::string condition = Filtered() && !FFilter.empty() ? FFilter : std::string();
  const std::string link = LinkCondition();
  if (!link.empty()) condition = condition.empty() ? link : "(" + link + ") and (" + condition + ")";
  Check(TdbCursorSetFilter(FCursor, AnsiToWide(condition), FilterMethod == tfeIncremental),
        dataset_context::kSettingFilter);
}

void TTdbDataSet::SetFilter(const std::string& condition) {
  if (condition == FFilter) return;
  if (!Active() || !Filtered()) {
    FFilter = condition;
    return;
  }
  CheckBrowseMode();
  FFilter = condition;
  ApplyEngineFilter();
  First();
}

void TTdbDataSet::InternalSetFiltered(bool) { ApplyEngineFilter(); }

// Another dataset of the session deleted a record and the engine moved the last record
// into its slot: the active record and the known cursor position follow.
void TTdbDataSet::RecordMoved(int, std::int32_t deleted, std::int32_t moved, void* data) {
  auto* ds = static_cast<TTdbDataSet*>(data);
  if (ds->FCursorRecNo == deleted) ds->CursorAt(0);
  if (ds->FCursorRecNo == moved) ds->CursorAt(deleted);
  ds->BookmarkMoved(deleted, moved);
}

// Navigation.

void TTdbDataSet::InternalFirst() {
  CursorAt(0);
  Check(TdbCursorFirst(FCursor), dataset_context::kFetchingRecord);
  FOutOfTable = ootBOT;
}

void TTdbDataSet::InternalLast() {
  CursorAt(0);
  Check(TdbCursorLast(FCursor), dataset_context::kFetchingRecord);
  FOutOfTable = ootEOT;
}

// The record read into the buffer's stored record (number recNo) becomes its content.
void TTdbDataSet::TakeCursorRecord(TRecordBuffer& buffer, const std::uint8_t* record, std::int32_t recNo) {
  FCodec.DecodeStoredLazily(buffer);
  buffer.Bookmark = recNo;
  CursorAt(recNo);
  if (!FCodec.MemoColumns().empty()) ReadMemos(buffer, record);
}

// The bytes of a memo, wide memo or blob column (1-based) of the record under the
// cursor, or of the record being edited.
std::string TTdbDataSet::ReadBlob(int fieldNo) {
  const char* context = FieldDefs()[static_cast<std::size_t>(fieldNo - 1)].DataType == ftMemo
                            ? dataset_context::kReadingMemo
                            : dataset_context::kReadingBlob;
  std::int64_t size = 0;
  Check(TdbCursorInitGetBlob(FCursor, fieldNo, size), context);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  std::size_t read = 0;
  const TdbResult rc = TdbCursorPerformGetBlob(FCursor, 0, reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size(), read);
  TdbCursorDoneGetBlob(FCursor);
  Check(rc, context);
  bytes.resize(read);
  return bytes;
}

// The value of each memo, wide memo and blob column of the record under the cursor
// (whose bytes are `record`).
void TTdbDataSet::ReadMemos(TRecordBuffer& buffer, const std::uint8_t* record) {
  for (std::size_t column : FCodec.MemoColumns()) {
    if (FCodec.MemoPresent(record, column)) buffer.Values[column] = ReadBlob(static_cast<int>(column) + 1);
  }
}

// The memo, wide memo and blob cells into the record being written (before Post); a
// value equal to the one the record holds is left alone, so that an edit of other
// fields writes no memo or blob blocks. Null and empty are the same value.
void TTdbDataSet::WriteMemos(const TRecordBuffer& buffer) {
  for (std::size_t column : FCodec.MemoColumns()) {
    const auto* cell = std::get_if<std::string>(&buffer.Values[column]);
    const std::string bytes = cell != nullptr ? *cell : std::string();
    const int fieldNo = static_cast<int>(column) + 1;
    if (ReadBlob(fieldNo) == bytes) continue;
    Check(TdbCursorInitSetBlob(FCursor, fieldNo), dataset_context::kWritingBlob);
    const TdbResult rc = TdbCursorSetBlob(FCursor, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    const TdbResult done = TdbCursorDoneSetBlob(FCursor);
    Check(rc < 0 ? rc : done, dataset_context::kWritingBlob);
  }
}

TGetResult TTdbDataSet::GetRecord(TRecordBuffer& buffer, TGetMode mode) {
  const std::int32_t step = mode == gmNext ? 1 : mode == gmPrior ? -1 : 0;
  CursorAt(0);
  std::int32_t recNo = 0;
  // Read straight into the buffer, which keeps the record for decoding on demand.
  std::uint8_t* record = buffer.StoredRecord(FRecord.size());
  const TdbResult rc = TdbCursorMoveAndGetRecord(FCursor, step, record, FRecord.size(), recNo);
  if (rc == kRecordMissing) {
    if (mode == gmCurrent) return grError;
    FOutOfTable = mode == gmNext ? ootEOT : ootBOT;
    return mode == gmNext ? grEOF : grBOF;
  }
  Check(rc, dataset_context::kFetchingRecord);
  FOutOfTable = ootNone;
  TakeCursorRecord(buffer, record, recNo);
  return grOK;
}

void TTdbDataSet::InternalGotoBookmark(TBookmark bookmark) {
  if (bookmark != 0 && bookmark == FCursorRecNo) return;
  CursorAt(0);
  const TdbResult rc = TdbCursorSetRecordNo(FCursor, bookmark);
  // The active record is gone from the visible set: deleted, by this or another client.
  if (rc == kRecordMissing) RaiseError(framework_message::kRecordDeleted);
  if (rc < 0) RaiseApi(FormatMessage(dataset_context::kSettingToRecordNumber, {Arg(bookmark)}), rc);
  CursorAt(bookmark);
  FOutOfTable = ootNone;
}

bool TTdbDataSet::BookmarkValid(TBookmark bookmark) {
  CursorAt(0);
  if (bookmark <= 0 || TdbCursorSetRecordNo(FCursor, bookmark) != 0) return false;
  CursorAt(bookmark);
  return true;
}

int TTdbDataSet::GetRecordCount() {
  std::int32_t count = 0;
  Check(TdbCursorGetRowCount(FCursor, count), dataset_context::kFetchingRecords);
  if (count >= 0) return count;
  return TDataSet::GetRecordCount();  // a large filtered set: walked
}

bool TTdbDataSet::GetCanModify() const { return FCursorCanModify && CursorCanModify(); }

// Editing.

void TTdbDataSet::InternalInsert(bool) {
  CursorAt(0);
  CheckNamed(TdbCursorAppend(FCursor), dataset_context::kInsertingRecord);
}

void TTdbDataSet::InternalInitRecord(TRecordBuffer& buffer) {
  TDataSet::InternalInitRecord(buffer);
  CheckNamed(TdbCursorGetWork(FCursor, FRecord.data(), FRecord.size()), dataset_context::kInsertingRecord);
  FCodec.Decode(FRecord.data(), buffer);
  buffer.Bookmark = 0;
}

void TTdbDataSet::InternalEdit() {
  Check(TdbCursorEdit(FCursor), dataset_context::kEnteringRecord);
}

void TTdbDataSet::InternalPost(TRecordBuffer& buffer, bool inserting) {
  const char* context = inserting ? dataset_context::kAppendingRecord : dataset_context::kWritingRecord;
  CursorAt(0);
  CheckNamed(TdbCursorGetWork(FCursor, FRecord.data(), FRecord.size()), context);
  FCodec.Encode(buffer, FRecord.data());
  CheckNamed(TdbCursorSetWork(FCursor, FRecord.data(), FRecord.size()), context);
  WriteMemos(buffer);
  std::int32_t recNo = 0;
  CheckNamed(TdbCursorPost(FCursor, recNo), context);
  CursorAt(recNo);
}

void TTdbDataSet::InternalCancel(bool inserting) {
  CursorAt(0);
  const TdbResult rc = TdbCursorCancel(FCursor);
  if (rc == kNotInEditMode) return;  // nothing was started in the engine
  Check(rc, inserting ? "Cancelling Record" : dataset_context::kCancellingRecord);
}

void TTdbDataSet::InternalDelete() {
  CursorAt(0);
  Check(TdbCursorDelete(FCursor), dataset_context::kDeletingRecord);
}

void TTdbDataSet::InternalRefresh() {
  CursorAt(0);
  bool rebuilt = false;
  Check(TdbCursorRefresh(FCursor, true, rebuilt), dataset_context::kFetchingRecords);
}

void TTdbDataSet::RefreshIfChanged() {
  CursorAt(0);
  bool rebuilt = false;
  Check(TdbCursorRefresh(FCursor, false, rebuilt), dataset_context::kFetchingRecords);
  if (rebuilt) Refresh();
}

// Search conditions.

bool TTdbDataSet::Literal(TFieldType type, const TFieldValue& value, std::string& out) {
  if (std::holds_alternative<TNull>(value) || std::holds_alternative<TUnassigned>(value)) return false;
  switch (type) {
    case ftString:
    case ftMemo:
      if (auto* s = std::get_if<std::string>(&value)) out = Quoted(*s);
      else if (auto* i = std::get_if<std::int64_t>(&value)) out = Quoted(std::to_string(*i));
      else out = Quoted(FloatToText(std::get<double>(value)));
      return true;
    case ftFloat: {
      double d = 0;
      if (!ValueToFloat(value, d)) return false;
      char text[40];
      std::snprintf(text, sizeof text, "%.17g", d);
      out = text;
      return true;
    }
    case ftDate: {
      TTdbDate date;
      if (!ValueToDate(value, date)) return false;
      out = Quoted(FormatDate(date));
      return true;
    }
    default: {
      std::int64_t n = 0;
      if (!ValueToInteger(value, n)) return false;
      out = std::to_string(n);
      return true;
    }
  }
}

bool TTdbDataSet::Condition(const std::vector<TField*>& fields, const std::vector<TFieldValue>& values,
                            TLocateOptions options, std::string& out) const {
  out.clear();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const TField& f = *fields[i];
    const TFieldValue& v = values[i];
    const std::string column = "$" + f.FieldName();
    std::string part;
    if (std::holds_alternative<TNull>(v) || std::holds_alternative<TUnassigned>(v)) {
      part = column + " is null";
    } else if (f.DataType() == ftString || f.DataType() == ftMemo) {
      std::string text;
      if (!Literal(ftString, v, text)) return false;
      text = text.substr(1, text.size() - 2);  // the quoted text without its quotes
      std::string literal = "'" + text + ((options & loPartialKey) ? "%'" : "'");
      if (options & loCaseInsensitive)
        part = "UPPER(" + column + ")" + ((options & loPartialKey) ? " like " : "=") + "UPPER(" + literal + ")";
      else
        part = column + ((options & loPartialKey) ? " like " : "=") + literal;
    } else {
      std::string literal;
      if (!Literal(f.DataType(), v, literal)) return false;
      part = column + "=" + literal;
    }
    out += (out.empty() ? "" : " and ") + part;
  }
  return true;
}

bool TTdbDataSet::InternalLocate(const std::vector<TField*>& fields, const std::vector<TFieldValue>& values,
                                 TLocateOptions options, TBookmark& found) {
  bool engineSearch = !(Filtered() && OnFilterRecord());
  // Blob and wide memo values are compared by the dataset.
  for (TField* f : fields)
    engineSearch = engineSearch && !f->Calculated() && f->DataType() != ftBlob && f->DataType() != ftWideMemo;
  if (!engineSearch) return TDataSet::InternalLocate(fields, values, options, found);
  std::string condition;
  // A value that cannot be written for its column matches no record.
  if (!Condition(fields, values, options, condition)) return false;
  bool hit = false;
  CursorAt(0);
  CheckNamed(TdbCursorLocate(FCursor, AnsiToWide(condition), hit), dataset_context::kLocatingInDataset);
  if (!hit) return false;
  std::int32_t recNo = 0, seqNo = 0;
  CheckNamed(TdbCursorGetRecordNo(FCursor, recNo, seqNo), dataset_context::kLocatingInDataset);
  found = recNo;
  return recNo > 0;
}

}  // namespace tdb
