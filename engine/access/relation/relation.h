#pragma once
// TTdbRelation: one open table of a session as accessors, cursors and queries see it —
// records by number, record operations that keep the indexes current, the table locks
// and the record edit locks. Two kinds: TTdbBaseTable (a table stored in files) and
// TTdbVirtualRelation (an alias of another relation under a name of its own).
//
// Record numbers are slots from 1 to the record count. They are not lasting: deleting
// record n moves the last record c into slot n, and every listener is told (n, c).
// The lasting identity of a record is its record id (the RecordId column).
//
// Failures are raised as ETdbEngine with the engine's code; the catalog and the handle
// interface record them as the session's last error.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/access/relation/table_index.h"
#include "engine/storage/datafile/table_defs.h"
#include "engine/storage/locks/lock_types.h"

namespace tdb {

// Accessors and cursors listen to the relations they read.
class TTdbRelationListener {
 public:
  virtual ~TTdbRelationListener() = default;
  // Record `deleted` is gone; the record that was `moved` (0: none) now has number
  // `deleted`.
  virtual void RecordDeleted(std::int32_t deleted, std::int32_t moved) = 0;
  // Another session changed the relation (counts and records may differ).
  virtual void RelationChanged() {}
  // The relation was emptied.
  virtual void RelationEmptied() {}
};

class TTdbRelation {
 public:
  virtual ~TTdbRelation() = default;

  // Counts the writes of this process to the relation (append, replace, delete,
  // emptying). A cursor whose visible set is a list compares it with the count it last
  // saw, so that an explicit refresh shows what other cursors of the process wrote.
  std::uint64_t LocalChangeCount() const { return FLocalChanges; }

  virtual const std::u16string& GetName() const = 0;
  virtual const std::string& GetFileName() const = 0;
  virtual int GetLevel() const = 0;
  virtual std::uint32_t GetRights() const = 0;
  virtual const TTdbTableDefs& GetDefs() const = 0;
  virtual std::int32_t GetRecordSize() const = 0;
  virtual std::int32_t GetRecordCount() = 0;
  virtual int GetIndexCount() const = 0;
  // Index numbers run from 0; -1 where none.
  virtual TTdbTableIndex& GetIndex(int indexNo) = 0;
  virtual int GetPrimaryIndexNo() const = 0;

  virtual void ReadRecord(std::int32_t recNo, std::uint8_t* buffer) = 0;
  // A stamp that stays the same as long as no record of the relation changes, so that
  // records read under it may be kept and used again; 0 for a relation that offers
  // none (records read from it are not kept).
  virtual std::uint64_t ReadStamp() const { return 0; }
  // Records first … first + count - 1 (all of them in the relation) one after the other
  // into buffer, under one read lock; returns the read stamp they were read under.
  virtual std::uint64_t ReadRecords(std::int32_t first, std::int32_t count, std::uint8_t* buffer) {
    for (std::int32_t i = 0; i < count; ++i)
      ReadRecord(first + i, buffer + static_cast<std::size_t>(i) * static_cast<std::size_t>(GetRecordSize()));
    return 0;
  }
  // A new record: every column cleared and a record id drawn for the record-id column.
  virtual void InitRecord(std::uint8_t* buffer) = 0;
  // Gives a drawn record id back when it is still the last one issued.
  virtual void CancelRecordId(const std::uint8_t* buffer) = 0;
  // blobs: new values of memo, wide-memo and blob columns (FieldNo 1-based; an element
  // with FieldNo 0 carries nothing). Their fields in the buffer are set by the relation.
  virtual std::int32_t AppendRecord(const std::uint8_t* buffer,
                                    const TTdbBlobDataList* blobs = nullptr) = 0;
  virtual void ReplaceRecord(std::int32_t recNo, const std::uint8_t* buffer,
                             const TTdbBlobDataList* blobs = nullptr) = 0;
  // editor: the accessor doing the delete (its own edit lock does not block it).
  virtual void DeleteRecord(std::int32_t recNo, const void* editor = nullptr) = 0;
  virtual void ClearDat() = 0;

  virtual void BeginRead(bool wait) = 0;
  virtual void EndRead() = 0;
  virtual void BeginUpgrade(bool wait) = 0;
  virtual void EndUpgrade() = 0;
  virtual void BeginWrite(bool wait) = 0;
  virtual void EndWrite() = 0;
  virtual void BeginExclusive() = 0;
  virtual void EndExclusive() = 0;

  // Record edit locks of accessors (owner = the accessor).
  virtual void LockRecordForEdit(std::int32_t recNo, const void* owner) = 0;
  virtual void EndEdit(std::int32_t recNo, const void* owner) = 0;
  // Engine error 105 when another accessor or session edits the record.
  virtual void CheckEdit(std::int32_t recNo, const void* except) = 0;

  // Catches up when another session changed the table; true when it had.
  virtual bool CheckUpdate() = 0;

  virtual void AddListener(TTdbRelationListener* listener) = 0;
  virtual void RemoveListener(TTdbRelationListener* listener) = 0;

 protected:
  void CountLocalChange() { ++FLocalChanges; }

 private:
  std::uint64_t FLocalChanges = 0;
};

}  // namespace tdb
