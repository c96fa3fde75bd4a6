#pragma once
// TTdbBaseTable: a table stored in files — its heap data file, one index file per
// index, and while it is shared its lock file (through TTdbTableLocks).
//
// Files of table T at level 6 (names in fs/table_file_names.h): T.tdbt the data file,
// T!I.tdbi the index I; lock and move files T.tdbl and T.tdbv in the lock directory.
// The data file's index-name area lists the lasting indexes in index-number order;
// temporary indexes (tmp001 …) are not listed and their files are deleted at close.
//
// B+ data files are refused (engine error 117): their record numbers are positions in
// record-id order that shift on every insert and delete, which would invalidate the
// record numbers that indexes, bookmarks and links hold. Tables are made as heap data
// files, whose numbers change only by the documented delete-with-move.
//
// Writes: a record operation takes the upgrade lock, checks unique keys, checks and
// foreign keys, then under the write lock changes the data file and the indexes; a
// failure on the way takes back what that operation had changed, so the table and
// every index stay as they were. Changes stay in the page manager's cache until the
// table is flushed: at close, when the write lock is given back to other sessions, or
// after every write with secure flush.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/access/relation/relation.h"
#include "engine/access/relation/record_rules.h"
#include "engine/access/relation/relation_settings.h"
#include "engine/access/relation/table_locks.h"
#include "engine/access/schema/table_definition.h"
#include "engine/storage/crypto/cryptor.h"
#include "engine/storage/blob/blocked_binary_file.h"
#include "engine/storage/datafile/data_file.h"

namespace tdb {

class TTdbBaseTable;

// Finds an open parent table of a foreign key by name (null when not open).
using TTdbParentLookup = std::function<TTdbBaseTable*(const std::u16string& name)>;
// The tables open in the session, for the rules of foreign keys that refer to a table.
using TTdbChildLookup = std::function<std::vector<TTdbBaseTable*>()>;

class TTdbBaseTable : public TTdbRelation {
 public:
  // Makes the files of a new table and leaves it closed. The definition is normalised
  // first (NormalizeTableDefinition); primary-key columns become not nullable. The
  // database's method and password apply unless the definition has its own. Any
  // failure removes every file made. Errors: those of the definition, 58 for a bad
  // name, 72 when the data file exists, 98/61 for index specifications, 117 for a
  // definition that would need a B+ data file.
  static void Create(const TTdbTableEnvironment& env, TTdbTableDefinition& def,
                     TdwEncryptionMethod dbMethod, const std::u16string& dbPassword);

  // Opens the table whose data file is `fileName` in env.DataFs with `key` as its
  // password. Errors: 37 missing file, 38 wrong password, 124/134 a damaged data file
  // or definition, 13 an index file that does not fit the table, 117 a B+ data file.
  static std::unique_ptr<TTdbBaseTable> Open(const TTdbTableEnvironment& env,
                                             const std::string& fileName,
                                             const std::u16string& key, std::uint32_t rights);
  ~TTdbBaseTable() override;

  // Flushes and closes every file; temporary index files are deleted.
  void Close();

  // TTdbRelation
  const std::u16string& GetName() const override { return FName; }
  const std::string& GetFileName() const override { return FFileName; }
  int GetLevel() const override { return FLevel; }
  std::uint32_t GetRights() const override { return FRights; }
  const TTdbTableDefs& GetDefs() const override { return FDefs; }
  std::int32_t GetRecordSize() const override { return FData->GetRecordSize(); }
  std::int32_t GetRecordCount() override { return FData->GetRecordCount(); }
  int GetIndexCount() const override { return static_cast<int>(FIndexes.size()); }
  TTdbTableIndex& GetIndex(int indexNo) override { return *FIndexes.at(static_cast<std::size_t>(indexNo)); }
  int GetPrimaryIndexNo() const override { return FPrimaryIndexNo; }
  void ReadRecord(std::int32_t recNo, std::uint8_t* buffer) override;
  std::uint64_t ReadStamp() const override { return FLocks->ReadStamp(); }
  std::uint64_t ReadRecords(std::int32_t first, std::int32_t count, std::uint8_t* buffer) override;
  void InitRecord(std::uint8_t* buffer) override;
  void CancelRecordId(const std::uint8_t* buffer) override;
  std::int32_t AppendRecord(const std::uint8_t* buffer, const TTdbBlobDataList* blobs = nullptr) override;
  void ReplaceRecord(std::int32_t recNo, const std::uint8_t* buffer,
                     const TTdbBlobDataList* blobs = nullptr) override;
  void DeleteRecord(std::int32_t recNo, const void* editor = nullptr) override;
  void ClearDat() override;
  void BeginRead(bool wait) override { FLocks->BeginRead(wait); }
  void EndRead() override { FLocks->EndRead(); }
  void BeginUpgrade(bool wait) override { FLocks->BeginUpgrade(wait); }
  void EndUpgrade() override { FLocks->EndUpgrade(); }
  void BeginWrite(bool wait) override { FLocks->BeginWrite(wait); }
  void EndWrite() override { FLocks->EndWrite(); }
  void BeginExclusive() override { FLocks->BeginExclusive(); }
  void EndExclusive() override { FLocks->EndExclusive(); }
  void LockRecordForEdit(std::int32_t recNo, const void* owner) override;
  void EndEdit(std::int32_t recNo, const void* owner) override;
  void CheckEdit(std::int32_t recNo, const void* except) override;
  bool CheckUpdate() override;
  void AddListener(TTdbRelationListener* listener) override;
  void RemoveListener(TTdbRelationListener* listener) override;

  // --- Memo and blob columns (the values of a record read into `record`) ----------
  // Memo (8-bit text, in T.tdbm), wide memo (UTF-16 in T.tdbb) and blob (bytes in
  // T.tdbb). Engine errors 168/169 for a column of another type, 112/113 for damage.
  std::string ReadMemoString(const std::uint8_t* record, int columnNo);
  std::u16string ReadWideMemo(const std::uint8_t* record, int columnNo);
  std::vector<std::uint8_t> ReadBlobData(const std::uint8_t* record, int columnNo);

  // --- Indexes ------------------------------------------------------------------
  // The index of a name: "sys_Primary", "sys_Id" and "sys_Inr" (any case) select the
  // primary, record-id and auto-number index whatever their names; others compare
  // without case. -1 when there is none.
  int FindIndexByName(const std::u16string& name) const;
  // Makes a new index over the records, unique or not. A temporary one lives until
  // the table is closed; others are listed in the data file. Returns its number.
  // Errors: 22 the index file exists, 30 a unique index over duplicate keys, 67 more
  // than 50 indexes, 149 without the index right.
  int AddIndex(const std::u16string& name, const TTdbIndexSpec& indexSpec, bool unique,
               bool temporary);
  // The record whose key in index indexNo equals the key of `keyRecord` (a record
  // buffer holding the key columns), or 0 when there is none.
  std::int32_t FindKey(int indexNo, const std::uint8_t* keyRecord);
  // Removes an index and its file.
  void DropIndex(int indexNo);
  bool IsTemporaryIndex(int indexNo) const { return FTemporary.at(static_cast<std::size_t>(indexNo)); }
  std::vector<std::u16string> ColumnNameList() const;
  // The specification text of an index with column names.
  std::u16string IndexText(int indexNo) const;

  // Walks every index: its tree's own check, and that it lists exactly the table's
  // records under their keys. Returns the defects found, empty when there are none.
  std::string VerifyIndexes();

  // --- Session services ---------------------------------------------------------
  void Flush();
  // For the unlock thread: gives back idle lock-file locks.
  bool ReleaseIdleLocks() { return FLocks->ReleaseIdle(); }
  void SetUseEditLocks(bool value) { FUseEditLocks = value; }
  bool UseEditLocks() const { return FUseEditLocks; }
  int EditLockCount() const { return FLocks->EditLockCount(); }
  bool Shared() const { return FLocks->Shared(); }
  // Computed columns and checks: without a factory, writes to a table that has any
  // are refused (engine error 187) rather than passed unchecked.
  void SetRecordRulesFactory(TTdbRecordRulesFactory factory);
  void SetParentLookup(TTdbParentLookup lookup) { FParentLookup = std::move(lookup); }
  void SetChildLookup(TTdbChildLookup lookup) { FChildLookup = std::move(lookup); }
  // Whether some column is computed, has a default or carries a check, or the table
  // has checks (worked out once at open).
  bool HasRecordRules() const { return FHasRecordRules; }
  // The columns of a foreign key on the child side and on the parent side, pairwise.
  struct TTdbForeignKeyColumns {
    std::vector<const TTdbColumnDef*> Child, Parent;
  };
  // The files of the table in its data file system (data file, then indexes).
  std::vector<std::string> FileNames() const;
  const std::u16string& Key() const { return FKey; }
  // The record-id counter: the id the next new record gets.
  std::int32_t NextRecordId();
  void SetNextRecordId(std::int32_t id);
  int ColumnNo(const std::u16string& name) const;

 private:
  TTdbBaseTable() = default;
  void OpenIndexes(bool readOnly, bool exclusive);
  std::unique_ptr<TTdbClientStorage> NewClient(const std::string& name, bool encrypted) const;
  std::string IndexFileName(const std::u16string& indexName) const;
  void MarkKeyIndexes();
  void RequireRight(std::uint32_t right, std::int16_t code) const;
  void RaiseData(std::int32_t rc) const;
  void CheckRecord(const std::uint8_t* record, std::int32_t exceptRecNo);
  void CheckUnique(const std::uint8_t* record, std::int32_t exceptRecNo);
  void CheckForeignKeys(const std::uint8_t* record);
  // Computed columns and checks (base_table_constraints.cpp).
  TTdbRecordRules* RecordRules();
  // The facts of the definition that every record operation asks for, taken once when
  // the table is opened (the definition does not change while it is open).
  void CacheDefFacts();
  bool ComputeHasRecordRules() const;
  void ComputeColumns(std::uint8_t* record);
  void CheckConditions(const std::uint8_t* record);
  // Foreign keys of open tables that refer to this one, when the parent record `old`
  // is deleted (`now` null) or its key changes to `now`. RefuseRestricted fails with
  // engine error 180 when a child refers to the old key under a rule that keeps it;
  // ApplyParentRules runs the cascade, set-null and set-default actions.
  void RefuseRestricted(const std::uint8_t* old, const std::uint8_t* now);
  void ApplyParentRules(const std::uint8_t* old, const std::uint8_t* now);
  // Visits every foreign key of an open table that refers to this one and whose key
  // in `old` is set and, for a change (`now` not null), differs; with its rule.
  using TTdbAffectedKeyVisitor =
      std::function<void(TTdbBaseTable& child, const TTdbForeignKeyDef& fk,
                         TTdbReferentialAction action, const TTdbForeignKeyColumns& columns)>;
  void ForEachAffectedKey(const std::uint8_t* old, const std::uint8_t* now,
                          const TTdbAffectedKeyVisitor& visit);
  // Takes the record's items out of every index, moves the last record into its slot
  // and lowers the count; any failure puts every index and the data file back.
  std::int32_t RemoveRecordAndMove(std::int32_t recNo);
  void CatchUp();
  void Notify(std::int32_t deleted, std::int32_t moved);
  std::vector<const TTdbColumnDef*> Columns() const;
  void AfterWrite();
  // The memo or blob file, opened (or made when `create`) on first need; null when it
  // does not exist and is not to be made.
  TTdbBlockedBinaryFile* ValueFile(bool memo, bool create);
  // A value written as a new chain, and the chain it replaces (0: none).
  struct ValueChange {
    bool Memo;
    std::int32_t Old;
    std::int32_t New;
  };
  // Writes the blob list's values as new chains and their first blocks into the
  // record; `previous` (or null) holds the blocks the values replace. The old chains
  // stay until the write succeeded (DropChains keeping the new ones), so a failed
  // write can go back to them (DropChains dropping the new ones).
  std::vector<ValueChange> WriteValues(std::uint8_t* record, const std::uint8_t* previous,
                                       const TTdbBlobDataList& blobs);
  void DropChains(const std::vector<ValueChange>& changes, bool keepNew);
  void FreeValues(const std::uint8_t* record);
  std::vector<std::uint8_t> ReadBlobBytes(const TTdbColumnDef& column, const std::uint8_t* record);
  const TTdbColumnDef& ValueColumn(int columnNo, bool memo) const;

  TTdbTableEnvironment FEnv;
  std::u16string FName;
  std::string FFileName;
  std::u16string FKey;
  int FLevel = 6;
  std::uint32_t FRights = 0;
  bool FReadOnly = false;
  bool FExclusive = false;
  bool FUseEditLocks = true;
  TdwCryptor FCryptor;
  TTdbTableDefs FDefs;
  std::unique_ptr<TTdbDataFile> FData;
  std::unique_ptr<TTdbBlockedBinaryFile> FMemo, FBlob;
  std::vector<std::unique_ptr<TTdbTableIndex>> FIndexes;
  std::vector<bool> FTemporary;
  int FPrimaryIndexNo = -1;
  std::unique_ptr<TTdbTableLocks> FLocks;
  std::vector<TTdbRelationListener*> FListeners;
  TTdbRecordRulesFactory FRulesFactory;
  std::unique_ptr<TTdbRecordRules> FRules;
  TTdbParentLookup FParentLookup;
  TTdbChildLookup FChildLookup;
  std::vector<std::uint8_t> FOld, FWork;
  bool FCaughtUp = false;  // caught up with another session since the last CheckUpdate
  const TTdbRecordIdColumnDef* FRecordIdColumn = nullptr;  // CacheDefFacts
  bool FHasRecordRules = false;                            // CacheDefFacts
  std::vector<std::uint8_t> FClearedRecord;  // CacheDefFacts: zero bytes, every column cleared
};

// Scoped table locks of a relation.
class TTdbRelationLock {
 public:
  enum Kind { Read, Upgrade, Write };
  TTdbRelationLock(TTdbRelation& relation, Kind kind, bool wait = true);
  ~TTdbRelationLock();
  TTdbRelationLock(const TTdbRelationLock&) = delete;
  TTdbRelationLock& operator=(const TTdbRelationLock&) = delete;

 private:
  TTdbRelation& FRelation;
  Kind FKind;
};

}  // namespace tdb
