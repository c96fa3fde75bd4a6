/*
 * The alias holds a reference to its base and a name of its own. Every data, index, lock and edit
 * call goes straight to the base, and only the name and the listener list are the alias's own.
 * Notices arrive through the privately inherited listener interface, which the constructor
 * registers with the base and the destructor removes again. Because the destructor calls into the
 * base, the base must outlive the alias.
 */
#pragma once
// TTdbVirtualRelation: an alias of another relation under a name of its own — the
// second side of a table linked to itself, or one table reference of a query. It has
// its own listeners (it listens to its base and passes every notice on) and forwards
// every other operation to the base.
#include <memory>

#include "engine/access/relation/relation.h"

namespace tdb {

// The listener base is private, so outside code cannot call the notice methods on the alias
// directly; only the base calls them, through the pointer the constructor handed it.
class TTdbVirtualRelation : public TTdbRelation, private TTdbRelationListener {
 public:
  TTdbVirtualRelation(TTdbRelation& base, std::u16string name);
  ~TTdbVirtualRelation() override;

  // The underlying relation, for callers that need the table itself rather than the alias.
  TTdbRelation& Base() const { return FBase; }

  const std::u16string& GetName() const override { return FName; }
  const std::string& GetFileName() const override { return FBase.GetFileName(); }
  int GetLevel() const override { return FBase.GetLevel(); }
  std::uint32_t GetRights() const override { return FBase.GetRights(); }
  const TTdbTableDefs& GetDefs() const override { return FBase.GetDefs(); }
  std::int32_t GetRecordSize() const override { return FBase.GetRecordSize(); }
  std::int32_t GetRecordCount() override { return FBase.GetRecordCount(); }
  int GetIndexCount() const override { return FBase.GetIndexCount(); }
  // Index numbers are the base's own, so an index number obtained through the alias addresses the
  // same index on the base.
  TTdbTableIndex& GetIndex(int indexNo) override { return FBase.GetIndex(indexNo); }
  int GetPrimaryIndexNo() const override { return FBase.GetPrimaryIndexNo(); }
  // Record numbers are shared with the base, so a record number read through one alias means the
  // same record through the base or any other alias of it.
  void ReadRecord(std::int32_t recNo, std::uint8_t* buffer) override { FBase.ReadRecord(recNo, buffer); }
  std::uint64_t ReadStamp() const override { return FBase.ReadStamp(); }
  std::uint64_t ReadRecords(std::int32_t first, std::int32_t count, std::uint8_t* buffer) override {
    return FBase.ReadRecords(first, count, buffer);
  }
  void InitRecord(std::uint8_t* buffer) override { FBase.InitRecord(buffer); }
  void CancelRecordId(const std::uint8_t* buffer) override { FBase.CancelRecordId(buffer); }
  std::int32_t AppendRecord(const std::uint8_t* buffer, const TTdbBlobDataList* blobs) override {
    return FBase.AppendRecord(buffer, blobs);
  }
  void ReplaceRecord(std::int32_t recNo, const std::uint8_t* buffer,
                     const TTdbBlobDataList* blobs) override {
    FBase.ReplaceRecord(recNo, buffer, blobs);
  }
  // The base raises the resulting notices, and they come back through RecordDeleted below.
  // Listeners of the alias therefore hear of deletions made through the base or through any of its
  // aliases.
  void DeleteRecord(std::int32_t recNo, const void* editor) override { FBase.DeleteRecord(recNo, editor); }
  void ClearDat() override { FBase.ClearDat(); }
  void BeginRead(bool wait) override { FBase.BeginRead(wait); }
  void EndRead() override { FBase.EndRead(); }
  void BeginUpgrade(bool wait) override { FBase.BeginUpgrade(wait); }
  void EndUpgrade() override { FBase.EndUpgrade(); }
  // Locks are taken on the base, so an alias and its base share one set of read, write and edit
  // locks.
  void BeginWrite(bool wait) override { FBase.BeginWrite(wait); }
  void EndWrite() override { FBase.EndWrite(); }
  void BeginExclusive() override { FBase.BeginExclusive(); }
  void EndExclusive() override { FBase.EndExclusive(); }
  void LockRecordForEdit(std::int32_t recNo, const void* owner) override {
    FBase.LockRecordForEdit(recNo, owner);
  }
  void EndEdit(std::int32_t recNo, const void* owner) override { FBase.EndEdit(recNo, owner); }
  void CheckEdit(std::int32_t recNo, const void* except) override { FBase.CheckEdit(recNo, except); }
  bool CheckUpdate() override { return FBase.CheckUpdate(); }
  // Registration is not forwarded to the base: listeners added here are held in FListeners and
  // reached only when the base notifies the alias.
  void AddListener(TTdbRelationListener* listener) override;
  void RemoveListener(TTdbRelationListener* listener) override;

 private:
  void RecordDeleted(std::int32_t deleted, std::int32_t moved) override;
  void RelationChanged() override;
  void RelationEmptied() override;

  // Not owned; the alias only refers to the base.
  TTdbRelation& FBase;
  std::u16string FName;
  // Raw pointers that the alias does not own. A listener has to be removed before it is destroyed,
  // because every notice calls each stored pointer.
  std::vector<TTdbRelationListener*> FListeners;
};

}  // namespace tdb
