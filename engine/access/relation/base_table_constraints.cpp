// Constraints of base tables that go beyond keys: computed columns and checks (through
// the record rules a later layer compiles), and the rules of foreign keys that refer
// to this table when a parent record is deleted or its key changes.
#include <algorithm>

#include "engine/access/relation/base_table.h"
#include "engine/access/schema/index_names.h"
#include "engine/storage/types/win1252.h"

namespace tdb {

namespace {

// Compares table names ignoring the case of the ASCII letters A to Z only; every other character,
// accented letters included, must match exactly. For example, "Orders" matches "ORDERS", but names
// of different length never match.
bool SameTableName(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

using KeyColumns = TTdbBaseTable::TTdbForeignKeyColumns;

// Pairs the child's foreign-key columns with the parent's referenced columns, position by
// position, by parsing each column list against its own table's column names. It throws when the
// two lists differ in length. ColumnNo is 1-based, hence the -1 when indexing ColumnDefs.
KeyColumns ResolveKey(TTdbBaseTable& child, const TTdbForeignKeyDef& fk, TTdbBaseTable& parent) {
  const TTdbIndexSpec childSpec = ParseIndexSpec(fk.Columns, child.ColumnNameList(), false, child.GetLevel());
  const TTdbIndexSpec parentSpec =
      ParseIndexSpec(fk.ParentColumns, parent.ColumnNameList(), false, parent.GetLevel());
  if (childSpec.Parts.size() != parentSpec.Parts.size()) throw ETdbEngine(146, {Arg(WideToUtf8(fk.Name))});
  KeyColumns k;
  for (std::size_t i = 0; i < childSpec.Parts.size(); ++i) {
    k.Child.push_back(child.GetDefs().ColumnDefs[static_cast<std::size_t>(childSpec.Parts[i].ColumnNo - 1)].get());
    k.Parent.push_back(parent.GetDefs().ColumnDefs[static_cast<std::size_t>(parentSpec.Parts[i].ColumnNo - 1)].get());
  }
  return k;
}

// A key counts as NULL only when every one of its columns is NULL, so a key with one non-NULL part
// is not NULL.
bool KeyIsNull(const std::vector<const TTdbColumnDef*>& columns, const std::uint8_t* record) {
  return std::all_of(columns.begin(), columns.end(),
                     [&](const TTdbColumnDef* c) { return c->DataType->IsNull(c->Field(record)); });
}

// Differences are judged by index ordering, so two values that compare equal for the index count
// as unchanged.
bool KeyChanged(const std::vector<const TTdbColumnDef*>& columns, const std::uint8_t* a,
                const std::uint8_t* b) {
  return std::any_of(columns.begin(), columns.end(), [&](const TTdbColumnDef* c) {
    return c->DataType->CompareForIndex(c->Field(a), c->Field(b)) != 0;
  });
}

// A child record whose key columns hold the parent key of `parentRecord`.
std::vector<std::uint8_t> ChildProbe(TTdbBaseTable& child, const KeyColumns& k,
                                     const std::uint8_t* parentRecord) {
  // The probe starts zeroed and only its key columns are assigned, each parent value converted
  // into the child column's type; the other bytes are never compared.
  std::vector<std::uint8_t> probe(static_cast<std::size_t>(child.GetRecordSize()), 0);
  for (std::size_t i = 0; i < k.Child.size(); ++i)
    k.Child[i]->DataType->Assign(k.Child[i]->Field(probe.data()), *k.Parent[i]->DataType,
                                 k.Parent[i]->Field(parentRecord));
  return probe;
}

// The numbers of the child records that refer to the parent key of `parentRecord`,
// highest first (so that deleting them one by one keeps the others' numbers).
std::vector<std::int32_t> ReferringRecords(TTdbBaseTable& child, const KeyColumns& k,
                                           const std::uint8_t* parentRecord) {
  // Scans every child record under a read lock, from the last record to the first. A record
  // matches when none of its key columns differ from the probe. For example, with 5 records where
  // 2 and 4 match, the result is {4, 2}.
  const std::vector<std::uint8_t> probe = ChildProbe(child, k, parentRecord);
  std::vector<std::uint8_t> record(static_cast<std::size_t>(child.GetRecordSize()));
  std::vector<std::int32_t> found;
  TTdbRelationLock read(child, TTdbRelationLock::Read);
  for (std::int32_t n = child.GetRecordCount(); n >= 1; --n) {
    child.ReadRecord(n, record.data());
    if (!KeyChanged(k.Child, probe.data(), record.data())) found.push_back(n);
  }
  return found;
}

}  // namespace

// Drops any rules compiled by the previous factory, so the next RecordRules call builds them
// again.
void TTdbBaseTable::SetRecordRulesFactory(TTdbRecordRulesFactory factory) {
  FRulesFactory = std::move(factory);
  FRules.reset();
}

// Needs FDefs filled, so Open calls it after the data file is open. FClearedRecord becomes a whole
// record in which every column holds its cleared value.
void TTdbBaseTable::CacheDefFacts() {
  FRecordIdColumn = FDefs.RecordIdColumn();
  FHasRecordRules = ComputeHasRecordRules();
  FClearedRecord.assign(static_cast<std::size_t>(GetRecordSize()), 0);
  for (const auto& c : FDefs.ColumnDefs) c->DataType->Clear(c->Field(FClearedRecord.data()));
}

// Rules are needed when the table has any check definition, or any column whose calculation kind
// is ckKind1, ckKind2 or ckKind4; other kinds need none.
bool TTdbBaseTable::ComputeHasRecordRules() const {
  if (!FDefs.CheckDefs.empty()) return true;
  return std::any_of(FDefs.ColumnDefs.begin(), FDefs.ColumnDefs.end(), [](const auto& c) {
    const TTdbCalculationKind kind = c->CalculationKind();
    return kind == ckKind1 || kind == ckKind2 || kind == ckKind4;
  });
}

TTdbRecordRules* TTdbBaseTable::RecordRules() {
  if (!HasRecordRules()) return nullptr;
  // Without compiled conditions the rules cannot be kept: refuse rather than pass.
  if (!FRulesFactory) throw ETdbEngine(187, {Arg("computed columns and check constraints of \"" + WideToUtf8(FName) + "\"")});
  // The rules are built on first use and kept until SetRecordRulesFactory replaces the factory.
  if (!FRules) FRules = FRulesFactory(*this);
  return FRules.get();
}

void TTdbBaseTable::ComputeColumns(std::uint8_t* record) {
  if (TTdbRecordRules* rules = RecordRules(); rules != nullptr) rules->Compute(record);
}

void TTdbBaseTable::CheckConditions(const std::uint8_t* record) {
  TTdbRecordRules* rules = RecordRules();
  if (rules == nullptr) return;
  // The rules report the text of a violated condition, and that text becomes the error's argument.
  if (const std::u16string* condition = rules->Violation(record); condition != nullptr)
    throw ETdbEngine(167, {Arg(WideToUtf8(*condition))});
}

// Takes the parent's old record and, on an update, its new one; on a delete, now is null. It
// throws before anything changes, and each check performs a full scan of the child table.
void TTdbBaseTable::RefuseRestricted(const std::uint8_t* old, const std::uint8_t* now) {
  ForEachAffectedKey(old, now, [&](TTdbBaseTable& child, const TTdbForeignKeyDef& fk,
                                   TTdbReferentialAction action, const KeyColumns& k) {
    if (action == traNone && !ReferringRecords(child, k, old).empty())
      throw ETdbEngine(180, {Arg(WideToUtf8(fk.Name))});
    // Cascading deletes within one table would move records, the deleted one among
    // them, while it is being deleted.
    if (&child == this && now == nullptr && action == traCascade && !ReferringRecords(child, k, old).empty())
      throw ETdbEngine(187, {Arg("cascading deletes within table \"" + WideToUtf8(FName) + "\"")});
  });
}

// Performs the referential actions for each affected key. traNone keys are left to
// RefuseRestricted and are skipped here.
void TTdbBaseTable::ApplyParentRules(const std::uint8_t* old, const std::uint8_t* now) {
  ForEachAffectedKey(old, now, [&](TTdbBaseTable& child, const TTdbForeignKeyDef&,
                                   TTdbReferentialAction action, const KeyColumns& k) {
    if (action == traNone) return;
    std::vector<std::uint8_t> record(static_cast<std::size_t>(child.GetRecordSize()));
    // The numbers arrive highest first, so each cascaded delete leaves the numbers still to be
    // handled valid.
    for (std::int32_t n : ReferringRecords(child, k, old)) {
      if (action == traCascade && now == nullptr) {
        child.DeleteRecord(n);
        continue;
      }
      child.ReadRecord(n, record.data());
      for (std::size_t i = 0; i < k.Child.size(); ++i) {
        std::uint8_t* field = k.Child[i]->Field(record.data());
        if (action == traCascade)
          k.Child[i]->DataType->Assign(field, *k.Parent[i]->DataType, k.Parent[i]->Field(now));
        else if (action == traSetNull)
          k.Child[i]->DataType->SetNull(field);
        else
          k.Child[i]->DataType->Clear(field);  // the value a new record starts with
      }
      // Writes the changed child record back under the same record number.
      child.ReplaceRecord(n, record.data());
    }
  });
}

// Visits each foreign key, of each table FChildLookup returns, that names this table as its
// parent. A key is skipped when its old parent value is all NULL, or when an update leaves it
// unchanged. DeleteAction is passed when now is null, and UpdateAction otherwise. Without a
// lookup, nothing is visited.
void TTdbBaseTable::ForEachAffectedKey(const std::uint8_t* old, const std::uint8_t* now,
                                       const TTdbAffectedKeyVisitor& visit) {
  if (!FChildLookup) return;
  for (TTdbBaseTable* child : FChildLookup()) {
    for (const TTdbForeignKeyDef& fk : child->GetDefs().ForeignKeyDefs) {
      if (!SameTableName(fk.ParentTable, FName)) continue;
      const KeyColumns k = ResolveKey(*child, fk, *this);
      if (KeyIsNull(k.Parent, old)) continue;
      if (now != nullptr && !KeyChanged(k.Parent, old, now)) continue;
      visit(*child, fk, now == nullptr ? fk.DeleteAction : fk.UpdateAction, k);
    }
  }
}

}  // namespace tdb
