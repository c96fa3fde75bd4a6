// Master/detail: binding the link text and evaluating it for the master's record.
#include <climits>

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
    TTdbDataValue in, out;
    in.SetReference(from[i]->DataType, const_cast<std::uint8_t*>(from[i]->Field(source)));
    out.SetReference(to[i]->DataType, to[i]->Field(target));
    if (in.IsNull())
      out.SetNull();
    else
      out.Assign(in);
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
  // Every pair must convert (engine error 146 names the link otherwise).
  std::vector<std::uint8_t> probe(static_cast<std::size_t>(Relation().GetRecordSize()), 0);
  std::vector<std::uint8_t> masterProbe(static_cast<std::size_t>(master->Relation().GetRecordSize()), 0);
  try {
    CopyPairs(link->MasterColumns, masterProbe.data(), link->DetailColumns, probe.data());
  } catch (const ETdbEngine&) {
    throw ETdbEngine(146, {Arg(WideToUtf8(linkText))});
  }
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
  if (!master.OnRecord()) return;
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
  if (rc < 0) throw ETdbEngine(static_cast<std::int16_t>(-rc));
  return list;
}

}  // namespace tdb
