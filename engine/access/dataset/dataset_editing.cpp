// TDataSet: editing, inserting, posting, cancelling, deleting, value lists.
#include "engine/access/dataset/dataset.h"
#include "engine/access/dataset/framework_messages.h"
#include "engine/storage/errors/format.h"

namespace tdb {

void TDataSet::UpdateRecord() {
  if (FState == dsEdit || FState == dsInsert) DataEvent(deUpdateRecord);
}

// Before moving or leaving an edit: the dependants post first; a modified record is
// posted, an unmodified one is cancelled.
void TDataSet::CheckBrowseMode() {
  CheckActive();
  DataEvent(deCheckBrowseMode);
  if (FState == dsEdit || FState == dsInsert) {
    UpdateRecord();
    if (FModified) Post();
    else Cancel();
  }
}

void TDataSet::Edit() {
  CheckActive();
  if (FState == dsEdit || FState == dsInsert) return;
  if (!FHasRecord) return Insert();
  CheckBrowseMode();
  CheckCanModify();
  Fire(BeforeEdit);
  UpdateCursorPos();
  InternalEdit();
  // The edit starts from the stored values.
  TRecordBuffer b;
  PrepareBuffer(b);
  if (GetRecord(b, gmCurrent) == grOK) {
    PrepareBuffer(b);
    CalculateFields(b);
    b.Materialize();  // an edited buffer holds every cell decoded
    FActive = std::move(b);
  }
  SetState(dsEdit);
  DataEvent(deRecordChange);
  Fire(AfterEdit);
}

void TDataSet::InternalInitRecord(TRecordBuffer& buffer) {
  buffer.Reset(buffer.Values.size());
}

// Remembers the active record (for Cancel), starts the new record in the cursor and
// initialises its buffer. The active buffer is swapped aside rather than copied (the
// new record replaces every cell anyway); a failure swaps it back.
void TDataSet::StartNewRecord(bool append) {
  UpdateCursorPos();
  std::swap(FBeforeInsert, FActive);
  FHadRecordBeforeInsert = FHasRecord;
  try {
    InternalInsert(append);
    InitNewRecord();
  } catch (...) {
    std::swap(FBeforeInsert, FActive);
    FHasRecord = FHadRecordBeforeInsert;
    throw;
  }
  FAppending = append;
}

void TDataSet::InitNewRecord() {
  FActive.Reset(static_cast<std::size_t>(FSlotCount));
  FActive.Bookmark = 0;
  InternalInitRecord(FActive);
  PrepareBuffer(FActive);
  CalculateFields(FActive);
  FHasRecord = true;
}

void TDataSet::Insert() { BeginInsertAppend(false); }
void TDataSet::Append() { BeginInsertAppend(true); }

void TDataSet::BeginInsertAppend(bool append) {
  CheckActive();
  CheckBrowseMode();
  CheckCanModify();
  Fire(BeforeInsert);
  Fire(BeforeScroll);
  StartNewRecord(append);
  if (append) FEof = true;
  FState = dsInsert;  // OnNewRecord may assign fields; the state is announced after it
  try {
    Fire(OnNewRecord);
  } catch (...) {
    AbortInsert();
    throw;
  }
  FState = dsBrowse;
  SetState(dsInsert);
  DataEvent(deDataSetChange);
  Fire(AfterInsert);
  Fire(AfterScroll);
}

// A new record that could not be started or written: back to the record before it,
// without events.
void TDataSet::AbortInsert() {
  InternalCancel(true);
  FState = dsBrowse;
  FActive = FBeforeInsert;
  FHasRecord = FHadRecordBeforeInsert;
  UpdateCursorPos();
}

void TDataSet::Post() {
  CheckActive();
  UpdateRecord();
  if (FState != dsEdit && FState != dsInsert) return;
  DataEvent(deCheckBrowseMode);
  Fire(BeforePost);
  bool inserting = FState == dsInsert;
  InternalPost(FActive, inserting);
  FFilteredCount = -1;
  // Re-read before announcing the state: listeners may walk the cursor.
  Resync();
  SetState(dsBrowse);
  DataEvent(deDataSetChange);
  Fire(AfterPost);
}

void TDataSet::Cancel() {
  CheckActive();
  if (FState != dsEdit && FState != dsInsert) return;
  DataEvent(deCheckBrowseMode);
  Fire(BeforeCancel);
  bool inserting = FState == dsInsert;
  InternalCancel(inserting);
  if (inserting && !FAppending && FHadRecordBeforeInsert) {
    // After Insert: back to the record that was active.
    FActive = FBeforeInsert;
    FHasRecord = true;
    UpdateCursorPos();
    Resync();
  } else if (inserting) {
    // After Append, or when there was no active record: on the last record.
    FetchFromEnd();
  } else {
    UpdateCursorPos();
    Resync();
  }
  SetState(dsBrowse);
  DataEvent(deDataSetChange);
  Fire(AfterCancel);
}

void TDataSet::Delete() {
  CheckActive();
  if (FState == dsInsert) return Cancel();
  if (!FHasRecord) RaiseError(framework_message::kDataSetEmpty);
  CheckCanModify();
  DataEvent(deCheckBrowseMode);
  Fire(BeforeDelete);
  Fire(BeforeScroll);
  if (FState == dsEdit) InternalCancel(false);
  UpdateCursorPos();
  InternalDelete();
  FFilteredCount = -1;
  Resync();
  if (!FHasRecord) FEof = true;
  SetState(dsBrowse);
  DataEvent(deDataSetChange);
  Fire(AfterDelete);
  Fire(AfterScroll);
}

void TDataSet::AssignValues(const std::vector<TFieldValue>& values) {
  if (values.size() > FFields.size())
    RaiseError(FormatMessage(framework_message::kTooManyValues,
                             {Arg(values.size()), Arg(FFields.size())}));
  for (std::size_t i = 0; i < values.size(); ++i) FFields[i]->SetAsVariant(values[i]);
}

void TDataSet::SetFields(const std::vector<TFieldValue>& values) {
  CheckActive();
  if (FState != dsEdit && FState != dsInsert) RaiseError(framework_message::kNotEditing);
  AssignValues(values);
}

// A new record in one step. The dataset is in dsInsert while the values are assigned and
// BeforePost runs, but neither the state nor single field changes are announced.
void TDataSet::AppendRecord(const std::vector<TFieldValue>& values) {
  CheckActive();
  CheckBrowseMode();
  CheckCanModify();
  StartNewRecord(true);
  FQuietInsert = true;
  FState = dsInsert;
  try {
    AssignValues(values);
    Fire(BeforePost);
    InternalPost(FActive, true);
  } catch (...) {
    FQuietInsert = false;
    AbortInsert();
    throw;
  }
  FState = dsBrowse;
  FQuietInsert = false;
  FModified = false;
  FFilteredCount = -1;
  Resync();
  DataEvent(deDataSetChange);
  Fire(AfterPost);
}

}  // namespace tdb
