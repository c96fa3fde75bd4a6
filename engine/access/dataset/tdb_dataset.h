#pragma once
// TTdbDataSet: the common part of the engine's datasets (TTdbTable, TTdbQuery): the
// database it names, the cursor (table handle) it reads through, the record buffers
// decoded from the engine's records, editing through the cursor, the engine filter
// text, Locate by an engine search condition, and Refresh.
//
// The cursor of the handle interface stands before the first record, on a record, or
// after the last; its bookmark of a record is the record number in its table.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/access/dataset/dataset.h"
#include "engine/access/dataset/tdb_field_defs.h"
#include "engine/access/dataset/tdb_record_codec.h"

namespace tdb {

class TTdbDatabase;

enum TTdbFilterMethod { tfeDefault, tfeAuto, tfeStatic, tfeIncremental };
enum TOutOfTableState { ootNone, ootBOT, ootEOT };

class TTdbDataSet : public TDataSet {
 public:
  TTdbDataSet();
  ~TTdbDataSet() override;

  // A trailing "\" or "/" is dropped.
  const std::string& DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const std::string& name);
  // The database the dataset uses (found and connected on first need).
  TTdbDatabase& Database();

  // The engine filter text (a search condition), applied while Filtered is True.
  const std::string& Filter() const { return FFilter; }
  void SetFilter(const std::string& condition);
  TTdbFilterMethod FilterMethod = tfeDefault;
  std::string Version;  // stored only

  const TTdbFieldDefs& FieldDefsTdb() const { return FFieldDefsTdb; }
  // The engine table handle of the cursor (0 when closed).
  int Handle() const { return FCursor; }
  TOutOfTableState OutOfTableState() const { return FOutOfTable; }

 protected:
  // Opens the table or the statement's result and returns the cursor handle; the
  // dataset is registered with its database already.
  virtual int OpenCursor() = 0;
  // After the cursor is closed (a table releases its relation, a query its statement).
  virtual void CloseCursor() {}
  // Whether the cursor's records may be changed (besides the cursor's own rights).
  virtual bool CursorCanModify() const = 0;
  // After the column list is known: link and order the cursor (tables).
  virtual void PrepareCursor() {}
  // A condition the engine filter adds (a link to a master that is no engine table).
  virtual std::string LinkCondition() const { return {}; }
  // The context texts of failures, filled with the dataset's name.
  std::string Context(const char* contextTemplate) const;
  [[noreturn]] void RaiseApi(const std::string& context, int apiCode) const;
  // Raise with `context` when a handle call failed. The context is made only then.
  void Check(int apiCode, const std::string& context) const;
  void Check(int apiCode, const char* context) const;
  // The same with a context template filled with the dataset's name.
  void CheckNamed(int apiCode, const char* contextTemplate) const;
  // Applies the engine filter (when Filtered and the text is not empty) or clears it.
  void ApplyEngineFilter();
  // The search condition for field values (Locate and links over other datasets).
  // False when a value cannot be written for its column.
  bool Condition(const std::vector<TField*>& fields, const std::vector<TFieldValue>& values,
                 TLocateOptions options, std::string& out) const;
  // A value written as a literal of a column type; false when it cannot be.
  static bool Literal(TFieldType type, const TFieldValue& value, std::string& out);

  // TDataSet.
  void InternalOpen() override;
  void InternalClose() override;
  void InternalFirst() override;
  void InternalLast() override;
  TGetResult GetRecord(TRecordBuffer& buffer, TGetMode mode) override;
  void InternalGotoBookmark(TBookmark bookmark) override;
  bool BookmarkValid(TBookmark bookmark) override;
  void InternalInitRecord(TRecordBuffer& buffer) override;
  void InternalInsert(bool append) override;
  void InternalEdit() override;
  void InternalPost(TRecordBuffer& buffer, bool inserting) override;
  void InternalCancel(bool inserting) override;
  void InternalDelete() override;
  void InternalRefresh() override;
  int GetRecordCount() override;
  bool GetCanModify() const override;
  bool InternalLocate(const std::vector<TField*>& fields, const std::vector<TFieldValue>& values,
                      TLocateOptions options, TBookmark& found) override;
  void InternalSetFiltered(bool on) override;

  // The record the cursor is known to stand on (0: unknown), so that putting it back on
  // the active record before each move costs no handle call.
  void CursorAt(std::int32_t recNo) { FCursorRecNo = recNo; }
  // Unregisters from the database (an automatic one frees itself with its last dataset).
  void ReleaseDatabase();

  TTdbDatabase* FDatabase = nullptr;
  int FCursor = 0;
  TTdbRecordCodec FCodec;
  std::vector<std::uint8_t> FRecord;  // scratch record of the cursor's size

 private:
  friend class TTdbDatabase;
  // RefreshDataSets: re-synchronises when the cursor noticed changes by others.
  void RefreshIfChanged();
  static void RecordMoved(int cursorHdl, std::int32_t deleted, std::int32_t moved, void* data);
  void TakeCursorRecord(TRecordBuffer& buffer, const std::uint8_t* record, std::int32_t recNo);
  std::string ReadBlob(int fieldNo);
  void ReadMemos(TRecordBuffer& buffer, const std::uint8_t* record);
  void WriteMemos(const TRecordBuffer& buffer);

  std::string FDatabaseName;
  std::string FFilter;
  TTdbFieldDefs FFieldDefsTdb;
  TOutOfTableState FOutOfTable = ootBOT;
  bool FCursorCanModify = false;
  std::int32_t FCursorRecNo = 0;
};

}  // namespace tdb
