#pragma once
// TDataSet: the generic record set. It keeps the state (dsInactive, dsBrowse, dsEdit,
// dsInsert and the temporary dsCalcFields/dsFilter), the active record buffer, the
// fields, the before- and after-events and the notifications to its data sources. A
// concrete dataset (an engine table or query, or the in-memory TMemDataSet) supplies
// the cursor through the protected Internal* operations.
//
// The cursor contract: the cursor stands before the first record, on a record, or after
// the last; GetRecord(gmNext/gmPrior) moves it and fills the buffer's column cells and
// bookmark, GetRecord(gmCurrent) reads the record it stands on. The framework moves the
// cursor for its own walks (counting, searching) and puts it back on the active record
// (UpdateCursorPos) before every operation that works on the active record.
//
// Event order (each list in the order the calls happen; "S" = OnStateChange of the data
// sources, "D" = OnDataChange(nil)):
//   Open:    BeforeOpen, S(dsBrowse), D, AfterOpen, AfterScroll (when not empty)
//   Close:   BeforeClose, S(dsInactive), AfterClose (an unposted record is discarded)
//   First/Last/Next/Prior/MoveBy, GotoBookmark: [post pending] BeforeScroll, D (when
//            the active record changed), AfterScroll (not when already at the end)
//   Edit:    BeforeEdit, S(dsEdit), D, AfterEdit
//   Insert/Append: BeforeInsert, BeforeScroll, OnNewRecord, S(dsInsert), D, AfterInsert,
//            AfterScroll (OnCalcFields after the initialisation)
//   field write: OnValidate, OnChange, OnDataChange(field) (OnCalcFields in between with
//            AutoCalcFields)
//   Post:    BeforePost, S(dsBrowse), D, AfterPost
//   Cancel:  BeforeCancel, S(dsBrowse), D, AfterCancel
//   Delete:  BeforeDelete, BeforeScroll, S(dsBrowse) when it was editing, D, AfterDelete,
//            AfterScroll
//   Refresh: [post pending] BeforeRefresh, D, AfterRefresh
//   Locate:  [post pending] BeforeScroll, and when found D, AfterScroll
//   AppendRecord: BeforePost, D, AfterPost (no visible dsInsert, no field notifications)
// "post pending" (CheckBrowseMode) first lets the dependent datasets post, then posts a
// modified record (Post's events) or cancels an unmodified one (Cancel's events).
// Data sources notify their data links (controls, detail datasets) before their own
// handlers, so a detail follows its master before the master's OnDataChange runs.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/access/dataset/dataset_types.h"
#include "engine/access/dataset/field.h"

namespace tdb {

class TDataSource;

class TDataSet {
 public:
  using TDataSetNotifyEvent = std::function<void(TDataSet&)>;
  using TFilterRecordEvent = std::function<void(TDataSet&, bool& accept)>;

  TDataSet();
  virtual ~TDataSet();
  TDataSet(const TDataSet&) = delete;
  TDataSet& operator=(const TDataSet&) = delete;

  std::string Name;  // component name, used in messages

  // Events.
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
  TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  TDataSetNotifyEvent BeforeRefresh, AfterRefresh, OnNewRecord, OnCalcFields;
  bool AutoCalcFields = true;

  TDataSetState State() const { return FState; }
  bool Active() const { return FState != dsInactive; }
  void SetActive(bool value);
  void Open();
  void Close();

  // Navigation within the visible set.
  void First();
  void Last();
  void Next();
  void Prior();
  int MoveBy(int distance);
  bool Bof() const { return FBof; }
  bool Eof() const { return FEof; }
  bool IsEmpty() const { return !FHasRecord; }
  int RecordCount();
  TBookmark Bookmark() const { return FHasRecord ? FActive.Bookmark : 0; }
  void GotoBookmark(TBookmark bookmark);
  bool Locate(const std::string& keyFields, const std::vector<TFieldValue>& keyValues,
              TLocateOptions options);
  bool Locate(const std::string& keyFields, const TFieldValue& keyValue, TLocateOptions options);

  // Editing.
  bool CanModify() const;
  bool Modified() const { return FModified; }
  void Edit();
  void Insert();
  void Append();
  void Post();
  void Cancel();
  void Delete();
  void AppendRecord(const std::vector<TFieldValue>& values);
  void SetFields(const std::vector<TFieldValue>& values);
  void CheckBrowseMode();
  // Asks the data-aware controls to write their pending text into the fields.
  void UpdateRecord();
  void Refresh();

  // Record filter by event; changing either on an open dataset posts and moves to the
  // first record.
  bool Filtered() const { return FFiltered; }
  void SetFiltered(bool value);
  const TFilterRecordEvent& OnFilterRecord() const { return FOnFilterRecord; }
  void SetOnFilterRecord(TFilterRecordEvent handler);

  // Fields. Persistent fields are added while the dataset is closed and kept; without
  // them, Open creates one field per column and Close removes them again.
  template <class F>
  F* AddField(const std::string& name, TFieldKind kind = fkData) {
    auto field = std::make_unique<F>();
    F* raw = field.get();
    AdoptField(std::move(field), name, kind);
    return raw;
  }
  void AdoptField(std::unique_ptr<TField> field, const std::string& name, TFieldKind kind);
  const std::vector<std::unique_ptr<TField>>& Fields() const { return FFields; }
  TField* FindField(const std::string& name) const;
  TField* FieldByName(const std::string& name) const;  // raises "Field %s not found"
  const TFieldDefs& FieldDefs() const { return FFieldDefs; }

  // Data sources attached to this dataset (kept by TDataSource).
  const std::vector<TDataSource*>& DataSources() const { return FDataSources; }
  // The data source this dataset takes its master or parameter values from, if any.
  virtual TDataSource* GetDataSource() const { return nullptr; }
  // True when `source` shows this dataset, or a dataset linked to it through masters.
  bool IsLinkedTo(const TDataSource* source) const;

  // Reads every record of the visible set in order (filter and calculated fields
  // applied) without moving the active record or firing events. Grids use it.
  void ReadVisibleRecords(std::vector<TRecordBuffer>& out);
  // The buffer of the active record (also of a record being edited or inserted).
  const TRecordBuffer& ActiveBuffer() const { return FActive; }
  // In dsInsert: whether the new record was started by Append (it shows at the end).
  bool InsertingByAppend() const { return FAppending; }

  // Called by the master link of a detail dataset.
  void MasterChanged();
  void MasterDisabled();

 protected:
  // The cursor operations a concrete dataset implements.
  virtual void InternalOpen() = 0;  // open the cursor and fill FieldDefsRef()
  virtual void InternalClose() = 0;
  virtual void InternalFirst() = 0;  // cursor before the first record
  virtual void InternalLast() = 0;   // cursor after the last record
  virtual TGetResult GetRecord(TRecordBuffer& buffer, TGetMode mode) = 0;
  virtual void InternalGotoBookmark(TBookmark bookmark) = 0;
  virtual bool BookmarkValid(TBookmark bookmark) = 0;  // in the visible set
  virtual void InternalInitRecord(TRecordBuffer& buffer);  // initial values of a new record
  virtual void InternalInsert(bool append) { (void)append; }
  virtual void InternalEdit() {}  // cursor on the active record: enter edit
  // Writes the buffer (a new record when inserting) and leaves the cursor on it.
  virtual void InternalPost(TRecordBuffer& buffer, bool inserting) = 0;
  virtual void InternalCancel(bool inserting) { (void)inserting; }
  // Deletes the record under the cursor; the cursor then stands where GetRecord
  // (gmCurrent) reads the following record.
  virtual void InternalDelete() = 0;
  virtual void InternalRefresh() {}
  virtual int GetRecordCount();  // size of the visible set; default: walks it
  virtual bool GetCanModify() const { return true; }
  // Finds the first record of the visible set that matches; the default walks the
  // visible set in order through the filter. The cursor position afterwards is free.
  virtual bool InternalLocate(const std::vector<TField*>& fields,
                              const std::vector<TFieldValue>& values, TLocateOptions options,
                              TBookmark& found);
  // Master/detail: re-execute the link for the master's current record, or drop it.
  virtual void ApplyMasterLink() {}
  virtual void RemoveMasterLink() {}
  // Filtered was switched on an open dataset (after the pending edit was posted): an
  // engine dataset switches its engine filter on or off here.
  virtual void InternalSetFiltered(bool on) { (void)on; }

  // After the visible set or its order changed (link, index, emptying): the record
  // `keep` becomes active again when it is still visible, else the first record;
  // BeforeScroll, OnDataChange(nil), AfterScroll.
  void PositionAfterLink(TBookmark keep);

  // The record `moved` took the number `deleted` (the engine fills the hole a deleted
  // record leaves with the last record): the buffers that held `moved` follow it.
  void BookmarkMoved(TBookmark deleted, TBookmark moved);

  // For the destructor of a concrete dataset: closes without running the dataset's
  // events (their owners may be gone); data sources still hear the state change.
  void CloseForDestroy();
  TFieldDefs& FieldDefsRef() { return FFieldDefs; }
  [[noreturn]] void RaiseError(const std::string& message) const;
  void CheckActive() const;
  void CheckInactive() const;
  void CheckCanModify() const;
  // Puts the cursor back on the active record.
  void UpdateCursorPos();
  // Whether a cell matches a search value (Locate semantics).
  static bool CellMatches(const TField& field, const TCellValue& cell, const TFieldValue& value,
                          TLocateOptions options);
  int SlotCount() const { return FSlotCount; }

 private:
  friend class TField;
  friend class TDataSource;

  void DataEvent(TDataEvent event, TField* field = nullptr);
  void SetState(TDataSetState state);
  void Fire(const TDataSetNotifyEvent& event);
  void BindFields();
  void UnbindFields();
  void PrepareBuffer(TRecordBuffer& buffer);
  void CalculateFields(TRecordBuffer& buffer);
  bool FilterActive() const { return FFiltered && FOnFilterRecord != nullptr; }
  bool AcceptRecord(TRecordBuffer& buffer);
  TGetResult Fetch(TRecordBuffer& buffer, TGetMode mode);
  void Resync();
  // From the start (or the end) of the visible set: the first (last) record becomes the
  // active one, or none; Bof and Eof as after First (Last).
  void FetchFromStart();
  void FetchFromEnd();
  // Runs a handler with the dataset in a temporary state addressing `buffer`.
  template <class F>
  void InTempState(TDataSetState state, TRecordBuffer& buffer, F&& handler);
  void AbortInsert();
  void ClearActive();
  void InitNewRecord();
  void StartNewRecord(bool append);
  void BeginInsertAppend(bool append);
  void AssignValues(const std::vector<TFieldValue>& values);
  std::vector<TField*> FieldList(const std::string& names) const;

  // Field access.
  const TCellValue& ReadCell(const TField& field) const;
  void WriteCell(TField& field, TCellValue cell);

  TDataSetState FState = dsInactive;
  TFieldDefs FFieldDefs;
  std::vector<std::unique_ptr<TField>> FFields;
  bool FDefaultFields = false;
  int FSlotCount = 0;
  TRecordBuffer FActive;      // the active record
  TRecordBuffer FScratch;     // fetch buffer of the moves, swapped with FActive
  bool FHasRecord = false;    // FActive holds a record (false: empty dataset)
  TRecordBuffer FBeforeInsert;  // active record before Insert, for Cancel
  bool FHadRecordBeforeInsert = false;
  bool FAppending = false;
  TRecordBuffer* FTempBuffer = nullptr;  // record of dsCalcFields / dsFilter
  bool FBof = true, FEof = true;
  bool FModified = false;
  bool FQuietInsert = false;  // AppendRecord: no field notifications
  bool FFiltered = false;
  TFilterRecordEvent FOnFilterRecord;
  int FFilteredCount = -1;
  std::vector<TDataSource*> FDataSources;
};

}  // namespace tdb
