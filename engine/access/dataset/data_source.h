#pragma once
// TDataSource connects a dataset to the things that show or follow it: data links
// (grids, edits, detail datasets) and the application's OnDataChange/OnStateChange
// handlers. A data source may have no dataset; then it shows nothing.
//
// Lifetimes: a data source and a dataset may be destroyed in any order; each detaches
// the other. Links detach from their data source when destroyed, and a destroyed data
// source clears the data source of its links.
#include <functional>
#include <string>
#include <vector>

#include "engine/access/dataset/dataset.h"

namespace tdb {

class TDataLink;

// Whether the chain source -> its dataset -> that dataset's data source -> … starting at
// `start` meets `source` or `dataSet`.
bool LinkChainReaches(const TDataSource* start, const TDataSource* source, const TDataSet* dataSet);

class TDataSource {
 public:
  TDataSource() = default;
  explicit TDataSource(TDataSet* dataSet) { SetDataSet(dataSet); }
  ~TDataSource();
  TDataSource(const TDataSource&) = delete;
  TDataSource& operator=(const TDataSource&) = delete;

  std::string Name;
  // field is nullptr when the active record changed or was re-read, else the field
  // that was changed while editing.
  std::function<void(TDataSource&, TField*)> OnDataChange;
  std::function<void(TDataSource&)> OnStateChange;
  std::function<void(TDataSource&)> OnUpdateData;  // before the dataset posts

  TDataSet* DataSet() const { return FDataSet; }
  // Fails with "Zirkuläre Datenverbindungen sind nicht erlaubt" when the dataset is
  // linked back to this data source.
  void SetDataSet(TDataSet* dataSet);
  TDataSetState State() const { return FDataSet ? FDataSet->State() : dsInactive; }
  // Starts editing the dataset when it is browsing.
  void Edit();
  bool IsLinkedTo(const TDataSet* dataSet) const;

 private:
  friend class TDataSet;
  friend class TDataLink;
  void DataEvent(TDataEvent event, TField* field);
  void NotifyActiveChange();

  TDataSet* FDataSet = nullptr;
  std::vector<TDataLink*> FLinks;
  TDataSetState FLastState = dsInactive;
};

// Something that follows a data source. Subclasses override the reactions they need.
class TDataLink {
 public:
  TDataLink() = default;
  virtual ~TDataLink();
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;

  TDataSource* DataSource() const { return FDataSource; }
  void SetDataSource(TDataSource* source);
  TDataSet* DataSet() const { return FDataSource ? FDataSource->DataSet() : nullptr; }
  // The data source has a dataset and it is open.
  bool Active() const { return FActive; }

 protected:
  virtual void ActiveChanged() {}
  virtual void EditingChanged() {}                   // state changed while active
  virtual void RecordChanged(TField* field) { (void)field; }  // field change or re-read
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  virtual void DataSetScrolled() { DataSetChanged(); }
  virtual void UpdateData() {}       // write pending control text into the field
  virtual void CheckBrowseMode() {}  // the dataset is about to post or move

 private:
  friend class TDataSource;
  void DataEvent(TDataEvent event, TField* field);
  void UpdateActive();

  TDataSource* FDataSource = nullptr;
  bool FActive = false;
};

// A detail dataset's link to its master data source. It tells the detail when the
// master's record changes (also when one of the named master fields is changed while
// the master is edited), when the master becomes inactive, and lets the detail post
// before the master moves or posts.
class TMasterDataLink : public TDataLink {
 public:
  explicit TMasterDataLink(TDataSet& detail) : FDetail(detail) {}
  // ";"-separated names of the master's link fields.
  std::string FieldNames;
  // The master's fields named in FieldNames (resolved when the master is active).
  std::vector<TField*> Fields() const;
  // Sets the master data source after the circular-link check.
  void SetMasterSource(TDataSource* source);

 protected:
  void ActiveChanged() override;
  void RecordChanged(TField* field) override;
  void CheckBrowseMode() override;

 private:
  TDataSet& FDetail;
};

}  // namespace tdb
