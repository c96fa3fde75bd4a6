#pragma once
// TTdbTable: one table of a database as a dataset. Opening finds the table by
// TableName (asking for a new password while the table refuses the one given), orders
// it by IndexFieldNames or IndexName, restricts it to the records of a master
// (MasterSource, MasterFields, DetailFields) and applies the engine filter.
//
// Master/detail: a master that is a TTdbTable is followed by the engine through the link
// "$Detail[$d1,$d2]=$Master[$m1,$m2]"; any other master by an engine filter made of the
// master's values. A posted detail record stays visible, even when its link fields
// changed, until the link is executed again (master move, index change, reopening).
// Without MasterFields, a TTdbTable master is followed along the link that the two
// tables' link or relation columns define ("$Detail[]=$Master[]"); then every master
// field counts as a link field. Tables whose columns define no link are not linked:
// the detail shows all its records.
//
//   TTdbTable spiele;
//   spiele.SetDatabaseName("Toto");
//   spiele.SetTableName("Spiele");
//   spiele.SetMasterSource(&dataSourceWahl);
//   spiele.SetMasterFields("ID_Verband;Jahr_aktuell;Woche_aktuell;ID_Ziehung");
//   spiele.SetDetailFields("ID_Verband;Jahr;Woche;ID_Ziehung");
//   spiele.Open();
#include <cstdint>
#include <string>

#include "engine/access/dataset/data_source.h"
#include "engine/access/dataset/tdb_database.h"
#include "engine/access/dataset/tdb_dataset.h"

namespace tdb {

class TTdbTable : public TTdbDataSet {
 public:
  TTdbTable();
  ~TTdbTable() override;

  const std::string& TableName() const { return FTableName; }
  void SetTableName(const std::string& name);  // while closed

  // The index ordering the records ("sys_primary": the primary index); setting one on
  // an open table keeps the active record. Setting IndexName clears IndexFieldNames and
  // the other way round.
  const std::string& IndexName() const { return FIndexName; }
  void SetIndexName(const std::string& name);
  const std::string& IndexFieldNames() const { return FIndexFieldNames; }
  void SetIndexFieldNames(const std::string& names);

  TDataSource* MasterSource() const { return FMasterLink.DataSource(); }
  // "Zirkuläre Datenverbindungen sind nicht erlaubt" for a source linked back to this
  // table. On an open table the link is re-established at once.
  void SetMasterSource(TDataSource* source);
  const std::string& MasterFields() const { return FMasterLink.FieldNames; }
  void SetMasterFields(const std::string& names);
  const std::string& DetailFields() const { return FDetailFields; }
  void SetDetailFields(const std::string& names);
  TDataSource* GetDataSource() const override { return MasterSource(); }

  bool Exclusive = false;
  bool ReadOnly = false;
  TTdbFlushMode FlushMode = tfmDefault;
  int TableLevel = 6;
  std::int64_t Capacity = 10000000;
  std::string Password;  // table password (Windows-1252), set before Open

  // Deletes every record; the auto-increment counter starts again at 1. Opens the table
  // for the call when it is closed.
  void EmptyTable();

  // The relation handle of the opened table (0 when closed).
  int RelationHandle() const { return FRelation; }

 protected:
  int OpenCursor() override;
  void CloseCursor() override;
  bool CursorCanModify() const override { return !ReadOnly && !FOpenedReadOnly; }
  void PrepareCursor() override;
  std::string LinkCondition() const override;
  void InternalInsert(bool append) override;
  void InternalInitRecord(TRecordBuffer& buffer) override;
  void ApplyMasterLink() override;
  void RemoveMasterLink() override;

 private:
  class TTdbMasterDataLink : public TMasterDataLink {
   public:
    explicit TTdbMasterDataLink(TTdbTable& table) : TMasterDataLink(table), FTable(table) {}

   protected:
    void RecordChanged(TField* field) override;

   private:
    TTdbTable& FTable;
  };
  void OpenRelation();
  void ApplyIndex(bool opening);
  // A new order on an open table, keeping the active record.
  void ChangeOrder();
  void SetEngineLink();
  static void PutOnActiveRecord(TTdbTable& master);
  bool UseEngineLink() const;
  // No master fields and a TTdbTable master: the link columns decide.
  bool LinksByColumns() const;
  // The master when it is an open TTdbTable (the engine follows it).
  TTdbTable* EngineMaster() const;
  std::string DetailFieldNames() const;
  std::string LinkText() const;
  // Re-executes the link on an open table, keeping the active record when visible.
  void Relink();

  std::string FTableName;
  std::string FIndexName;
  std::string FIndexFieldNames;
  std::string FDetailFields;
  TTdbMasterDataLink FMasterLink;
  int FRelation = 0;
  bool FOpenedReadOnly = false;
  bool FEngineLinked = false;  // the cursor follows an engine master
  bool FLinkFiltered = false;  // the engine filter holds a link condition
};

}  // namespace tdb
