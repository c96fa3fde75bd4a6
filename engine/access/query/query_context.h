#pragma once
// TTdbQueryContext: the tables of one query (one entry per table reference of FROM, in
// the order written) and the column source its expressions are bound to.
//
// Each table reference reads its own virtual relation (an alias of the base table in a
// catalog slot of its own), so a table named twice has two independent positions.
// Per row the context holds each table's current record: the record an accessor stands
// on, a record read by number, or a record whose every column is NULL (the empty side
// of an outer join, record number 0).
//
// On the empty side of an outer join a column reads NULL even when it is NOT NULL and
// its type has no way to hold NULL: such a column is seen through the nullable form of
// its type, its field copied into a buffer of that form per read.
//
// Column slots: table index × 65536 + column index (0-based).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/access/cursor/accessor.h"
#include "engine/access/eval/eval_sources.h"

namespace tdb {

class TTdbCatalog;

struct TTdbQueryTable {
  std::u16string TableName;  // as written in FROM
  std::u16string Alias;      // the alias, or the table name when none was given
  int BaseRltnIdx = 0;       // the base table's catalog slot
  int RltnIdx = 0;           // the virtual relation's catalog slot
  TTdbRelation* Relation = nullptr;
  TTdbRelation* Base = nullptr;  // the base table itself (counts this process's writes)
  std::unique_ptr<TTdbAccessor> Accessor;  // "Statement_Context"
  std::vector<std::uint8_t> Buffer;        // a record read by number
  std::vector<std::uint8_t> NullRecord;    // every column NULL
  const std::uint8_t* Record = nullptr;    // the current record
  std::int32_t RecNo = 0;                  // 0: no record
  std::vector<std::int32_t> Positions;     // each column's position in the record
  // Per column, for a table on the empty side of an outer join: the nullable type a
  // column is read through when its own type cannot hold NULL, else null. Empty when
  // no column needs one.
  std::vector<const TTdbDataType*> NullableTypes;
  mutable std::vector<std::vector<std::uint8_t>> NullableFields;  // a field of each such type
};

class TTdbQueryContext final : public TTdbColumnSource {
 public:
  explicit TTdbQueryContext(TTdbCatalog& catalog) : FCatalog(catalog) {}
  ~TTdbQueryContext() override;
  TTdbQueryContext(const TTdbQueryContext&) = delete;
  TTdbQueryContext& operator=(const TTdbQueryContext&) = delete;

  // Opens the table (or finds it open) and a virtual relation over it; returns the
  // table's index in the context. mayBeEmpty: the table is on the empty side of an
  // outer join, so its every column may read NULL.
  int AddTable(const std::u16string& tableName, const std::u16string& alias, bool mayBeEmpty = false);
  // Columns a name that no table here has may come from (a subquery's outer query).
  void SetOuter(const TTdbColumnSource* outer) { FOuter = outer; }
  // Whether a column of the outer query was bound.
  bool ReadsOuter() const { return FReadsOuter; }
  static constexpr int kOuterSlot = 1 << 30;
  // Closes the virtual relations (and the accessors on them).
  void Close();

  std::size_t Count() const { return FTables.size(); }
  TTdbQueryTable& Table(std::size_t i) { return FTables[i]; }
  const TTdbQueryTable& Table(std::size_t i) const { return FTables[i]; }
  // The table a qualifier names (its alias, or its table name when it has no alias),
  // -1 when none.
  int FindTable(std::u16string_view qualifier) const;

  // Positions table i: on the accessor's current record, on a record by number, or on
  // no record (0).
  void TakeAccessorRecord(std::size_t i) {
    TTdbQueryTable& t = FTables[i];
    t.Record = t.Accessor->Record();
    t.RecNo = t.Accessor->RecordNo();
  }
  void SetRecordNo(std::size_t i, std::int32_t recNo);

  // TTdbColumnSource
  int FindColumn(std::u16string_view table, std::u16string_view column) const override;
  const TTdbDataType* ColumnType(int slot) const override;
  int FindRecordIdColumn(std::u16string_view table) const override;
  const std::uint8_t* ColumnField(int slot) const override {
    if (slot >= kOuterSlot) return FOuter->ColumnField(slot - kOuterSlot);
    const TTdbQueryTable& t = FTables[static_cast<std::size_t>(slot >> 16)];
    const auto column = static_cast<std::size_t>(slot & 0xFFFF);
    if (!t.NullableTypes.empty() && t.NullableTypes[column] != nullptr) return NullableField(t, column);
    return t.Record + t.Positions[column];
  }
  static int TableOfSlot(int slot) { return slot >> 16; }
  static int ColumnOfSlot(int slot) { return slot & 0xFFFF; }

 private:
  static const std::uint8_t* NullableField(const TTdbQueryTable& t, std::size_t column);

  TTdbCatalog& FCatalog;
  std::vector<TTdbQueryTable> FTables;
  const TTdbColumnSource* FOuter = nullptr;
  mutable bool FReadsOuter = false;
};

}  // namespace tdb
