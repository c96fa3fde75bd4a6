#pragma once
// TTdbResultSet: the result of a query as a relation, so that an ordinary cursor reads
// it. Row n (1 … count) is either a tuple of record numbers, one per table of the query
// (0: no record, the empty side of an outer join), whose values are read from the
// tables when the row is read; or a stored record (grouped, distinct and combined
// results, which no longer correspond to table records).
//
// A tuple row is read by positioning every table of the query on its record number and
// filling the result record: data columns copied from their base column (converted to
// the result column's type where it differs), calculated columns evaluated. A sorted
// result of data columns only fills each record while it sorts anyway; it keeps those
// records (TTdbResultRowCopies) and reads a row from its copy while none of the tables
// has changed since, so reading shows the same values either way.
//
// A result over one table of a simple query is live: append, replace and delete write
// through to the base table. An appended row is placed last; a deleted row leaves the
// list. When the base table moves a record into a deleted one's slot, the rows follow.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/access/eval/evaluator.h"
#include "engine/access/query/query_context.h"
#include "engine/access/query/result_row_copies.h"
#include "engine/access/relation/relation.h"

namespace tdb {

enum TTdbColumnOriginKind : std::uint8_t { qckData, qckCalculated, qckAggregate };

struct TTdbColumnOrigin {
  TTdbColumnOriginKind Kind = qckData;
  int BaseTable = -1;     // context table of a data column
  int BaseFieldNo = -1;   // 0-based column of that table
  std::unique_ptr<TTdbBoundExpression> Calculation;  // a calculated column
};

class TTdbResultSet final : public TTdbRelation, private TTdbRelationListener {
 public:
  // columns: the result's column definitions (laid out here); origins: one per column.
  // context: the query's tables (null for a result of stored records only).
  TTdbResultSet(std::u16string name, std::vector<std::unique_ptr<TTdbColumnDef>> columns,
                std::vector<TTdbColumnOrigin> origins, TTdbQueryContext* context);
  ~TTdbResultSet() override;

  // ---- Rows ---------------------------------------------------------------------------
  void ClearRows();
  // A tuple row from the context's current records.
  void AddCurrentRow();
  // The same, with its record as FillRecord filled it, kept as the row's copy when the
  // result keeps copies (see StartRowCopies).
  void AddCurrentRow(const std::uint8_t* filled);
  // Keeps a copy of every row added from now on by AddCurrentRow(filled), where the
  // result can: its rows are tuple rows and every column is a data column.
  void StartRowCopies();
  // A stored row (record bytes of this result's layout).
  void AddStoredRow(const std::uint8_t* record);
  // Keeps the rows in the given order (indexes into the current rows); drops the rest.
  void ReorderRows(const std::vector<std::int32_t>& order);
  // Fills the result record for the context's current records.
  void FillRecord(std::uint8_t* record);
  // Positions the context on row n (1-based; tuple rows only).
  void PositionOn(std::int32_t recNo);
  std::int32_t RowCount() const;
  // Live: writes go through to the base table of context table 0.
  void SetLive(bool live, std::uint32_t rights);
  bool Live() const { return FLive; }
  const std::vector<TTdbColumnOrigin>& Origins() const { return FOrigins; }
  std::vector<std::unique_ptr<TTdbColumnDef>>& Columns() { return FDefs.ColumnDefs; }

  // ---- TTdbRelation ---------------------------------------------------------------------
  const std::u16string& GetName() const override { return FName; }
  const std::string& GetFileName() const override { return FFileName; }
  int GetLevel() const override { return 6; }
  std::uint32_t GetRights() const override { return FRights; }
  const TTdbTableDefs& GetDefs() const override { return FDefs; }
  std::int32_t GetRecordSize() const override { return FRecordSize; }
  std::int32_t GetRecordCount() override { return RowCount(); }
  int GetIndexCount() const override { return 0; }
  TTdbTableIndex& GetIndex(int indexNo) override;
  int GetPrimaryIndexNo() const override { return -1; }
  void ReadRecord(std::int32_t recNo, std::uint8_t* buffer) override;
  void InitRecord(std::uint8_t* buffer) override;
  void CancelRecordId(const std::uint8_t* buffer) override;
  std::int32_t AppendRecord(const std::uint8_t* buffer, const TTdbBlobDataList* blobs) override;
  void ReplaceRecord(std::int32_t recNo, const std::uint8_t* buffer, const TTdbBlobDataList* blobs) override;
  void DeleteRecord(std::int32_t recNo, const void* editor) override;
  void ClearDat() override;
  void BeginRead(bool wait) override;
  void EndRead() override;
  void BeginUpgrade(bool wait) override;
  void EndUpgrade() override;
  void BeginWrite(bool wait) override;
  void EndWrite() override;
  void BeginExclusive() override {}
  void EndExclusive() override {}
  void LockRecordForEdit(std::int32_t recNo, const void* owner) override;
  void EndEdit(std::int32_t recNo, const void* owner) override;
  void CheckEdit(std::int32_t recNo, const void* except) override;
  bool CheckUpdate() override;
  void AddListener(TTdbRelationListener* listener) override;
  void RemoveListener(TTdbRelationListener* listener) override;

 private:
  // TTdbRelationListener of the live base table.
  void RecordDeleted(std::int32_t deleted, std::int32_t moved) override;
  void RelationChanged() override;
  void RelationEmptied() override;
  TTdbRelation& LiveBase();
  std::int32_t BaseRecNo(std::int32_t recNo) const;
  void CheckRow(std::int32_t recNo) const;
  void RequireLive() const;
  // Copies the data columns of a result record into a base record.
  void CopyToBase(const std::uint8_t* record, std::uint8_t* base) const;
  // New memo and blob values of result columns as values of their base columns.
  TTdbBlobDataList BaseBlobs(const TTdbBlobDataList* blobs) const;
  void ForEachBase(void (TTdbRelation::*op)(bool), bool wait);
  void ForEachBase(void (TTdbRelation::*op)());

  std::u16string FName;
  std::string FFileName;
  TTdbTableDefs FDefs;
  std::int32_t FRecordSize = 0;
  std::vector<TTdbColumnOrigin> FOrigins;
  std::vector<bool> FSameType;  // data column of exactly its base column's type
  TTdbQueryContext* FContext;
  std::size_t FWidth;  // record numbers per tuple row
  std::vector<std::int32_t> FTuples;
  std::vector<std::vector<std::uint8_t>> FStored;
  bool FStoredRows = false;
  bool FLive = false;
  std::uint32_t FRights = 0;
  std::vector<std::uint8_t> FBaseInit;  // the base record InitRecord prepared
  std::vector<TTdbRelationListener*> FListeners;
  std::unique_ptr<TTdbResultRowCopies> FCopies;  // null: rows are always read from the tables
};

}  // namespace tdb
