// Master/detail: binding the link text and evaluating it for the master's record.
#include <algorithm>
#include <climits>

#include "engine/access/catalog/adl_model.h"
#include "engine/access/catalog/catalog.h"
#include "engine/access/cursor/cursor.h"
#include "engine/access/cursor/read_lock.h"
#include "engine/access/sql/sql_text.h"
#include "engine/storage/errors/exceptions.h"
#include "engine/storage/index/item_order.h"
#include "engine/storage/types/data_value.h"
#include "engine/storage/types/win1252.h"

namespace tdb {

namespace {

const TTdbColumnDef* ColumnOf(const TTdbRelation& relation, const std::u16string& name) {
  for (const auto& column : relation.GetDefs().ColumnDefs)
    if (SameTextIgnoringCase(column->Name, name)) return column.get();
  throw ETdbEngine(50, {Arg(WideToUtf8(name))});
}

// Copies master fields into detail fields, converting to the detail columns' types.
void CopyPairs(const std::vector<const TTdbColumnDef*>& from, const std::uint8_t* source,
               const std::vector<const TTdbColumnDef*>& to, std::uint8_t* target) {
  for (std::size_t i = 0; i < from.size(); ++i) {
    const TTdbDataType& in = *from[i]->DataType;
    const TTdbDataType& out = *to[i]->DataType;
    const std::uint8_t* value = from[i]->Field(source);
    if (in.IsNull(value))
      out.SetNull(to[i]->Field(target));
    else
      out.Assign(to[i]->Field(target), in, value);
  }
}

}  // namespace

void TTdbCursor::SetLink(TTdbCursor* master, const std::u16string& linkText) {
  if (master == nullptr) {
    FMaster = nullptr;
    FLink.reset();
    FMasterRecNo = 0;
    Rebuild();
    return;
  }
  if (&master->Catalog() != &FCatalog) throw ETdbEngine(16);
  const TTdbLinkText parsed = ParseLinkText(linkText);
  auto link = std::make_unique<TLink>();
  link->Text = linkText;
  for (std::size_t i = 0; i < parsed.DetailColumns.size(); ++i) {
    link->DetailColumns.push_back(ColumnOf(Relation(), parsed.DetailColumns[i]));
    link->MasterColumns.push_back(ColumnOf(master->Relation(), parsed.MasterColumns[i]));
  }
  if (parsed.DetailColumns.empty()) LinkByColumns(*master, *link);
  // Every pair must convert (engine error 146 names the link otherwise).
  for (std::size_t i = 0; i < link->DetailColumns.size(); ++i)
    if (!link->DetailColumns[i]->DataType->CanConvertFrom(*link->MasterColumns[i]->DataType))
      throw ETdbEngine(146, {Arg(WideToUtf8(linkText))});
  std::u16string indexSpec;
  for (const TTdbColumnDef* column : link->DetailColumns) {
    if (!indexSpec.empty()) indexSpec += u", ";
    indexSpec += u"\"" + column->Name + u"\"";
  }
  const TTdbIndexChoice choice = FCatalog.FindIndex(FRltnIdx, indexSpec, tifoCreate | tifoNoReverse);
  if (choice.IndexNo < 0) throw ETdbEngine(6, {Arg(WideToUtf8(indexSpec))});
  link->IndexNo = choice.IndexNo;
  FMaster = master;
  FLink = std::move(link);
  FMasterRecNo = master->Accessor().RecordNo();
  Rebuild();
}

// The link model, with the link columns of both tables added for the moment and the
// master as the primary relation, tells how the detail is reached from the master; a
// table linked to itself puts an alias in the master's place, so that its link
// column's records referring to the master record form the detail set.
void TTdbCursor::LinkByColumns(TTdbCursor& master, TLink& link) {
  TTdbAdlModel& model = FCatalog.AdlModel();
  const bool self = &master.Relation() == &Relation();
  const int alias = self ? FCatalog.OpenVirtualRelation(FRltnIdx, u"Alias") : 0;
  const int masterIdx = self ? alias : master.RelationIndex();
  const int primary = model.PrimaryRltnIdx();
  auto recordId = [](const TTdbRelation& r) -> const TTdbColumnDef* {
    const TTdbColumnDef* id = r.GetDefs().RecordIdColumn();
    if (id == nullptr) throw ETdbEngine(64, {Arg(WideToUtf8(r.GetName()))});
    return id;
  };
  auto restore = [&] {
    model.RemoveTemporaryLinks();
    model.SetPrimaryRltnIdx(primary);
    model.Recalc();
    if (alias > 0) FCatalog.CloseRelation(alias);
  };
  auto column = [](const TTdbRelation& r, int columnNo) {
    return r.GetDefs().ColumnDefs[static_cast<std::size_t>(columnNo - 1)].get();
  };
  try {
    model.AddColumnLinks(FRltnIdx, Relation().GetDefs(), true, alias);
    model.AddColumnLinks(masterIdx, master.Relation().GetDefs(), true);
    model.SetPrimaryRltnIdx(masterIdx);
    model.Recalc();
    const TTdbAdlPath path = model.PathOf(FRltnIdx);
    if (path.Parent != masterIdx || path.ColumnLink < 0) throw ETdbEngine(146, {Arg(WideToUtf8(link.Text))});
    const TTdbColumnLink via = model.ColumnLinks()[static_cast<std::size_t>(path.ColumnLink)];
    switch (path.Type) {
      case ltLink:  // the detail's link column holds the master's record id
        link.DetailColumns = {column(Relation(), via.ColumnNo)};
        link.MasterColumns = {recordId(master.Relation())};
        break;
      case ltBackLink:  // the master's link column holds the detail's record id
        link.DetailColumns = {recordId(Relation())};
        link.MasterColumns = {column(master.Relation(), via.ColumnNo)};
        link.FillsAppended = false;  // a new record draws its own record id
        break;
      default: {  // a relation column pairs them through its relation table
        const TTdbRelation& owner = via.Owner == FRltnIdx ? Relation() : master.Relation();
        const std::u16string table = RelationTableName(owner.GetName(), column(owner, via.ColumnNo)->Name);
        auto join = std::make_unique<TLink::TJoin>();
        join->MasterIsSource = via.Owner == masterIdx;
        join->RltnIdx = FCatalog.FindRltnIdx(table);
        try {
          if (join->RltnIdx == 0) join->RltnIdx = FCatalog.OpenTable(table, {});
        } catch (const ETdbEngine&) {
          throw ETdbEngine(154, {Arg(WideToUtf8(table))});
        }
        FCatalog.AddUse(join->RltnIdx);
        join->Catalog = &FCatalog;
        link.DetailColumns = {recordId(Relation())};
        link.MasterColumns = {recordId(master.Relation())};
        link.FillsAppended = false;
        link.Join = std::move(join);
      }
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

void TTdbCursor::DropLink() {
  FMaster = nullptr;
  FLink.reset();
  FMasterRecNo = 0;
  FDirty = true;
}

void TTdbCursor::ApplyLink() {
  if (FMaster == nullptr) return;
  if (FMaster->Accessor().RecordNo() == FMasterRecNo && !FDirty) return;
  Rebuild();
}

int TTdbCursor::ListOrderIndex() const {
  if (FSortIndexNo >= 0) return FSortIndexNo;
  return FLink != nullptr ? FLink->IndexNo : -1;
}

void TTdbCursor::CopyMasterValues(std::uint8_t* record) {
  TTdbAccessor& master = FMaster->Accessor();
  if (!master.OnRecord() || !FLink->FillsAppended) return;
  CopyPairs(FLink->MasterColumns, master.Record(), FLink->DetailColumns, record);
}

// The detail records of the master's current record, in the link index's order. A
// table linked to itself reads the master record through an alias relation, so the
// master side is a relation of its own while the detail's index is walked.
TTdbBookmarkList TTdbCursor::EvaluateLink() {
  TTdbBookmarkList list;
  FMasterRecNo = FMaster->Accessor().RecordNo();
  if (FMasterRecNo <= 0) return list;
  std::vector<std::uint8_t> masterRecord(static_cast<std::size_t>(FMaster->Relation().GetRecordSize()));
  if (FMaster->RelationIndex() == FRltnIdx || &FMaster->Relation() == &Relation()) {
    const int alias = FCatalog.OpenVirtualRelation(FRltnIdx, u"Alias");
    try {
      FCatalog.GetAnyRelation(alias)->ReadRecord(FMasterRecNo, masterRecord.data());
    } catch (...) {
      FCatalog.CloseRelation(alias);
      throw;
    }
    FCatalog.CloseRelation(alias);
  } else {
    FMaster->Relation().ReadRecord(FMasterRecNo, masterRecord.data());
  }
  for (const TTdbColumnDef* column : FLink->MasterColumns)
    if (column->DataType->IsNull(column->Field(masterRecord.data()))) return list;  // NULL equals nothing
  if (FLink->Join != nullptr) return EvaluateJoin(masterRecord.data());

  std::vector<std::uint8_t> probe(static_cast<std::size_t>(Relation().GetRecordSize()), 0);
  CopyPairs(FLink->MasterColumns, masterRecord.data(), FLink->DetailColumns, probe.data());
  const std::size_t levels = FLink->DetailColumns.size();
  TTdbTableIndex& index = Relation().GetIndex(FLink->IndexNo);
  TTdbItemBytes item = FAccessor->KeyBound(FLink->IndexNo, probe.data(), levels, false);
  const TTdbItemBytes upper = FAccessor->KeyBound(FLink->IndexNo, probe.data(), levels, true);
  TTdbReadLock lock(Relation());
  int rc = index.File()->Suche_Index(item);
  while (rc == 0 && index.CompareKeys(item.data(), upper.data(), SIZE_MAX) <= 0) {
    list.push_back(ItemRecordNo(item.data()));
    rc = index.File()->Naechster_Index(item);
  }
  if (rc < 0) index.RaiseFailure(rc);
  return list;
}

// ---- Links through relation columns ------------------------------------------------------

TTdbCursor::TLink::TJoin::~TJoin() {
  if (Catalog != nullptr) Catalog->ReleaseUse(RltnIdx);
}

namespace {

// The record numbers of a relation whose value in column `column` (0-based) equals
// the one in `probe`, read from an index whose leading column it is (made when
// missing).
TTdbBookmarkList RecordsWithValue(TTdbCatalog& catalog, int rltnIdx, const TTdbColumnDef& column,
                                  const std::uint8_t* probe) {
  TTdbRelation& relation = *catalog.GetAnyRelation(rltnIdx);
  const TTdbIndexChoice choice =
      catalog.FindIndex(rltnIdx, u"\"" + column.Name + u"\"", tifoCreate | tifoNoReverse);
  if (choice.IndexNo < 0) throw ETdbEngine(6, {Arg(WideToUtf8(column.Name))});
  TTdbTableIndex& index = relation.GetIndex(choice.IndexNo);
  TTdbItemBytes item, upper;
  index.BuildItem(0, probe, item);
  index.FillMinimum(item, 1);
  index.BuildItem(INT32_MAX, probe, upper);
  index.FillMaximum(upper, 1);
  TTdbBookmarkList list;
  TTdbReadLock lock(relation);
  int rc = index.File()->Suche_Index(item);
  for (; rc == 0 && index.CompareKeys(item.data(), upper.data(), SIZE_MAX) <= 0; rc = index.File()->Naechster_Index(item))
    list.push_back(ItemRecordNo(item.data()));
  if (rc < 0) index.RaiseFailure(rc);
  return list;
}

}  // namespace

// The pairs of the relation table whose master side holds the master's record id name
// the detail records by record id; the detail set is in record-id order.
TTdbBookmarkList TTdbCursor::EvaluateJoin(const std::uint8_t* masterRecord) {
  const TLink::TJoin& join = *FLink->Join;
  TTdbRelation& pairs = *FCatalog.GetAnyRelation(join.RltnIdx);
  const auto& pairColumns = pairs.GetDefs().ColumnDefs;
  if (pairColumns.size() < static_cast<std::size_t>(kRelationTargetColumn)) throw ETdbEngine(190);
  const TTdbColumnDef& mine = *pairColumns[join.MasterIsSource ? kRelationSourceColumn - 1 : kRelationTargetColumn - 1];
  const TTdbColumnDef& other = *pairColumns[join.MasterIsSource ? kRelationTargetColumn - 1 : kRelationSourceColumn - 1];
  std::vector<std::uint8_t> pair(static_cast<std::size_t>(pairs.GetRecordSize()), 0);
  CopyPairs(FLink->MasterColumns, masterRecord, {&mine}, pair.data());
  std::vector<std::int64_t> ids;
  for (std::int32_t r : RecordsWithValue(FCatalog, join.RltnIdx, mine, pair.data())) {
    pairs.ReadRecord(r, pair.data());
    if (!other.DataType->IsNull(other.Field(pair.data()))) ids.push_back(other.DataType->GetInteger(other.Field(pair.data())));
  }
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  const TTdbColumnDef& id = *FLink->DetailColumns.front();
  std::vector<std::uint8_t> probe(static_cast<std::size_t>(Relation().GetRecordSize()), 0);
  TTdbBookmarkList list;
  for (std::int64_t value : ids) {
    id.DataType->SetInteger(id.Field(probe.data()), value);
    for (std::int32_t r : RecordsWithValue(FCatalog, FRltnIdx, id, probe.data())) list.push_back(r);
  }
  return list;
}

}  // namespace tdb
