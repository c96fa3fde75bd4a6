// TDataSet: opening and closing, fields and their binding, state, events and the
// notifications to data sources.
#include "engine/access/dataset/dataset.h"

#include <algorithm>

#include "engine/access/dataset/data_source.h"
#include "engine/access/dataset/field_types.h"
#include "engine/access/dataset/framework_messages.h"
#include "engine/access/dataset/name_list.h"
#include "engine/access/errors/access_exceptions.h"
#include "engine/access/errors/dataset_messages.h"
#include "engine/storage/errors/format.h"

namespace tdb {

TDataSet::TDataSet() = default;

TDataSet::~TDataSet() {
  // The concrete dataset closes itself in its own destructor (its cursor is gone by
  // now); here only the data sources are detached.
  for (TDataSource* source : std::vector<TDataSource*>(FDataSources)) source->SetDataSet(nullptr);
}

// Every check below raises through here, so all of them throw EDatabaseError.
void TDataSet::RaiseError(const std::string& message) const { throw EDatabaseError(message); }

void TDataSet::CheckActive() const {
  if (FState == dsInactive) RaiseError(framework_message::kDataSetClosed);
}

void TDataSet::CheckInactive() const {
  if (FState != dsInactive) RaiseError(framework_message::kDataSetOpen);
}

bool TDataSet::CanModify() const { return FState != dsInactive && GetCanModify(); }

void TDataSet::CheckCanModify() const {
  if (!CanModify()) RaiseError(framework_message::kDataSetReadOnly);
}

void TDataSet::Fire(const TDataSetNotifyEvent& event) {
  if (event) event(*this);
}

void TDataSet::DataEvent(TDataEvent event, TField* field) {
  if (FDataSources.empty()) return;  // nothing to tell (and no copy of the list to make)
  // AppendRecord fills and posts without data sources hearing field changes or the insert state.
  if (FQuietInsert && (event == deFieldChange || event == deUpdateState)) return;
  // A copy plus a membership check, because a handler may detach a data source during the loop.
  for (TDataSource* source : std::vector<TDataSource*>(FDataSources)) {
    if (std::find(FDataSources.begin(), FDataSources.end(), source) != FDataSources.end())
      source->DataEvent(event, field);
  }
}

void TDataSet::SetState(TDataSetState state) {
  if (FState == state) return;
  FState = state;
  // Every real state change clears FModified; e.g. Post returning to dsBrowse.
  FModified = false;
  DataEvent(deUpdateState);
}

// Fields.

void TDataSet::AdoptField(std::unique_ptr<TField> field, const std::string& name,
                          TFieldKind kind) {
  // Fields may be added only while closed, except during Open, whose BindFields runs in dsOpening.
  if (FState != dsOpening) CheckInactive();  // Open adds the default fields
  if (FindField(name)) RaiseError(FormatMessage(framework_message::kDuplicateFieldName, {Arg(name)}));
  field->FFieldName = name;
  field->FFieldKind = kind;
  field->FDataSet = this;
  FFields.push_back(std::move(field));
}

TField* TDataSet::FindField(const std::string& name) const {
  for (const auto& f : FFields)
    if (SameFieldName(f->FieldName(), name)) return f.get();
  return nullptr;
}

TField* TDataSet::FieldByName(const std::string& name) const {
  TField* f = FindField(name);
  if (!f) RaiseError(FormatMessage(dataset_message::kFieldNotFound, {Arg(name)}));
  return f;
}

std::vector<TField*> TDataSet::FieldList(const std::string& names) const {
  std::vector<TField*> out;
  for (const std::string& n : SplitNames(names)) out.push_back(FieldByName(n));
  return out;
}

// Stored fields take the cell of their column; calculated fields follow the columns in
// the order of the field list.
void TDataSet::BindFields() {
  // Default fields are made only when no persistent fields exist; the flag lets UnbindFields
  // remove them again on Close.
  FDefaultFields = FFields.empty();
  if (FDefaultFields) {
    for (const TFieldDef& def : FFieldDefs) {
      auto field = CreateField(def.DataType, def.Size);
      field->ReadOnly = field->ReadOnly || def.ReadOnly;
      field->Required = def.Required;
      AdoptField(std::move(field), def.Name, fkData);
    }
  }
  // Example: with 3 columns and two calculated fields, stored fields take slots 0 to 2 (FFieldNo 1
  // to 3), the calculated ones slots 3 and 4, and FSlotCount is 5.
  int slot = static_cast<int>(FFieldDefs.size());
  for (auto& f : FFields) {
    if (f->Calculated()) {
      f->FSlot = slot++;
      f->FFieldNo = 0;
      continue;
    }
    auto def = std::find_if(FFieldDefs.begin(), FFieldDefs.end(),
                            [&](const TFieldDef& d) { return SameFieldName(d.Name, f->FieldName()); });
    if (def == FFieldDefs.end())
      RaiseError(FormatMessage(dataset_message::kFieldNotFound, {Arg(f->FieldName())}));
    f->FSlot = static_cast<int>(def - FFieldDefs.begin());
    f->FFieldNo = f->FSlot + 1;
    // A read-only column forces the field read-only; binding never clears ReadOnly.
    if (def->ReadOnly) f->ReadOnly = true;
  }
  FSlotCount = slot;
}

void TDataSet::UnbindFields() {
  if (FDefaultFields) FFields.clear();
  for (auto& f : FFields) {
    f->FSlot = -1;
    f->FFieldNo = 0;
  }
  FDefaultFields = false;
  FSlotCount = 0;
}

void TDataSet::WriteCell(TField& field, TCellValue cell) {
  CheckActive();
  // In dsCalcFields only calculated fields may be written, into the temporary buffer, with no
  // validation, events or FModified.
  if (FState == dsCalcFields) {
    if (!field.Calculated())
      RaiseError(FormatMessage(framework_message::kCalcFieldOnly, {Arg(field.DisplayName())}));
    FTempBuffer->MutableCell(static_cast<std::size_t>(field.FSlot)) = std::move(cell);
    return;
  }
  if (FState != dsEdit && FState != dsInsert) RaiseError(framework_message::kNotEditing);
  if (field.ReadOnly && !field.Calculated())
    RaiseError(FormatMessage(framework_message::kFieldReadOnly, {Arg(field.DisplayName())}));
  // OnValidate runs before the cell is stored, so a throw (e.g. Abort) leaves the old value.
  if (field.OnValidate) field.OnValidate(field);
  FActive.MutableCell(static_cast<std::size_t>(field.FSlot)) = std::move(cell);
  FModified = true;
  // Calculated fields are recomputed before OnChange, so OnChange sees them updated.
  if (!field.Calculated() && AutoCalcFields) CalculateFields(FActive);
  if (field.OnChange) field.OnChange(field);
  DataEvent(deFieldChange, &field);
}

// Record buffers.

void TDataSet::PrepareBuffer(TRecordBuffer& buffer) {
  if (buffer.Values.size() != static_cast<std::size_t>(FSlotCount)) buffer.Values.resize(FSlotCount);
  // Calculated cells are nulled each time, so a reused buffer carries no stale calculated values.
  for (std::size_t i = FFieldDefs.size(); i < buffer.Values.size(); ++i) buffer.Values[i] = {};
}

template <class F>
void TDataSet::InTempState(TDataSetState state, TRecordBuffer& buffer, F&& handler) {
  // The destructor restores state and temp buffer even when the handler throws, and an inner call
  // restores the outer one's buffer.
  struct Restore {
    TDataSet& ds;
    TDataSetState state;
    TRecordBuffer* temp;
    ~Restore() {
      ds.FState = state;
      ds.FTempBuffer = temp;
    }
  } restore{*this, FState, FTempBuffer};
  FState = state;
  FTempBuffer = &buffer;
  handler();
}

// Runs OnCalcFields for a buffer in the temporary state dsCalcFields; the calculated
// cells start out null.
void TDataSet::CalculateFields(TRecordBuffer& buffer) {
  // Nothing to do without a handler or when no slot lies beyond the columns.
  if (!OnCalcFields || FSlotCount == static_cast<int>(FFieldDefs.size())) return;
  for (std::size_t i = FFieldDefs.size(); i < buffer.Values.size(); ++i) buffer.Values[i] = {};
  InTempState(dsCalcFields, buffer, [&] { OnCalcFields(*this); });
}

bool TDataSet::AcceptRecord(TRecordBuffer& buffer) {
  bool accept = true;
  // accept starts true; the handler sets it false to reject. Reached only when FilterActive()
  // holds.
  InTempState(dsFilter, buffer, [&] { FOnFilterRecord(*this, accept); });
  return accept;
}

// One fetch through the filter: rejected records are skipped in the direction of the
// fetch; a rejected current record is an error.
TGetResult TDataSet::Fetch(TRecordBuffer& buffer, TGetMode mode) {
  for (;;) {
    PrepareBuffer(buffer);
    TGetResult r = GetRecord(buffer, mode);
    if (r != grOK) return r;
    // Prepared again because GetRecord filled the buffer; calculated cells are reset before
    // OnCalcFields.
    PrepareBuffer(buffer);
    CalculateFields(buffer);
    if (!FilterActive() || AcceptRecord(buffer)) return grOK;
    // gmCurrent does not move the cursor, so retrying would read the same rejected record; gmNext
    // and gmPrior loop until a record passes or the set ends.
    if (mode == gmCurrent) return grError;
  }
}

void TDataSet::ClearActive() {
  FActive.Reset(static_cast<std::size_t>(FSlotCount));
  FActive.Bookmark = 0;
  FHasRecord = false;
}

void TDataSet::UpdateCursorPos() {
  // Bookmark 0 stands for no record, so the cursor is left alone.
  if (FHasRecord && FActive.Bookmark != 0) InternalGotoBookmark(FActive.Bookmark);
}

// Reads the record under the cursor again, or the next one when it is gone or
// rejected, or the one before; an empty visible set leaves no active record.
void TDataSet::Resync() {
  // Example: the active record was deleted, so gmCurrent fails and gmNext gives the following one.
  // The swap keeps the old buffer in FScratch for reuse.
  if (Fetch(FScratch, gmCurrent) == grOK || Fetch(FScratch, gmNext) == grOK) {
    std::swap(FActive, FScratch);
    FHasRecord = true;
    FBof = FEof = false;
    return;
  }
  // Neither the current nor a following record: the last one becomes active, and with none at all
  // Bof and Eof are both true.
  FetchFromEnd();
  FBof = FEof = !FHasRecord;
}

void TDataSet::FetchFromStart() {
  TRecordBuffer b;
  InternalFirst();
  if (Fetch(b, gmNext) == grOK) {
    FActive = std::move(b);
    FHasRecord = true;
    FEof = false;
  } else {
    ClearActive();
    FEof = true;
  }
  FBof = true;
}

void TDataSet::FetchFromEnd() {
  TRecordBuffer b;
  InternalLast();
  if (Fetch(b, gmPrior) == grOK) {
    FActive = std::move(b);
    FHasRecord = true;
    FBof = false;
  } else {
    ClearActive();
    FBof = true;
  }
  FEof = true;
}

// Opening and closing.

void TDataSet::SetActive(bool value) {
  if (value) Open();
  else Close();
}

void TDataSet::Open() {
  if (Active()) return;
  Fire(BeforeOpen);
  // dsOpening lets BindFields add default fields through AdoptField.
  FState = dsOpening;
  try {
    FFieldDefs.clear();
    InternalOpen();
    BindFields();
    // -1 means the filtered count is unknown and must be found again.
    FFilteredCount = -1;
    FetchFromStart();
  } catch (...) {
    // InternalClose's own error is swallowed so the open's error is the one rethrown; fields are
    // unbound so a later Open starts fresh.
    FState = dsInactive;
    try {
      InternalClose();
    } catch (const std::exception&) {
      // The open failed already; its error is the one to report.
    }
    UnbindFields();
    throw;
  }
  // Back to dsInactive first so SetState sees a change and the data sources hear dsBrowse.
  FState = dsInactive;
  SetState(dsBrowse);
  DataEvent(deDataSetChange);
  Fire(AfterOpen);
  if (FHasRecord) Fire(AfterScroll);
}

void TDataSet::Close() {
  if (!Active()) return;
  Fire(BeforeClose);
  // An unposted record is dropped without BeforeCancel or AfterCancel.
  if (FState == dsEdit || FState == dsInsert) InternalCancel(FState == dsInsert);
  // Data sources do not hear dsBrowse here; the SetState(dsInactive) below is the only state
  // change they see.
  FState = dsBrowse;
  InternalClose();
  ClearActive();
  FScratch.Reset(0);  // it may still refer to the closed cursor's record decoder
  FBeforeInsert = {};
  FBof = FEof = true;
  FFilteredCount = -1;
  UnbindFields();
  SetState(dsInactive);
  Fire(AfterClose);
}

void TDataSet::CloseForDestroy() {
  // With every handler cleared, Close fires none of the dataset's own events, while SetState still
  // notifies data sources.
  for (TDataSetNotifyEvent* e :
       {&BeforeOpen, &AfterOpen, &BeforeClose, &AfterClose, &BeforeInsert, &AfterInsert,
        &BeforeEdit, &AfterEdit, &BeforePost, &AfterPost, &BeforeCancel, &AfterCancel,
        &BeforeDelete, &AfterDelete, &BeforeScroll, &AfterScroll, &BeforeRefresh,
        &AfterRefresh, &OnNewRecord, &OnCalcFields})
    *e = nullptr;
  FOnFilterRecord = nullptr;
  Close();
}

// Filter.

void TDataSet::SetFiltered(bool value) {
  if (FFiltered == value) return;
  // A pending edit is posted or cancelled before the filter changes.
  if (Active()) CheckBrowseMode();
  FFiltered = value;
  FFilteredCount = -1;
  if (!Active()) return;
  InternalSetFiltered(value);
  // First reads from the start through the new filter, firing the scroll events.
  First();
}

void TDataSet::SetOnFilterRecord(TFilterRecordEvent handler) {
  if (Active()) CheckBrowseMode();
  FOnFilterRecord = std::move(handler);
  FFilteredCount = -1;
  if (Active() && FFiltered) First();
}

bool TDataSet::IsLinkedTo(const TDataSource* source) const {
  // Walks the chain from `source` looking for this dataset.
  return LinkChainReaches(source, nullptr, this);
}

}  // namespace tdb
