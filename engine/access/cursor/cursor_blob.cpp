// Memo and blob values through a cursor: read from the current (or work) record in
// pieces, collected in pieces and handed to the work record that Post writes.
#include <algorithm>

#include "engine/access/cursor/cursor.h"
#include "engine/access/relation/base_table.h"
#include "engine/access/relation/virtual_relation.h"
#include "engine/storage/errors/exceptions.h"
#include "engine/storage/types/little_endian.h"
#include "engine/storage/types/win1252.h"

namespace tdb {
namespace {

// The table in files behind a relation (through aliases); engine error 32 for a
// relation that has no memo or blob storage of its own.
TTdbBaseTable& StoredTable(TTdbRelation& relation) {
  if (auto* table = dynamic_cast<TTdbBaseTable*>(&relation)) return *table;
  if (auto* alias = dynamic_cast<TTdbVirtualRelation*>(&relation)) return StoredTable(alias->Base());
  throw ETdbEngine(32);
}

}  // namespace

const TTdbColumnDef& TTdbCursor::ValueColumn(int fieldNo) const {
  const auto& columns = Relation().GetDefs().ColumnDefs;
  if (fieldNo < 1 || fieldNo > static_cast<int>(columns.size()))
    throw ETdbEngine(83, {Arg(std::to_string(fieldNo))});
  const TTdbColumnDef& c = *columns[static_cast<std::size_t>(fieldNo - 1)];
  const int code = c.GetColumnType();
  if (code != ctMemo && code != ctWideMemo && code != ctBlob) throw ETdbEngine(168);
  return c;
}

// The stored value of a memo, wide-memo or blob column of a record buffer.
TTdbBlobData TTdbCursor::StoredValue(int fieldNo, const std::uint8_t* record) {
  const TTdbColumnDef& c = ValueColumn(fieldNo);
  TTdbBaseTable& table = StoredTable(Relation());
  TTdbBlobData value;
  value.FieldNo = fieldNo;
  switch (c.GetColumnType()) {
    case ctMemo: value.AnsiData = table.ReadMemoString(record, fieldNo); break;
    case ctWideMemo: value.WideData = table.ReadWideMemo(record, fieldNo); break;
    default: {
      const std::vector<std::uint8_t> data = table.ReadBlobData(record, fieldNo);
      value.AnsiData.assign(data.begin(), data.end());
    }
  }
  return value;
}

std::int64_t TTdbCursor::InitGetBlob(int fieldNo) {
  const TTdbColumnDef& c = ValueColumn(fieldNo);
  TTdbAccessor& a = *FAccessor;
  const TTdbBlobData* pending = a.PendingValue(fieldNo);
  TTdbBlobData stored;
  if (pending == nullptr) {
    if (a.EditState() != esBrowse)
      stored = StoredValue(fieldNo, a.WorkBuffer());
    else if (a.OnRecord())
      stored = StoredValue(fieldNo, a.Record());
    else
      throw ETdbEngine(19);
    pending = &stored;
  }
  FTransferBytes = c.GetColumnType() == ctWideMemo ? le::Utf16Bytes(pending->WideData) : pending->AnsiData;
  FTransferField = fieldNo;
  FTransfer = btGet;
  return static_cast<std::int64_t>(FTransferBytes.size());
}

std::size_t TTdbCursor::PerformGetBlob(std::int64_t offset, std::uint8_t* buffer, std::size_t count) const {
  if (offset < 0 || static_cast<std::uint64_t>(offset) >= FTransferBytes.size()) return 0;
  const std::size_t from = static_cast<std::size_t>(offset);
  const std::size_t n = std::min(count, FTransferBytes.size() - from);
  std::copy_n(FTransferBytes.data() + from, n, buffer);
  return n;
}

void TTdbCursor::InitSetBlob(int fieldNo) {
  ValueColumn(fieldNo);
  if (FAccessor->EditState() == esBrowse) throw ETdbEngine(181);
  FTransferBytes.clear();
  FTransferField = fieldNo;
  FTransfer = btSet;
}

void TTdbCursor::SetBlob(const std::uint8_t* data, std::size_t size) {
  if (size == 0) FTransferBytes.clear();
  else FTransferBytes.assign(reinterpret_cast<const char*>(data), size);
}

void TTdbCursor::SetBlobChunk(const std::uint8_t* data, std::size_t size) {
  if (size != 0) FTransferBytes.append(reinterpret_cast<const char*>(data), size);
}

void TTdbCursor::DoneSetBlob() {
  const TTdbColumnDef& c = ValueColumn(FTransferField);
  TTdbBlobData value;
  value.FieldNo = FTransferField;
  if (c.GetColumnType() == ctWideMemo) {
    // UTF-16 text: an odd byte count is not text of this column.
    if (FTransferBytes.size() % 2 != 0) throw ETdbEngine(162, {Arg(WideToUtf8(c.Name))});
    value.WideData = le::Utf16FromBytes(FTransferBytes);
  } else {
    value.AnsiData = FTransferBytes;
  }
  FAccessor->SetValue(std::move(value));
  DoneBlobTransfer();
}

void TTdbCursor::DoneBlobTransfer() {
  FTransfer = btNone;
  FTransferField = 0;
  FTransferBytes.clear();
}

// ---- Duplicating a record ------------------------------------------------------------------

void TTdbCursor::AppendDuplicate() {
  TTdbAccessor& a = *FAccessor;
  if (a.EditState() != esBrowse) Cancel();
  if (!a.OnRecord()) throw ETdbEngine(19);
  const std::vector<std::uint8_t> source(a.Record(), a.Record() + Relation().GetRecordSize());
  const auto& columns = Relation().GetDefs().ColumnDefs;
  TTdbBlobDataList values;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const int code = columns[i]->GetColumnType();
    if (code == ctMemo || code == ctWideMemo || code == ctBlob)
      values.push_back(StoredValue(static_cast<int>(i + 1), source.data()));
  }
  Append();
  // Every column but the record id, which the new record has drawn, and the value
  // columns, whose chains belong to the source record.
  std::uint8_t* work = a.WorkBuffer();
  for (const auto& column : columns) {
    const int code = column->GetColumnType();
    if (code == ctRecordId || code == ctMemo || code == ctWideMemo || code == ctBlob) continue;
    std::copy_n(column->Field(source.data()), column->Size, column->Field(work));
  }
  for (TTdbBlobData& value : values)
    if (!value.AnsiData.empty() || !value.WideData.empty()) a.SetValue(std::move(value));
}

}  // namespace tdb
