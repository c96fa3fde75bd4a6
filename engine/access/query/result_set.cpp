/*
 * Serves a query's result as a relation that an ordinary cursor can read. A row is either a tuple
 * of record numbers or a stored record in the result's own layout. Tuple rows lie flat in FTuples,
 * FWidth entries per row and one entry per context table; stored rows lie in FStored. Reading a
 * tuple row uses its kept copy in FCopies when that copy can be read, and otherwise positions
 * every context table on the row's records and fills the record from them. When live, writes go to
 * the relation of context table 0. The result also listens to that relation, so deletes and moves
 * made elsewhere update FTuples and are passed on to the result's own listeners.
 */
#include "engine/access/query/result_set.h"

#include <algorithm>
#include <cstring>

#include "engine/access/eval/eval_convert.h"
#include "engine/storage/errors/exceptions.h"
#include "engine/storage/types/data_value.h"
#include "engine/storage/types/win1252.h"

namespace tdb {

// FWidth is the number of context tables, so each row of a three-table join takes three FTuples
// entries. Without a context FWidth is 0 and the result starts in stored-row mode. FSameType is
// true only for a data column whose result type is the very same type object as its base column's
// type. Calculated and aggregate columns get false.
TTdbResultSet::TTdbResultSet(std::u16string name, std::vector<std::unique_ptr<TTdbColumnDef>> columns,
                             std::vector<TTdbColumnOrigin> origins, TTdbQueryContext* context)
    : FName(std::move(name)), FOrigins(std::move(origins)), FContext(context),
      FWidth(context != nullptr ? context->Count() : 0) {
  FFileName = WideToUtf8(FName);
  FDefs.ColumnDefs = std::move(columns);
  // The size LayoutRecord returns is the byte length of every buffer this result reads, copies,
  // zeroes or stores.
  FRecordSize = FDefs.LayoutRecord();
  FStoredRows = context == nullptr;
  for (std::size_t i = 0; i < FOrigins.size(); ++i) {
    const TTdbColumnOrigin& o = FOrigins[i];
    bool same = false;
    if (o.Kind == qckData && context != nullptr) {
      const TTdbColumnDef& base = *context->Table(static_cast<std::size_t>(o.BaseTable))
                                       .Relation->GetDefs()
                                       .ColumnDefs[static_cast<std::size_t>(o.BaseFieldNo)];
      same = base.DataType == FDefs.ColumnDefs[i]->DataType;
    }
    FSameType.push_back(same);
  }
  // A calculated column may read more than the row's records (a subquery, another
  // table): only results of data columns keep copies.
  const bool dataOnly = std::all_of(FOrigins.begin(), FOrigins.end(),
                                    [](const TTdbColumnOrigin& o) { return o.Kind == qckData; });
  // Copies are made only when there is a context, at least one table and no column other than data
  // columns. Each context table's relation is watched together with its base relation, or with
  // itself when it has no base.
  if (context != nullptr && FWidth > 0 && dataOnly) {
    FCopies = std::make_unique<TTdbResultRowCopies>(static_cast<std::size_t>(FRecordSize));
    for (std::size_t t = 0; t < FWidth; ++t) {
      TTdbQueryTable& table = context->Table(t);
      FCopies->Watch(*table.Relation, table.Base != nullptr ? *table.Base : *table.Relation);
    }
  }
}

// Only a live result ever registered with table 0's relation, so only a live result has a listener
// to remove.
TTdbResultSet::~TTdbResultSet() {
  if (FLive && FContext != nullptr && FContext->Count() > 0) FContext->Table(0).Relation->RemoveListener(this);
}

// Dropping the copies together with the rows keeps FCopies from answering for row indexes that no
// longer exist.
void TTdbResultSet::ClearRows() {
  FTuples.clear();
  FStored.clear();
  if (FCopies) FCopies->Drop();
}

// Copies start only on an empty tuple result, so copy n lines up with row n+1. Compute calls this
// before its first AddCurrentRow(filled).
void TTdbResultSet::StartRowCopies() {
  if (FCopies && !FStoredRows && FTuples.empty()) FCopies->Start();
}

// For tuple rows the count is entries divided by width: six entries over two tables give three
// rows.
std::int32_t TTdbResultSet::RowCount() const {
  return static_cast<std::int32_t>(FStoredRows ? FStored.size() : (FWidth == 0 ? 0 : FTuples.size() / FWidth));
}

// Records each table's current RecNo, which is 0 on the empty side of an outer join. A row added
// without its record has no copy, so valid copies are dropped and later reads go to the tables.
void TTdbResultSet::AddCurrentRow() {
  for (std::size_t t = 0; t < FWidth; ++t) FTuples.push_back(FContext->Table(t).RecNo);
  if (FCopies && FCopies->Valid()) FCopies->Drop();
}

void TTdbResultSet::AddCurrentRow(const std::uint8_t* filled) {
  for (std::size_t t = 0; t < FWidth; ++t) FTuples.push_back(FContext->Table(t).RecNo);
  if (FCopies) FCopies->Add(filled);
}

// Switches the result to stored-row mode for good. record must hold at least FRecordSize bytes.
void TTdbResultSet::AddStoredRow(const std::uint8_t* record) {
  FStoredRows = true;
  FStored.emplace_back(record, record + FRecordSize);
}

// order holds 0-based indexes of current rows and may be shorter than the row list, as with TOP.
// Example with two-table rows: order {2, 0} keeps entries 4 and 5, then 0 and 1, and drops row 1.
// Copies are reordered the same way so that copy n still matches row n+1.
void TTdbResultSet::ReorderRows(const std::vector<std::int32_t>& order) {
  if (FStoredRows) {
    std::vector<std::vector<std::uint8_t>> rows;
    rows.reserve(order.size());
    for (std::int32_t i : order) rows.push_back(std::move(FStored[static_cast<std::size_t>(i)]));
    FStored = std::move(rows);
    return;
  }
  if (FCopies) FCopies->Reorder(order);
  std::vector<std::int32_t> tuples;
  tuples.reserve(order.size() * FWidth);
  for (std::int32_t i : order)
    for (std::size_t t = 0; t < FWidth; ++t) tuples.push_back(FTuples[static_cast<std::size_t>(i) * FWidth + t]);
  FTuples = std::move(tuples);
}

void TTdbResultSet::FillRecord(std::uint8_t* record) {
  // The whole buffer is zeroed first, so any column that is not written below reads as zero bytes.
  std::memset(record, 0, static_cast<std::size_t>(FRecordSize));
  for (std::size_t i = 0; i < FOrigins.size(); ++i) {
    const TTdbColumnDef& col = *FDefs.ColumnDefs[i];
    std::uint8_t* field = col.Field(record);
    const TTdbColumnOrigin& o = FOrigins[i];
    if (o.Kind == qckData) {
      const TTdbQueryTable& t = FContext->Table(static_cast<std::size_t>(o.BaseTable));
      // A record number of 0 means no record on the empty side of an outer join, so every column
      // of that table reads NULL.
      if (t.RecNo == 0) {
        col.DataType->Clear(field);
        continue;
      }
      const TTdbColumnDef& base = *t.Relation->GetDefs().ColumnDefs[static_cast<std::size_t>(o.BaseFieldNo)];
      // A same-type column is copied byte for byte, col.Size bytes. Otherwise a NULL base value
      // stays NULL, and any other value is converted by Assign from the base type.
      if (FSameType[i]) {
        std::memcpy(field, base.Field(t.Record), static_cast<std::size_t>(col.Size));
      } else if (base.DataType->IsNull(base.Field(t.Record))) {
        col.DataType->Clear(field);
      } else {
        col.DataType->Assign(field, *base.DataType, base.Field(t.Record));
      }
    } else if (o.Calculation) {
      TTdbDataValue target;
      // target refers to the field in place, so ConvertValue writes the converted value straight
      // into the record.
      target.SetReference(col.DataType, field);
      try {
        ConvertValue(o.Calculation->Evaluate(), target);
      } catch (const ETdbEngine&) {
        // An expression that fails for this row shows NULL; the search goes on.
        col.DataType->Clear(field);
      }
    }
  }
}

void TTdbResultSet::CheckRow(std::int32_t recNo) const {
  // Valid row numbers run from 1 through RowCount(), so 0 and negative numbers are rejected too.
  if (recNo < 1 || recNo > RowCount()) throw ETdbEngine(19);
}

void TTdbResultSet::PositionOn(std::int32_t recNo) {
  CheckRow(recNo);
  // Row n's tuple starts at (n-1)*FWidth: row 3 of a two-table result reads entries 4 and 5.
  const std::size_t base = static_cast<std::size_t>(recNo - 1) * FWidth;
  for (std::size_t t = 0; t < FWidth; ++t) FContext->SetRecordNo(t, FTuples[base + t]);
}

void TTdbResultSet::ReadRecord(std::int32_t recNo, std::uint8_t* buffer) {
  CheckRow(recNo);
  // Stored bytes come first. A tuple row is served from its copy when Read succeeds. Only
  // otherwise are the context tables positioned, which moves their current records.
  if (FStoredRows) {
    std::memcpy(buffer, FStored[static_cast<std::size_t>(recNo - 1)].data(), static_cast<std::size_t>(FRecordSize));
    return;
  }
  if (FCopies && FCopies->Read(static_cast<std::size_t>(recNo - 1), buffer)) return;
  PositionOn(recNo);
  FillRecord(buffer);
}

// The result has no indexes (its index count is 0), so any index number fails.
TTdbTableIndex& TTdbResultSet::GetIndex(int indexNo) { throw ETdbEngine(36, {Arg(std::to_string(indexNo))}); }

// With the same state only the rights change, so nothing is registered twice. A change of state
// adds or removes this result as a listener of table 0's relation, which pairs with the removal in
// the destructor.
void TTdbResultSet::SetLive(bool live, std::uint32_t rights) {
  if (FLive == live) {
    FRights = rights;
    return;
  }
  FLive = live;
  FRights = rights;
  if (FContext == nullptr || FContext->Count() == 0) return;
  if (live)
    FContext->Table(0).Relation->AddListener(this);
  else
    FContext->Table(0).Relation->RemoveListener(this);
}

void TTdbResultSet::RequireLive() const {
  // Writes need a live result that still holds tuple rows; once AddStoredRow has run, rows no
  // longer map to base records.
  if (!FLive || FStoredRows) throw ETdbEngine(34);
}

TTdbRelation& TTdbResultSet::LiveBase() {
  RequireLive();
  return *FContext->Table(0).Relation;
}

std::int32_t TTdbResultSet::BaseRecNo(std::int32_t recNo) const {
  CheckRow(recNo);
  // The first entry of the row's tuple is table 0's record number, the record that writes go to.
  return FTuples[static_cast<std::size_t>(recNo - 1) * FWidth];
}

// Only data columns are written back. Each is mapped through o.BaseFieldNo onto table 0's columns,
// and same-type columns are copied for b.Size bytes.
void TTdbResultSet::CopyToBase(const std::uint8_t* record, std::uint8_t* base) const {
  const auto& baseCols = FContext->Table(0).Relation->GetDefs().ColumnDefs;
  for (std::size_t i = 0; i < FOrigins.size(); ++i) {
    const TTdbColumnOrigin& o = FOrigins[i];
    if (o.Kind != qckData) continue;
    const TTdbColumnDef& col = *FDefs.ColumnDefs[i];
    const TTdbColumnDef& b = *baseCols[static_cast<std::size_t>(o.BaseFieldNo)];
    if (FSameType[i])
      std::memcpy(b.Field(base), col.Field(record), static_cast<std::size_t>(b.Size));
    else if (col.DataType->IsNull(col.Field(record)))
      b.DataType->Clear(b.Field(base));
    else
      b.DataType->Assign(b.Field(base), *col.DataType, col.Field(record));
  }
}

// Result field numbers in the list are 1-based. Example: result field 3, whose origin is base
// column 5 (0-based), becomes field 6. Entries with FieldNo 0 or less pass unchanged; at() throws
// for a field past the result's columns.
TTdbBlobDataList TTdbResultSet::BaseBlobs(const TTdbBlobDataList* blobs) const {
  TTdbBlobDataList mapped;
  if (blobs == nullptr) return mapped;
  for (TTdbBlobData b : *blobs) {
    if (b.FieldNo > 0) {
      const TTdbColumnOrigin& o = FOrigins.at(static_cast<std::size_t>(b.FieldNo - 1));
      if (o.Kind != qckData) continue;  // calculated columns are not written
      b.FieldNo = o.BaseFieldNo + 1;
    }
    mapped.push_back(std::move(b));
  }
  return mapped;
}

void TTdbResultSet::InitRecord(std::uint8_t* buffer) {
  // A result that is not live, or holds stored rows, only gets every column cleared to NULL.
  if (!FLive || FStoredRows) {
    std::memset(buffer, 0, static_cast<std::size_t>(FRecordSize));
    for (const auto& c : FDefs.ColumnDefs) c->DataType->Clear(c->Field(buffer));
    return;
  }
  // A fresh base record is prepared in FBaseInit. Table 0 points at it with RecNo -1, so
  // FillRecord sees a nonzero record number and copies the base defaults. SetRecordNo(0, 0) then
  // sets table 0 to record number 0. FBaseInit is kept for AppendRecord or CancelRecordId.
  TTdbQueryTable& t = FContext->Table(0);
  FBaseInit.assign(static_cast<std::size_t>(t.Relation->GetRecordSize()), 0);
  t.Relation->InitRecord(FBaseInit.data());
  t.Record = FBaseInit.data();
  t.RecNo = -1;
  FillRecord(buffer);
  FContext->SetRecordNo(0, 0);
}

void TTdbResultSet::CancelRecordId(const std::uint8_t* /*buffer*/) {
  // The base layout record lives in FBaseInit, so the buffer argument is not needed. The base
  // cancels the record id held there.
  if (FLive && !FBaseInit.empty()) LiveBase().CancelRecordId(FBaseInit.data());
  FBaseInit.clear();
}

std::int32_t TTdbResultSet::AppendRecord(const std::uint8_t* buffer, const TTdbBlobDataList* blobs) {
  TTdbRelation& base = LiveBase();
  // Starts from the record InitRecord prepared; when it is absent or differs in size, a fresh base
  // record is initialized instead.
  std::vector<std::uint8_t> record = FBaseInit;
  if (record.size() != static_cast<std::size_t>(base.GetRecordSize())) {
    record.assign(static_cast<std::size_t>(base.GetRecordSize()), 0);
    base.InitRecord(record.data());
  }
  CopyToBase(buffer, record.data());
  const TTdbBlobDataList mapped = BaseBlobs(blobs);
  const std::int32_t recNo = base.AppendRecord(record.data(), blobs != nullptr ? &mapped : nullptr);
  FBaseInit.clear();
  // The base's new record number becomes a one-entry tuple at the end, and the returned row number
  // is the new row count. Copies are dropped because the new row has none.
  FTuples.push_back(recNo);
  if (FCopies) FCopies->Drop();
  return RowCount();
}

void TTdbResultSet::ReplaceRecord(std::int32_t recNo, const std::uint8_t* buffer, const TTdbBlobDataList* blobs) {
  TTdbRelation& base = LiveBase();
  const std::int32_t baseNo = BaseRecNo(recNo);
  std::vector<std::uint8_t> record(static_cast<std::size_t>(base.GetRecordSize()));
  // The base record is read first so that base columns the result does not show keep their values.
  base.ReadRecord(baseNo, record.data());
  CopyToBase(buffer, record.data());
  const TTdbBlobDataList mapped = BaseBlobs(blobs);
  base.ReplaceRecord(baseNo, record.data(), blobs != nullptr ? &mapped : nullptr);
}

void TTdbResultSet::DeleteRecord(std::int32_t recNo, const void* editor) {
  TTdbRelation& base = LiveBase();
  const std::int32_t baseNo = BaseRecNo(recNo);
  // The row goes first: the base's notice then renames only the moved record's rows.
  if (FCopies) FCopies->Drop();
  // One entry is erased per row, which matches the one-entry tuples of a live result. If the base
  // delete throws, the entry is put back where it was and the error is rethrown.
  FTuples.erase(FTuples.begin() + (recNo - 1));
  try {
    base.DeleteRecord(baseNo, editor);
  } catch (...) {
    FTuples.insert(FTuples.begin() + (recNo - 1), baseNo);
    throw;
  }
  // Listeners hear of the deletion only after the base delete has succeeded. The list is copied
  // first, so a listener can remove itself during the notice.
  for (TTdbRelationListener* l : std::vector<TTdbRelationListener*>(FListeners)) l->RecordDeleted(recNo, 0);
}

// Emptying the whole base through a result is refused.
void TTdbResultSet::ClearDat() { throw ETdbEngine(34); }

void TTdbResultSet::RecordDeleted(std::int32_t deleted, std::int32_t moved) {
  // Rows of the deleted record leave (a delete through another cursor); rows of the
  // moved record take its number.
  if (FCopies) FCopies->Forget();
  // Positions are collected first and erased from the back so earlier indexes stay valid. Example:
  // tuples {4, 9, 4}, deleted 4, moved 9. Indexes 2 and 0 go, listeners hear rows 3 then 1, and
  // the remaining 9 becomes 4. Copies are forgotten because row positions shift.
  std::vector<std::int32_t> gone;
  for (std::size_t i = 0; i < FTuples.size(); ++i)
    if (FTuples[i] == deleted) gone.push_back(static_cast<std::int32_t>(i));
  for (auto it = gone.rbegin(); it != gone.rend(); ++it) {
    FTuples.erase(FTuples.begin() + *it);
    for (TTdbRelationListener* l : std::vector<TTdbRelationListener*>(FListeners)) l->RecordDeleted(*it + 1, 0);
  }
  if (moved != 0)
    for (std::int32_t& r : FTuples)
      if (r == moved) r = deleted;
}

void TTdbResultSet::RelationChanged() {
  for (TTdbRelationListener* l : std::vector<TTdbRelationListener*>(FListeners)) l->RelationChanged();
}

// Every row is gone once the base is emptied, and listeners are told after the rows and copies are
// cleared.
void TTdbResultSet::RelationEmptied() {
  if (FCopies) FCopies->Forget();
  FTuples.clear();
  for (TTdbRelationListener* l : std::vector<TTdbRelationListener*>(FListeners)) l->RelationEmptied();
}

void TTdbResultSet::ForEachBase(void (TTdbRelation::*op)(bool), bool wait) {
  // A stored-row result, or one without a context, takes no table locks. Otherwise every context
  // table is handled in context order.
  if (FContext == nullptr || FStoredRows) return;
  for (std::size_t t = 0; t < FContext->Count(); ++t) (FContext->Table(t).Relation->*op)(wait);
}

void TTdbResultSet::ForEachBase(void (TTdbRelation::*op)()) {
  if (FContext == nullptr || FStoredRows) return;
  for (std::size_t t = 0; t < FContext->Count(); ++t) (FContext->Table(t).Relation->*op)();
}

void TTdbResultSet::BeginRead(bool wait) { ForEachBase(&TTdbRelation::BeginRead, wait); }
void TTdbResultSet::EndRead() { ForEachBase(&TTdbRelation::EndRead); }
void TTdbResultSet::BeginUpgrade(bool wait) {
  // Upgrades and writes concern only the live base. A result that is live but has switched to
  // stored rows still throws through LiveBase.
  if (FLive) LiveBase().BeginUpgrade(wait);
}
void TTdbResultSet::EndUpgrade() {
  if (FLive) LiveBase().EndUpgrade();
}
void TTdbResultSet::BeginWrite(bool wait) {
  if (FLive) LiveBase().BeginWrite(wait);
}
void TTdbResultSet::EndWrite() {
  if (FLive) LiveBase().EndWrite();
}

void TTdbResultSet::LockRecordForEdit(std::int32_t recNo, const void* owner) {
  // The edit lock goes on the base record behind the row; BaseRecNo throws for a row number out of
  // range.
  if (FLive && !FStoredRows) LiveBase().LockRecordForEdit(BaseRecNo(recNo), owner);
}

void TTdbResultSet::EndEdit(std::int32_t recNo, const void* owner) {
  // A row number out of range, as after the row has left the list, ends no edit and raises
  // nothing.
  if (FLive && !FStoredRows && recNo >= 1 && recNo <= RowCount()) LiveBase().EndEdit(BaseRecNo(recNo), owner);
}

void TTdbResultSet::CheckEdit(std::int32_t recNo, const void* except) {
  if (FLive && !FStoredRows) LiveBase().CheckEdit(BaseRecNo(recNo), except);
}

bool TTdbResultSet::CheckUpdate() {
  bool changed = false;
  if (FContext != nullptr && !FStoredRows)
    for (std::size_t t = 0; t < FContext->Count(); ++t) changed = FContext->Table(t).Relation->CheckUpdate() || changed;
  return changed;
}

void TTdbResultSet::AddListener(TTdbRelationListener* listener) {
  // Duplicates are ignored, so a single RemoveListener undoes any number of AddListener calls for
  // the same listener.
  if (std::find(FListeners.begin(), FListeners.end(), listener) == FListeners.end()) FListeners.push_back(listener);
}

void TTdbResultSet::RemoveListener(TTdbRelationListener* listener) {
  FListeners.erase(std::remove(FListeners.begin(), FListeners.end(), listener), FListeners.end());
}

}  // namespace tdb
