// Record operations of base tables: reading, appending, replacing and deleting with
// every index kept current, keys and constraints checked, edit locks and listeners.
#include <algorithm>
#include <cstring>

#include "engine/access/relation/base_table.h"
#include "engine/access/relation/data_file_error.h"
#include "engine/access/schema/index_names.h"
#include "engine/storage/datafile/record_move.h"
#include "engine/storage/types/win1252.h"

namespace tdb {
// Throws the engine error that DataFileError builds from the data file and rc: end of file becomes
// error 19, otherwise the data file's kept error, otherwise code -rc with the file name.
void TTdbBaseTable::RaiseData(std::int32_t rc) const { throw DataFileError(*FData, rc); }

// Passes when any bit of `right` is set in FRights. Only code 160 carries the table name as its
// argument; every other code is raised bare.
void TTdbBaseTable::RequireRight(std::uint32_t right, std::int16_t code) const {
  if ((FRights & right) != 0) return;
  if (code == 160) throw ETdbEngine(code, {Arg(WideToUtf8(FName))});
  throw ETdbEngine(code);
}

// The read lock lasts for the whole call, and any negative result from the data file is raised.
void TTdbBaseTable::ReadRecord(std::int32_t recNo, std::uint8_t* buffer) {
  TTdbRelationLock read(*this, TTdbRelationLock::Read);
  std::int16_t rc = FData->ReadRecord(recNo, buffer);
  if (rc < 0) RaiseData(rc);
}

std::uint64_t TTdbBaseTable::ReadRecords(std::int32_t first, std::int32_t count, std::uint8_t* buffer) {
  TTdbRelationLock read(*this, TTdbRelationLock::Read);
  // Taken under the lock, after any catching up the lock did.
  const std::uint64_t stamp = FLocks->ReadStamp();
  std::int16_t rc = FData->ReadRecords(first, count, buffer);
  if (rc < 0) RaiseData(rc);
  return stamp;
}

// Starts from the FClearedRecord template, so every column begins cleared.
void TTdbBaseTable::InitRecord(std::uint8_t* buffer) {
  std::copy(FClearedRecord.begin(), FClearedRecord.end(), buffer);
  // A read-only table gets no record id, so no upgrade lock is taken and the data file is left
  // alone. A negative value from ObtainNewRecordId is an error code, not an id.
  if (const TTdbRecordIdColumnDef* id = FRecordIdColumn; id != nullptr && !FReadOnly) {
    TTdbRelationLock upgrade(*this, TTdbRelationLock::Upgrade);
    std::int32_t value = FData->ObtainNewRecordId();
    if (value < 0) RaiseData(value);
    id->DataType->SetInteger(id->Field(buffer), value);
  }
  // A new record shows its defaults and computed values from the start (when they can
  // be computed).
  if (TTdbRecordRules* rules = FRulesFactory ? RecordRules() : nullptr; rules != nullptr) {
    rules->ApplyDefaults(buffer);
    rules->Compute(buffer);
  }
}

// Does nothing when the table has no record-id column or the field is NULL. Otherwise the field's
// integer is handed back under an upgrade lock, and the result of RevokeRecordId is not checked.
void TTdbBaseTable::CancelRecordId(const std::uint8_t* buffer) {
  const TTdbRecordIdColumnDef* id = FRecordIdColumn;
  if (id == nullptr || id->DataType->IsNull(id->Field(buffer))) return;
  TTdbRelationLock upgrade(*this, TTdbRelationLock::Upgrade);
  FData->RevokeRecordId(static_cast<std::int32_t>(id->DataType->GetInteger(id->Field(buffer))));
}

// FIndexes.at throws std::out_of_range for an index number outside 0 … count - 1. The result is
// the matching record number, and 0 means no match, as CheckUnique and CheckForeignKeys read it.
std::int32_t TTdbBaseTable::FindKey(int indexNo, const std::uint8_t* keyRecord) {
  TTdbRelationLock read(*this, TTdbRelationLock::Read);
  return FIndexes.at(static_cast<std::size_t>(indexNo))->FindDuplicate(keyRecord, 0);
}

std::int32_t TTdbBaseTable::NextRecordId() {
  TTdbRelationLock read(*this, TTdbRelationLock::Read);
  return FData->ReadNextRecordId();
}

void TTdbBaseTable::SetNextRecordId(std::int32_t id) {
  TTdbRelationLock write(*this, TTdbRelationLock::Write);
  std::int16_t rc = FData->WriteNextRecordId(id);
  if (rc < 0) RaiseData(rc);
}

// exceptRecNo lets ReplaceRecord skip the record being replaced. AppendRecord passes 0. The first
// unique index with a clash raises error 30 naming that index.
void TTdbBaseTable::CheckUnique(const std::uint8_t* record, std::int32_t exceptRecNo) {
  for (std::size_t i = 0; i < FIndexes.size(); ++i) {
    TTdbTableIndex& index = *FIndexes[i];
    if (!index.Unique()) continue;
    if (index.FindDuplicate(record, exceptRecNo) != 0)
      throw ETdbEngine(30, {Arg(WideToUtf8(IndexText(static_cast<int>(i))))});
  }
}

void TTdbBaseTable::CheckForeignKeys(const std::uint8_t* record) {
  // Both index specs are parsed again on every call, once for each foreign key.
  for (const TTdbForeignKeyDef& fk : FDefs.ForeignKeyDefs) {
    const TTdbIndexSpec childSpec = ParseIndexSpec(fk.Columns, ColumnNameList(), false, FLevel);
    bool allNull = true;
    for (const TTdbIndexPart& p : childSpec.Parts) {
      // ColumnNo is 1-based, hence the -1.
      const TTdbColumnDef& c = *FDefs.ColumnDefs[static_cast<std::size_t>(p.ColumnNo - 1)];
      if (!c.DataType->IsNull(c.Field(record))) allNull = false;
    }
    if (allNull) continue;  // a key without values refers to nothing
    // Error 184 is raised when no lookup is set or the parent table cannot be found.
    TTdbBaseTable* parent = FParentLookup ? FParentLookup(fk.ParentTable) : nullptr;
    if (parent == nullptr) throw ETdbEngine(184, {Arg(WideToUtf8(fk.ParentTable))});
    const TTdbIndexSpec parentSpec =
        ParseIndexSpec(fk.ParentColumns, parent->ColumnNameList(), false, parent->GetLevel());
    if (parentSpec.Parts.size() != childSpec.Parts.size())
      throw ETdbEngine(146, {Arg(WideToUtf8(fk.Name))});
    int indexNo = -1;
    // The first parent index whose spec matches forward is used, and the loop stops as soon as one
    // is found.
    for (int i = 0; i < parent->GetIndexCount() && indexNo < 0; ++i)
      if (MatchIndexSpec(parent->GetIndex(i).Spec(), parentSpec, true, false) == TTdbIndexMatch::Forward)
        indexNo = i;
    if (indexNo < 0) throw ETdbEngine(6, {Arg(WideToUtf8(fk.ParentColumns))});
    // A parent record with the child's values in the parent's key columns.
    std::vector<std::uint8_t> probe(static_cast<std::size_t>(parent->GetRecordSize()), 0);
    for (std::size_t i = 0; i < childSpec.Parts.size(); ++i) {
      const TTdbColumnDef& c = *FDefs.ColumnDefs[static_cast<std::size_t>(childSpec.Parts[i].ColumnNo - 1)];
      const TTdbColumnDef& pc =
          *parent->GetDefs().ColumnDefs[static_cast<std::size_t>(parentSpec.Parts[i].ColumnNo - 1)];
      pc.DataType->Assign(pc.Field(probe.data()), *c.DataType, c.Field(record));
    }
    // The parent is locked for reading only around the lookup. A lookup result of 0 means no
    // parent has these key values, which raises error 179.
    TTdbRelationLock lock(*parent, TTdbRelationLock::Read);
    if (parent->GetIndex(indexNo).FindDuplicate(probe.data(), 0) == 0)
      throw ETdbEngine(179, {Arg(WideToUtf8(fk.Name))});
  }
}

// The checks run in this order, and the first one that fails throws, so later checks do not run.
void TTdbBaseTable::CheckRecord(const std::uint8_t* record, std::int32_t exceptRecNo) {
  CheckUnique(record, exceptRecNo);
  CheckConditions(record);
  CheckForeignKeys(record);
}

// Every successful write passes through here. With the tarSecureFlush right, each write is also
// flushed at once.
void TTdbBaseTable::AfterWrite() {
  CountLocalChange();
  if ((FRights & tarSecureFlush) != 0) Flush();
}

std::int32_t TTdbBaseTable::AppendRecord(const std::uint8_t* buffer, const TTdbBlobDataList* blobs) {
  RequireRight(tarAppend, 34);
  TTdbRelationLock upgrade(*this, TTdbRelationLock::Upgrade);
  if (!FData->CanAppend()) throw ETdbEngine(171, {Arg(WideToUtf8(FName))});
  FWork.assign(buffer, buffer + GetRecordSize());
  // An id is drawn only when the caller left the field NULL. A given id is kept as it is, and
  // uniqueness is checked by CheckRecord.
  if (const TTdbRecordIdColumnDef* id = FRecordIdColumn;
      id != nullptr && id->DataType->IsNull(id->Field(FWork.data()))) {
    std::int32_t value = FData->ObtainNewRecordId();
    if (value < 0) RaiseData(value);
    id->DataType->SetInteger(id->Field(FWork.data()), value);
  }
  ComputeColumns(FWork.data());
  CheckRecord(FWork.data(), 0);
  TTdbRelationLock write(*this, TTdbRelationLock::Write);
  std::vector<ValueChange> values;
  // Values are written before the insert so that the stored record already holds their first
  // blocks. If the insert fails, those new chains are freed again.
  if (blobs != nullptr) values = WriteValues(FWork.data(), nullptr, *blobs);
  const std::int32_t recNo = FData->InsertRecord(FWork.data());
  if (recNo < 0) {
    DropChains(values, false);
    RaiseData(recNo);
  }
  std::size_t added = 0;
  try {
    // `added` counts exactly the indexes that took the item, so the rollback removes only those,
    // in reverse order.
    for (; added < FIndexes.size(); ++added) FIndexes[added]->Add(recNo, FWork.data());
  } catch (...) {
    // Take the record, its values and the items already added back out.
    while (added > 0) {
      --added;
      FIndexes[added]->Remove(recNo, FWork.data());
    }
    FData->DeleteRecord(recNo);
    DropChains(values, false);
    throw;
  }
  AfterWrite();
  return recNo;
}

void TTdbBaseTable::ReplaceRecord(std::int32_t recNo, const std::uint8_t* buffer,
                                  const TTdbBlobDataList* blobs) {
  // Error 160, carrying the table name, is raised when the edit right is missing.
  RequireRight(tarEdit, 160);
  TTdbRelationLock upgrade(*this, TTdbRelationLock::Upgrade);
  FOld.resize(static_cast<std::size_t>(GetRecordSize()));
  ReadRecord(recNo, FOld.data());
  FWork.assign(buffer, buffer + GetRecordSize());
  // The record id is the lasting identity of a record, so a replace that changes it raises error
  // 157.
  if (const TTdbRecordIdColumnDef* id = FRecordIdColumn; id != nullptr) {
    if (id->DataType->CompareForIndex(id->Field(FOld.data()), id->Field(FWork.data())) != 0)
      throw ETdbEngine(157, {Arg(WideToUtf8(id->Name))});
  }
  ComputeColumns(FWork.data());
  CheckRecord(FWork.data(), recNo);
  // Children must not keep a key that goes away under a rule that refuses it.
  RefuseRestricted(FOld.data(), FWork.data());
  TTdbRelationLock write(*this, TTdbRelationLock::Write);
  // New values replace the chains the stored record points to.
  std::vector<ValueChange> values;
  if (blobs != nullptr) values = WriteValues(FWork.data(), FOld.data(), *blobs);
  std::int16_t rc = FData->WriteRecord(recNo, FWork.data());
  if (rc < 0) {
    DropChains(values, false);
    RaiseData(rc);
  }
  std::vector<std::size_t> changed;
  TTdbItemBytes oldItem, newItem;
  try {
    // Only indexes whose item differs are touched. The index number is pushed after Remove and
    // before Add, so if Add throws, the last entry in `changed` may or may not hold the new item.
    for (std::size_t i = 0; i < FIndexes.size(); ++i) {
      FIndexes[i]->BuildItem(recNo, FOld.data(), oldItem);
      FIndexes[i]->BuildItem(recNo, FWork.data(), newItem);
      if (oldItem == newItem) continue;
      FIndexes[i]->Remove(recNo, FOld.data());
      changed.push_back(i);
      FIndexes[i]->Add(recNo, FWork.data());
    }
  } catch (...) {
    // Back to the old record: its items where they were taken out, the old bytes.
    for (std::size_t k = changed.size(); k > 0; --k) {
      TTdbTableIndex& index = *FIndexes[changed[k - 1]];
      // Only the last changed index is probed, because its Add may have failed; the new item is
      // removed only when Suche_Index finds it exactly. Example: items of indexes 1 and 3 differ
      // and Add on index 3 throws, so changed = {1, 3}. Index 3 is probed and gets its old item
      // back, then index 1 has its new item removed and its old item added.
      if (k == changed.size()) {
        index.BuildItem(recNo, FWork.data(), newItem);
        TTdbItemBytes probe = newItem;
        if (index.File()->Suche_Index(probe) == 0 && probe == newItem) index.Remove(recNo, FWork.data());
      } else {
        index.Remove(recNo, FWork.data());
      }
      index.Add(recNo, FOld.data());
    }
    FData->WriteRecord(recNo, FOld.data());
    DropChains(values, false);
    throw;
  }
  // keepNew = true frees the replaced old chains.
  DropChains(values, true);
  AfterWrite();
  // The actions that follow a changed key; the children may write back into this
  // table, so they get copies of the two records.
  const std::vector<std::uint8_t> before = FOld, after = FWork;
  ApplyParentRules(before.data(), after.data());
}

void TTdbBaseTable::DeleteRecord(std::int32_t recNo, const void* editor) {
  // Error 34 is raised without the delete right. Record numbers outside 1 … count raise error 19,
  // and another editor's lock raises error 105.
  RequireRight(tarDelete, 34);
  TTdbRelationLock upgrade(*this, TTdbRelationLock::Upgrade);
  if (recNo < 1 || recNo > GetRecordCount()) throw ETdbEngine(19);
  CheckEdit(recNo, editor);
  std::vector<std::uint8_t> old(static_cast<std::size_t>(GetRecordSize()));
  ReadRecord(recNo, old.data());
  // The delete rules of the children first: refused ones before anything changes.
  RefuseRestricted(old.data(), nullptr);
  ApplyParentRules(old.data(), nullptr);
  // A rule of a key within this table may have changed the record itself.
  ReadRecord(recNo, old.data());
  TTdbRelationLock write(*this, TTdbRelationLock::Write);
  // RemoveRecordAndMove reads the deleted record from FOld.
  FOld = old;
  const std::int32_t moved = RemoveRecordAndMove(recNo);
  if (moved > 0) {
    // The last record's edit lock follows it to its new slot. The move is recorded so that CatchUp
    // in other sessions can replay it.
    FLocks->SwitchRecord(moved, recNo);
    FLocks->AddRecordMove(moved, recNo);
  }
  AfterWrite();
  Notify(recNo, moved);
  // Last: the record is gone, so its memo and blob chains are no longer reachable.
  FreeValues(old.data());
}

// Requires FOld to hold record recNo. Returns the old number of the moved record, or 0. Example:
// with 10 records, deleting 4 moves the items of record 10 to number 4, copies record 10 into slot
// 4, deletes slot 10 and returns 10. Deleting record 10 only removes it and returns 0.
std::int32_t TTdbBaseTable::RemoveRecordAndMove(std::int32_t recNo) {
  const std::int32_t last = GetRecordCount();
  FWork.resize(static_cast<std::size_t>(GetRecordSize()));
  std::size_t removed = 0;  // indexes without the deleted record's items
  std::size_t shifted = 0;  // indexes where the last record's items moved to recNo
  bool copied = false;      // the last record copied into slot recNo
  try {
    for (; removed < FIndexes.size(); ++removed) FIndexes[removed]->Remove(recNo, FOld.data());
    if (last != recNo) {
      std::int16_t rc = FData->ReadRecord(last, FWork.data());
      if (rc < 0) RaiseData(rc);
      for (; shifted < FIndexes.size(); ++shifted) {
        TTdbTableIndex& index = *FIndexes[shifted];
        index.Remove(last, FWork.data());
        // If Add fails, the item goes back under `last` and `shifted` is not advanced, so the
        // outer rollback skips this index.
        try {
          index.Add(recNo, FWork.data());
        } catch (...) {
          index.Add(last, FWork.data());
          throw;
        }
      }
      const std::int32_t moved = MoveLastRecordInto(*FData, recNo);
      if (moved < 0) RaiseData(moved);
      copied = true;
    }
    // Both cases end by deleting the last slot, either the deleted record itself or the copy
    // already moved down.
    std::int16_t rc = FData->DeleteRecord(last);
    if (rc < 0) RaiseData(rc);
  } catch (...) {
    // Back to the state before: the deleted record in its slot, every item in place.
    if (copied) FData->WriteRecord(recNo, FOld.data());
    while (shifted > 0) {
      TTdbTableIndex& index = *FIndexes[--shifted];
      index.Remove(recNo, FWork.data());
      index.Add(last, FWork.data());
    }
    while (removed > 0) FIndexes[--removed]->Add(recNo, FOld.data());
    throw;
  }
  return last != recNo ? last : 0;
}

void TTdbBaseTable::ClearDat() {
  RequireRight(tarDelete, 34);
  // Both locks are held for the whole emptying.
  TTdbRelationLock upgrade(*this, TTdbRelationLock::Upgrade);
  TTdbRelationLock write(*this, TTdbRelationLock::Write);
  std::int16_t rc = FData->Clear();
  if (rc < 0) RaiseData(rc);
  rc = FData->Truncate();
  if (rc < 0) RaiseData(rc);
  // Record ids start again at 1.
  rc = FData->WriteNextRecordId(1);
  if (rc < 0) RaiseData(rc);
  for (auto& index : FIndexes) {
    int irc = index->File()->Clear_Index();
    if (irc < 0) throw ETdbEngine(90);
  }
  // Existing memo and blob files are opened if needed and emptied. Error 112 is raised for the
  // memo file and 113 for the blob file.
  for (bool memo : {true, false})
    if (TTdbBlockedBinaryFile* file = ValueFile(memo, false); file != nullptr && file->Empty() < 0)
      throw ETdbEngine(memo ? 112 : 113, {Arg(WideToUtf8(FName))});
  AfterWrite();
  for (TTdbRelationListener* l : FListeners) l->RelationEmptied();
}

void TTdbBaseTable::LockRecordForEdit(std::int32_t recNo, const void* owner) {
  RequireRight(tarEdit, 160);
  TTdbRelationLock read(*this, TTdbRelationLock::Read);
  if (recNo < 1 || recNo > GetRecordCount()) throw ETdbEngine(19);
  // The timeout is 20000 ms when there are no settings.
  const std::uint32_t timeout = FEnv.Settings != nullptr ? FEnv.Settings->LockTimeoutMs : 20000;
  // FUseEditLocks is passed through to the locks, which decide what it changes.
  FLocks->LockRecord(recNo, owner, FUseEditLocks, timeout);
}

void TTdbBaseTable::EndEdit(std::int32_t recNo, const void* owner) { FLocks->UnlockRecord(recNo, owner); }

void TTdbBaseTable::CheckEdit(std::int32_t recNo, const void* except) {
  // Error 105 is raised when an owner other than `except` holds the record.
  if (FLocks->RecordInEdit(recNo, except)) throw ETdbEngine(105);
  // Another session's edit lock: try to take the record briefly.
  if (FLocks->Shared() && FUseEditLocks && except == nullptr) {
    const void* probe = this;
    if (!FLocks->TryLockRecord(recNo, probe, true)) throw ETdbEngine(105);
    FLocks->UnlockRecord(recNo, probe);
  }
}

bool TTdbBaseTable::CheckUpdate() {
  // Without shared locks no other session can change the table, so the answer is false without
  // checking.
  if (!FLocks->Shared()) return false;
  {
    // Taking the lock from none catches up already when the table changed.
    TTdbRelationLock read(*this, TTdbRelationLock::Read);
    if (FLocks->CheckUpdate()) CatchUp();
  }
  const bool changed = FCaughtUp;
  FCaughtUp = false;
  return changed;
}

void TTdbBaseTable::CatchUp() {
  // Sizes and pages as the other session left them.
  FData->UpdateDir();
  FData->Invalidate();
  for (auto& index : FIndexes)
    if (index->File() != nullptr && index->File()->IsOpen()) {
      index->File()->UpdateDir();
      index->File()->Update();
    }
  for (auto* file : {FMemo.get(), FBlob.get()})
    if (file != nullptr && file->IsOpen()) {
      file->UpdateDir();
      file->Update();
    }
  // Marked before the moves are replayed; the listeners are told only afterwards.
  FLocks->MarkCaughtUp();
  std::int32_t from = 0, to = 0;
  // Each move (from, to) means record `from` was moved into deleted slot `to`, matching
  // RecordDeleted(deleted, moved). Non-positive numbers are treated as corrupt and raise error 52.
  while (FLocks->ReadRecordMove(from, to)) {
    if (from <= 0 || to <= 0) throw ETdbEngine(52, {Arg("record move")});
    Notify(to, from);
  }
  FCaughtUp = true;
  for (TTdbRelationListener* l : FListeners) l->RelationChanged();
}

void TTdbBaseTable::Notify(std::int32_t deleted, std::int32_t moved) {
  for (TTdbRelationListener* l : FListeners) l->RecordDeleted(deleted, moved);
}

void TTdbBaseTable::AddListener(TTdbRelationListener* listener) {
  // A listener already present is not added twice, so it is never told of an event twice.
  if (std::find(FListeners.begin(), FListeners.end(), listener) == FListeners.end())
    FListeners.push_back(listener);
}

void TTdbBaseTable::RemoveListener(TTdbRelationListener* listener) {
  // Removes every occurrence of the listener, and does nothing when it is absent.
  FListeners.erase(std::remove(FListeners.begin(), FListeners.end(), listener), FListeners.end());
}

// Returns one text line per defect, and an empty string when every index is in order, has one item
// per record and holds each record's item.
std::string TTdbBaseTable::VerifyIndexes() {
  TTdbRelationLock read(*this, TTdbRelationLock::Read);
  std::string defects;
  const std::int32_t count = GetRecordCount();
  std::vector<std::uint8_t> record(static_cast<std::size_t>(GetRecordSize()));
  TTdbItemBytes item, probe;
  for (auto& index : FIndexes) {
    const std::string name = WideToUtf8(index->Name());
    std::int64_t items = 0, wrong = 0;
    index->File()->Check(items, wrong);
    if (wrong != 0) defects += name + ": " + std::to_string(wrong) + " items out of order\n";
    // Example: an index with 3 items over 4 records adds the line "name: 3 items for 4 records".
    if (items != count)
      defects += name + ": " + std::to_string(items) + " items for " + std::to_string(count) + " records\n";
    for (std::int32_t n = 1; n <= count; ++n) {
      ReadRecord(n, record.data());
      index->BuildItem(n, record.data(), item);
      probe = item;
      // The item must be found and must also be equal to the built item, not only close to it in
      // order.
      if (index->File()->Suche_Index(probe) != 0 || probe != item)
        defects += name + ": record " + std::to_string(n) + " has no item\n";
    }
  }
  return defects;
}

}  // namespace tdb
