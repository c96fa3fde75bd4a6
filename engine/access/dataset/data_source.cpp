#include "engine/access/dataset/data_source.h"

#include <algorithm>

#include "engine/access/dataset/framework_messages.h"
#include "engine/access/dataset/name_list.h"
#include "engine/access/errors/access_exceptions.h"

namespace tdb {

// TDataSource.

TDataSource::~TDataSource() {
  if (FDataSet) {
    auto& list = FDataSet->FDataSources;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    FDataSet = nullptr;
  }
  for (TDataLink* link : std::vector<TDataLink*>(FLinks)) {
    link->FDataSource = nullptr;
    link->UpdateActive();
  }
}

// dataSet reads from this source, directly or through its masters' sources.
bool TDataSource::IsLinkedTo(const TDataSet* dataSet) const {
  std::vector<const TDataSet*> seen;
  while (dataSet) {
    const TDataSource* source = dataSet->GetDataSource();
    if (!source) return false;
    if (source == this) return true;
    if (std::find(seen.begin(), seen.end(), dataSet) != seen.end()) return false;
    seen.push_back(dataSet);
    dataSet = source->DataSet();
  }
  return false;
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
  if (dataSet == FDataSet) return;
  if (IsLinkedTo(dataSet)) throw EDatabaseError(framework_message::kCircularDataLink);
  if (FDataSet) {
    auto& list = FDataSet->FDataSources;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  FDataSet = dataSet;
  if (FDataSet) FDataSet->FDataSources.push_back(this);
  NotifyActiveChange();
}

void TDataSource::NotifyActiveChange() {
  for (TDataLink* link : std::vector<TDataLink*>(FLinks))
    if (std::find(FLinks.begin(), FLinks.end(), link) != FLinks.end()) link->UpdateActive();
  if (State() != FLastState) {
    FLastState = State();
    if (OnStateChange) OnStateChange(*this);
  }
}

void TDataSource::Edit() {
  if (FDataSet && FDataSet->State() == dsBrowse) FDataSet->Edit();
}

// Links first, then the application's handlers.
void TDataSource::DataEvent(TDataEvent event, TField* field) {
  if (event == deUpdateState) return NotifyActiveChange();
  for (TDataLink* link : std::vector<TDataLink*>(FLinks))
    if (std::find(FLinks.begin(), FLinks.end(), link) != FLinks.end())
      link->DataEvent(event, field);
  switch (event) {
    case deFieldChange:
      if (OnDataChange) OnDataChange(*this, field);
      break;
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
      if (OnDataChange) OnDataChange(*this, nullptr);
      break;
    case deUpdateRecord:
      if (OnUpdateData) OnUpdateData(*this);
      break;
    default:
      break;
  }
}

// TDataLink.

TDataLink::~TDataLink() {
  if (FDataSource) {
    auto& links = FDataSource->FLinks;
    links.erase(std::remove(links.begin(), links.end(), this), links.end());
  }
}

void TDataLink::SetDataSource(TDataSource* source) {
  if (source == FDataSource) return;
  if (FDataSource) {
    auto& links = FDataSource->FLinks;
    links.erase(std::remove(links.begin(), links.end(), this), links.end());
  }
  FDataSource = source;
  if (FDataSource) FDataSource->FLinks.push_back(this);
  UpdateActive();
}

void TDataLink::UpdateActive() {
  bool active = DataSet() && DataSet()->Active();
  if (active != FActive) {
    FActive = active;
    ActiveChanged();
  } else if (active) {
    EditingChanged();
  }
}

void TDataLink::DataEvent(TDataEvent event, TField* field) {
  if (!FActive) return;
  switch (event) {
    case deFieldChange:
    case deRecordChange:
      RecordChanged(field);
      break;
    case deDataSetChange:
      DataSetChanged();
      break;
    case deDataSetScroll:
      DataSetScrolled();
      break;
    case deUpdateRecord:
      UpdateData();
      break;
    case deCheckBrowseMode:
      CheckBrowseMode();
      break;
    case deUpdateState:
      break;
  }
}

// TMasterDataLink.

std::vector<TField*> TMasterDataLink::Fields() const {
  std::vector<TField*> out;
  if (!DataSet() || !DataSet()->Active()) return out;
  for (const std::string& name : SplitNames(FieldNames)) out.push_back(DataSet()->FieldByName(name));
  return out;
}

void TMasterDataLink::SetMasterSource(TDataSource* source) {
  if (source && FDetail.IsLinkedTo(source)) throw EDatabaseError(framework_message::kCircularDataLink);
  SetDataSource(source);
}

void TMasterDataLink::ActiveChanged() {
  if (Active()) FDetail.MasterChanged();
  else FDetail.MasterDisabled();
}

void TMasterDataLink::RecordChanged(TField* field) {
  if (field) {
    bool isLinkField = false;
    for (const std::string& name : SplitNames(FieldNames))
      if (SameName(name, field->FieldName())) isLinkField = true;
    if (!isLinkField) return;
  }
  FDetail.MasterChanged();
}

void TMasterDataLink::CheckBrowseMode() {
  if (FDetail.Active()) FDetail.CheckBrowseMode();
}

}  // namespace tdb
