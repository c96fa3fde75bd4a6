#pragma once
// TTdbCatalog: the set of open tables of one session. It resolves table names to
// files of the database's file system, opens and closes tables in relation slots
// 1 … 254, makes, deletes, renames and restructures tables, finds an index for a
// wanted order (making a temporary one when allowed), lists the definitions of the
// open tables as system tables, and owns the link model.
//
// Threads: the relation slots change only under FRelationListSync, which the unlock
// thread also takes; every 5 ms the unlock thread lets each open table give back
// lock-file locks it has not needed for 10 ms. Everything else runs on the session's
// thread. Lock order: FRelationListSync, then a table's own lock mutex.
//
// Failures are raised as ETdbEngine; the session records them as its last error.
#include <array>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/access/catalog/adl_model.h"
#include "engine/access/catalog/column_defaults.h"
#include "engine/access/relation/base_table.h"
#include "engine/access/relation/virtual_relation.h"

namespace tdb {

enum TTdbManagementLevel { tmlUnmanaged, tmlManaged };

// Options of an index search.
enum TTdbIndexFindOption : unsigned {
  tifoExact = 0x01,
  tifoNoOpen = 0x02,
  tifoCreate = 0x04,
  tifoNoReverse = 0x08,
  tifoIncludeSpecial = 0x10,
};

struct TTdbIndexChoice {
  int IndexNo = -1;  // -1: none
  bool Reverse = false;
};

// How the database was opened, as the catalog's tables see it.
struct TTdbCatalogOptions {
  bool ReadOnly = false;
  bool Exclusive = false;
  bool SharedReadOnly = false;
  bool DeepFlush = false;
  bool AutoCreateIndexes = true;
  TdwEncryptionMethod Method = emNone;  // for new tables
  std::u16string Password;              // the database password
};

class TTdbCatalog {
 public:
  static constexpr int kMaxRelations = 254;
  static constexpr std::uint32_t kUnlockIntervalMs = 5;

  TTdbCatalog(const TTdbTableEnvironment& env, TTdbCatalogOptions options);
  ~TTdbCatalog();
  TTdbCatalog(const TTdbCatalog&) = delete;
  TTdbCatalog& operator=(const TTdbCatalog&) = delete;

  // Determines the management level (a managed database opens all its tables) and
  // starts the unlock thread.
  void Open();
  // Stops the unlock thread and closes every table.
  void Close();
  TTdbManagementLevel ManagementLevel() const { return FManagementLevel; }
  const TTdbCatalogOptions& Options() const { return FOptions; }
  const TTdbTableEnvironment& Environment() const { return FEnv; }

  // --- Open tables ----------------------------------------------------------------
  // Opens a table by name (or finds it open) and returns its relation index. The name
  // is checked (58); without extension ".dat" and then ".tdbt" are tried (37 when
  // neither exists). An empty key means the database password. Rights are adjusted
  // to the database's mode. 94 when no slot is free after closing unused tables.
  int OpenTable(const std::u16string& name, const std::u16string& key,
                std::uint32_t rights = kAllTableRights);
  // The relation index of an open table by standard name (case-insensitive), 0 when
  // none. A directory part or extension given must match the table's file.
  int FindRltnIdx(const std::u16string& name) const;
  TTdbBaseTable* GetRelation(int rltnIdx) const;
  // A relation of any kind in a slot (base table or virtual alias).
  TTdbRelation* GetAnyRelation(int rltnIdx) const;
  void CloseRelation(int rltnIdx);
  // Cursors, statements and links that use a relation keep it open.
  void AddUse(int rltnIdx);
  void ReleaseUse(int rltnIdx);
  int UseCount(int rltnIdx) const;
  // Closes tables that nothing uses, repeating until a pass closes nothing; returns
  // how many were closed.
  int CloseUnneededTables(bool temporaryOnly, bool includeSystemTables);
  // An alias of an open relation in a slot of its own, named after `baseName` made
  // unique (CalcTemporaryTableName). Closed like any relation.
  int OpenVirtualRelation(int baseRltnIdx, const std::u16string& baseName);
  // Takes a relation of another kind (a query's result) into a free slot of its own,
  // marked temporary; 94 when none is free. Closed like any relation.
  int AddRelation(std::unique_ptr<TTdbRelation> relation);

  // --- Definitions ----------------------------------------------------------------
  // 35 when a table of that name is open; 88 when a foreign key's parent is not; 64
  // when a link or relation column has no record-id column beside it; 117 for more
  // than 10 relation columns. Each relation column gets its relation table.
  void CreateTable(TTdbTableDefinition& def);
  // 175 while the table is open in this session. The relation tables of its relation
  // columns go with it.
  void DeleteTable(const std::u16string& name, const std::u16string& key = {});
  void RenameTable(const std::u16string& name, const std::u16string& newName,
                   const std::u16string& key = {});
  // A column of a restructured table that takes the values of an old column of
  // another name.
  struct TTdbRenamedColumn {
    std::u16string NewName, OldName;
  };
  // Restructures a table: a new table of newDef (its name is ignored) receives every
  // record, column by column by name or as `renamed` says (columns that are new get
  // their default or stay empty, dropped ones are lost), record ids and their counter
  // kept; then it replaces the old files. Relation tables follow their columns.
  void AlterTable(const std::u16string& name, TTdbTableDefinition& newDef,
                  const std::u16string& key = {}, const std::vector<TTdbRenamedColumn>& renamed = {});
  // The base itself when no table or file of that name exists, else the base followed
  // by a random number.
  std::u16string CalcTemporaryTableName(const std::u16string& base) const;
  // The names of the database's tables, ";"-separated, in directory order.
  std::u16string GetTableNames();

  // --- Indexes --------------------------------------------------------------------
  // Finds an index of an open table for a wanted order (TTdbIndexFindOption bits):
  // one equal to it (tifoExact) or covering it, read backwards when every direction
  // is the opposite (unless tifoNoReverse); with tifoCreate a temporary index tmp001 …
  // tmp099 is made when none qualifies and the table is not read-only (its failure is
  // raised with its own engine error).
  TTdbIndexChoice FindIndex(int rltnIdx, const TTdbIndexSpec& wanted, unsigned options);
  TTdbIndexChoice FindIndex(int rltnIdx, const std::u16string& specText, unsigned options);
  // The index of an index name ("sys_primary" selects the primary key's index);
  // engine error 36 when there is none.
  int ResolveIndexName(int rltnIdx, const std::u16string& indexName) const;

  // --- System tables and links ----------------------------------------------------
  // The rows of a system table ("sys_UserTables", …) over the tables open now; each
  // row the column texts in order. Engine error 88 for an unknown name.
  std::vector<std::vector<std::u16string>> SystemTableRows(const std::u16string& name) const;
  static bool IsSystemTableName(const std::u16string& name);
  TTdbAdlModel& AdlModel() { return FAdlModel; }

  // Computed columns, defaults and checks of the tables opened from now on are kept through
  // rules this factory compiles (set by the session, which sits above the evaluator).
  void SetRecordRulesFactory(TTdbRecordRulesFactory factory) {
    FRulesFactory = WithColumnDefaults(std::move(factory));
  }

  // One pass of the unlock thread (public for tests).
  void ReleaseIdleLocks();

 private:
  struct Slot {
    std::unique_ptr<TTdbBaseTable> Table;
    std::unique_ptr<TTdbVirtualRelation> Alias;
    std::unique_ptr<TTdbRelation> Other;  // a relation the catalog only hosts
    int Uses = 0;
    bool Temporary = false;
    TTdbRelation* Relation() const {
      if (Table) return Table.get();
      if (Alias) return Alias.get();
      return Other.get();
    }
  };
  // The data file of a table name, or empty when none exists.
  std::string ResolveFile(const std::u16string& name) const;
  int FreeSlot();
  std::uint32_t AdjustRights(std::uint32_t rights) const;
  std::u16string KeyOr(const std::u16string& key) const { return key.empty() ? FOptions.Password : key; }
  void CloseSlot(int rltnIdx);
  void UnlockLoop();
  void DetermineManagementLevel();
  // Hooks a table's constraint services to the session: parents and children of its
  // foreign keys among the open tables, and the record rules.
  void Equip(TTdbBaseTable& table);
  // Compiles the record rules of a table just made; on failure its files are removed.
  void CompileRulesOfNewTable(const TTdbTableDefinition& def);
  // The relation table of a relation column of `owner`; on failure none is left.
  void CreateRelationTable(const std::u16string& owner, const TTdbColumnDef& column);
  void DeleteTableFiles(const std::u16string& name, const std::u16string& key);
  // Closes the open relation tables of the columns (175 when one is in use).
  void CloseRelationTables(const std::u16string& owner, const std::vector<std::u16string>& columns);

  TTdbTableEnvironment FEnv;
  TTdbCatalogOptions FOptions;
  TTdbManagementLevel FManagementLevel = tmlUnmanaged;
  mutable std::recursive_mutex FRelationListSync;
  std::array<Slot, kMaxRelations + 1> FSlots;  // index 0 unused
  TTdbAdlModel FAdlModel;
  std::thread FUnlockThread;
  // FStop is set under FStopMutex and FStopWake notified, so that Close need not wait
  // out the thread's pause between two rounds.
  std::mutex FStopMutex;
  std::condition_variable FStopWake;
  bool FStop = false;
  bool FOpen = false;
  TTdbRecordRulesFactory FRulesFactory;
};

}  // namespace tdb
