/*
 * Manages the tables of one query's FROM list. AddTable opens each base table and an alias virtual
 * relation over it, takes a use on both, and sets up per-table record buffers. SetRecordNo and the
 * accessor move the current records, while FindColumn, ColumnType and FindRecordIdColumn resolve
 * names to slots, falling back to the outer query's context. Close, also run by the destructor,
 * drops the uses in reverse order.
 */
#include "engine/access/query/query_context.h"

#include "engine/access/catalog/catalog.h"
#include "engine/access/schema/index_names.h"

namespace tdb {

TTdbQueryContext::~TTdbQueryContext() { Close(); }

int TTdbQueryContext::AddTable(const std::u16string& tableName, const std::u16string& alias, bool mayBeEmpty) {
  int base = FCatalog.FindRltnIdx(tableName);
  // A table not yet in the catalog is opened here; either way, a use is then taken on the base
  // slot.
  if (base == 0) base = FCatalog.OpenTable(tableName, {});
  FCatalog.AddUse(base);
  int rltn = 0;
  try {
    rltn = FCatalog.OpenVirtualRelation(base, u"AliasFor" + FCatalog.GetAnyRelation(base)->GetName());
  } catch (...) {
    FCatalog.ReleaseUse(base);
    throw;
  }
  FCatalog.AddUse(rltn);
  TTdbQueryTable& t = FTables.emplace_back();
  t.TableName = tableName;
  t.Alias = alias.empty() ? tableName : alias;
  t.BaseRltnIdx = base;
  t.RltnIdx = rltn;
  t.Relation = FCatalog.GetAnyRelation(rltn);
  t.Base = FCatalog.GetAnyRelation(base);
  t.Accessor = std::make_unique<TTdbAccessor>(*t.Relation, t.Alias);
  const auto size = static_cast<std::size_t>(t.Relation->GetRecordSize());
  t.Buffer.assign(size, 0);
  t.NullRecord.assign(size, 0);
  for (const auto& c : t.Relation->GetDefs().ColumnDefs) {
    // Only nullable columns are cleared; the rest keep zeroed bytes, and those whose field still
    // does not read NULL are given a nullable form below.
    if (c->Nullable()) c->DataType->Clear(c->Field(t.NullRecord.data()));
    t.Positions.push_back(c->Position);
  }
  t.Record = t.NullRecord.data();
  if (mayBeEmpty) {
    const auto& cols = t.Relation->GetDefs().ColumnDefs;
    std::vector<const TTdbDataType*> types(cols.size(), nullptr);
    bool any = false;
    for (std::size_t c = 0; c < cols.size(); ++c) {
      if (cols[c]->DataType->IsNull(cols[c]->Field(t.NullRecord.data()))) continue;
      types[c] = cols[c]->DataType->GetNullableType(true);
      any = true;
    }
    if (any) {
      t.NullableTypes = std::move(types);
      t.NullableFields.resize(cols.size());
      for (std::size_t c = 0; c < cols.size(); ++c)
        if (t.NullableTypes[c] != nullptr)
          t.NullableFields[c].assign(static_cast<std::size_t>(t.NullableTypes[c]->GetSize()), 0);
    }
  }
  return static_cast<int>(FTables.size()) - 1;
}

void TTdbQueryContext::Close() {
  for (auto it = FTables.rbegin(); it != FTables.rend(); ++it) {
    it->Accessor.reset();
    FCatalog.ReleaseUse(it->RltnIdx);
    // The virtual relation is closed only when no use remains on it; the base table's use is only
    // released, never closed here.
    if (FCatalog.GetAnyRelation(it->RltnIdx) != nullptr && FCatalog.UseCount(it->RltnIdx) == 0)
      FCatalog.CloseRelation(it->RltnIdx);
    FCatalog.ReleaseUse(it->BaseRltnIdx);
  }
  FTables.clear();
}

int TTdbQueryContext::FindTable(std::u16string_view qualifier) const {
  const std::u16string q(qualifier);
  for (std::size_t i = 0; i < FTables.size(); ++i)
    if (SameEngineName(FTables[i].Alias, q)) return static_cast<int>(i);
  return -1;
}

void TTdbQueryContext::SetRecordNo(std::size_t i, std::int32_t recNo) {
  TTdbQueryTable& t = FTables[i];
  t.RecNo = recNo;
  // Zero or a negative number puts the table on its null record and stores RecNo as 0, which
  // NullableField reads as the empty side.
  if (recNo <= 0) {
    t.Record = t.NullRecord.data();
    t.RecNo = 0;
    return;
  }
  t.Relation->ReadRecord(recNo, t.Buffer.data());
  t.Record = t.Buffer.data();
}

int TTdbQueryContext::FindColumn(std::u16string_view table, std::u16string_view column) const {
  const std::u16string name(column);
  for (std::size_t i = 0; i < FTables.size(); ++i) {
    if (!table.empty() && !SameEngineName(FTables[i].Alias, std::u16string(table))) continue;
    const auto& cols = FTables[i].Relation->GetDefs().ColumnDefs;
    for (std::size_t c = 0; c < cols.size(); ++c)
      if (SameEngineName(cols[c]->Name, name)) return static_cast<int>(i << 16 | c);
  }
  // An outer column is sought only when no local table has the name and any qualifier is not a
  // local alias; a hit sets FReadsOuter and is offset by kOuterSlot so ColumnType and ColumnField
  // route it to the outer source.
  if (FOuter != nullptr && (table.empty() || FindTable(table) < 0)) {
    const int outer = FOuter->FindColumn(table, column);
    if (outer >= 0) {
      FReadsOuter = true;
      return outer + kOuterSlot;
    }
  }
  return -1;
}

const TTdbDataType* TTdbQueryContext::ColumnType(int slot) const {
  if (slot >= kOuterSlot) return FOuter->ColumnType(slot - kOuterSlot);
  const TTdbQueryTable& t = FTables[static_cast<std::size_t>(slot >> 16)];
  const auto column = static_cast<std::size_t>(slot & 0xFFFF);
  if (!t.NullableTypes.empty() && t.NullableTypes[column] != nullptr) return t.NullableTypes[column];
  return t.Relation->GetDefs().ColumnDefs[column]->DataType;
}

const std::uint8_t* TTdbQueryContext::NullableField(const TTdbQueryTable& t, std::size_t column) {
  const TTdbDataType& type = *t.NullableTypes[column];
  std::uint8_t* field = t.NullableFields[column].data();
  if (t.RecNo == 0) {
    type.Clear(field);
  } else {
    const TTdbColumnDef& c = *t.Relation->GetDefs().ColumnDefs[column];
    type.Assign(field, *c.DataType, c.Field(t.Record));
  }
  return field;
}

int TTdbQueryContext::FindRecordIdColumn(std::u16string_view table) const {
  for (std::size_t i = 0; i < FTables.size(); ++i) {
    if (!table.empty() && !SameEngineName(FTables[i].Alias, std::u16string(table))) continue;
    const auto& cols = FTables[i].Relation->GetDefs().ColumnDefs;
    for (std::size_t c = 0; c < cols.size(); ++c)
      if (cols[c]->GetColumnType() == ctRecordId) return static_cast<int>(i << 16 | c);
    // With a qualifier, only the named table is searched; without one, the first table that has a
    // record-id column wins.
    if (!table.empty()) return -1;
  }
  return -1;
}

}  // namespace tdb
