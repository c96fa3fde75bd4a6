#pragma once
// TMemDataSet: a dataset over records kept in memory, for small lists that need no
// table and for exercising the framework. Columns are declared while closed; the
// records survive Close and Open. Record identities (bookmarks) are 1, 2, 3, … in order
// of appending and never reused; the visible order is the order of appending. An
// AutoInc column gets the next counter value when a new record leaves it null.
//
// Master/detail: with MasterSource set, only records whose DetailFields (empty: the
// MasterFields names) equal the master's MasterFields are visible; a new record takes
// those values from the master. The link is evaluated by the framework's master hooks
// (master scroll, post, link-field change, master closing).
//
//   TMemDataSet list;
//   list.AddColumn("ID", ftAutoInc);
//   list.AddColumn("Name", ftString, 30);
//   list.Open();
//   list.AppendRecord({Unassigned, "Nord"});
#include <memory>
#include <string>
#include <vector>

#include "engine/access/dataset/data_source.h"
#include "engine/access/dataset/dataset.h"

namespace tdb {

class TMemDataSet : public TDataSet {
 public:
  TMemDataSet();
  ~TMemDataSet() override;

  void AddColumn(const std::string& name, TFieldType type, int size = 0, bool required = false);
  bool ReadOnly = false;

  TDataSource* MasterSource() const { return FMasterLink.DataSource(); }
  void SetMasterSource(TDataSource* source);
  const std::string& MasterFields() const { return FMasterLink.FieldNames; }
  void SetMasterFields(const std::string& names);
  std::string DetailFields;
  TDataSource* GetDataSource() const override { return MasterSource(); }

  // Number of stored records, visible or not.
  std::size_t StoredCount() const { return FRows.size(); }
  void EmptyTable();

 protected:
  void InternalOpen() override;
  void InternalClose() override {}
  void InternalFirst() override { FPos = -1; }
  void InternalLast() override { FPos = static_cast<int>(FVisible.size()); }
  TGetResult GetRecord(TRecordBuffer& buffer, TGetMode mode) override;
  void InternalGotoBookmark(TBookmark bookmark) override;
  bool BookmarkValid(TBookmark bookmark) override;
  void InternalInitRecord(TRecordBuffer& buffer) override;
  void InternalEdit() override;
  void InternalPost(TRecordBuffer& buffer, bool inserting) override;
  void InternalDelete() override;
  void InternalRefresh() override { ApplyMasterLink(); }
  int GetRecordCount() override { return static_cast<int>(FVisible.size()); }
  bool GetCanModify() const override { return !ReadOnly; }
  void ApplyMasterLink() override;
  void RemoveMasterLink() override;

 private:
  struct TRow {
    TBookmark Id;
    std::vector<TCellValue> Values;
  };
  TRow* FindRow(TBookmark id);
  int VisibleIndex(TBookmark id) const;
  bool MatchesMaster(const TRow& row, const std::vector<TField*>& masterFields,
                     const std::vector<int>& detailColumns) const;
  std::vector<int> DetailColumns() const;

  TFieldDefs FColumns;
  std::vector<TRow> FRows;
  std::vector<TBookmark> FVisible;  // ids in visible order
  int FPos = -1;                    // -1: before the first; FVisible.size(): after the last
  TBookmark FNextId = 1;
  std::int64_t FNextAutoInc = 1;
  TMasterDataLink FMasterLink;
};

}  // namespace tdb
