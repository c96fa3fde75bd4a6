/*
 * Keeps data sources, datasets and data links registered with each other. SetDataSet and
 * SetDataSource update both sides' lists (FDataSources, FLinks), and the destructors unregister,
 * so either side may be destroyed first. A dataset event goes to each data source, which passes it
 * to its active links and then to its handlers. TMasterDataLink turns master events into
 * MasterChanged, MasterDisabled and CheckBrowseMode calls on its detail. LinkChainReaches is the
 * circular-link check run before a dataset or master source is set.
 */
#include "engine/access/dataset/data_source.h"

#include <algorithm>

#include "engine/access/dataset/framework_messages.h"
#include "engine/access/dataset/name_list.h"
#include "engine/access/errors/access_exceptions.h"

namespace tdb {

// Erase-remove: every entry equal to value is removed, duplicates included.
template <class T>
static void EraseValue(std::vector<T*>& list, T* value) {
  list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

// Walks from a data source to its dataset, to that dataset's own data source (master or
// parameter source), and so on; true when the walk meets `source` or `dataSet`. A chain
// that turns back on itself ends the walk.
bool LinkChainReaches(const TDataSource* start, const TDataSource* source, const TDataSet* dataSet) {
  // Datasets already passed; when one comes round again the chain is a cycle and the walk returns
  // false instead of looping.
  std::vector<const TDataSet*> seen;
  for (const TDataSource* s = start; s; s = s->DataSet() ? s->DataSet()->GetDataSource() : nullptr) {
    if (s == source) return true;
    const TDataSet* ds = s->DataSet();
    if (!ds) return false;
    if (ds == dataSet) return true;
    if (std::find(seen.begin(), seen.end(), ds) != seen.end()) return false;
    seen.push_back(ds);
  }
  return false;
}

// TDataSource.

TDataSource::~TDataSource() {
  if (FDataSet) EraseValue(FDataSet->FDataSources, this);
  FDataSet = nullptr;
  // Iterates a copy because a link's ActiveChanged may change FLinks. With FDataSource null,
  // DataSet() is null, so each link turns inactive.
  for (TDataLink* link : std::vector<TDataLink*>(FLinks)) {
    link->FDataSource = nullptr;
    link->UpdateActive();
  }
}

bool TDataSource::IsLinkedTo(const TDataSet* dataSet) const {
  // Example: D's master source is M; M.SetDataSet(D) fails, because D's GetDataSource() is M
  // itself.
  return dataSet && LinkChainReaches(dataSet->GetDataSource(), this, nullptr);
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
  if (dataSet == FDataSet) return;
  // The check comes before any change, so a rejected dataset leaves the old one attached.
  if (IsLinkedTo(dataSet)) throw EDatabaseError(framework_message::kCircularDataLink);
  if (FDataSet) EraseValue(FDataSet->FDataSources, this);
  FDataSet = dataSet;
  if (FDataSet) FDataSet->FDataSources.push_back(this);
  NotifyActiveChange();
}

void TDataSource::NotifyActiveChange() {
  for (TDataLink* link : std::vector<TDataLink*>(FLinks))
    if (std::find(FLinks.begin(), FLinks.end(), link) != FLinks.end()) link->UpdateActive();
  // OnStateChange fires only when the state differs from the last one reported, so a repeated
  // deUpdateState with the same state is silent.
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
  // State changes reach links only through UpdateActive, never through their DataEvent.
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
  if (FDataSource) EraseValue(FDataSource->FLinks, this);
}

void TDataLink::SetDataSource(TDataSource* source) {
  if (source == FDataSource) return;
  if (FDataSource) EraseValue(FDataSource->FLinks, this);
  FDataSource = source;
  if (FDataSource) FDataSource->FLinks.push_back(this);
  // When the new source's dataset is open and the link was already active, EditingChanged runs
  // instead of ActiveChanged.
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
  // An inactive link ignores every event, including deCheckBrowseMode.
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
  // FieldByName raises on an unknown name, so a wrong name in FieldNames fails here.
  for (const std::string& name : SplitNames(FieldNames)) out.push_back(DataSet()->FieldByName(name));
  return out;
}

void TMasterDataLink::SetMasterSource(TDataSource* source) {
  // Rejects a source that shows the detail or a dataset linked to the detail through masters;
  // nullptr only detaches.
  if (source && FDetail.IsLinkedTo(source)) throw EDatabaseError(framework_message::kCircularDataLink);
  SetDataSource(source);
}

void TMasterDataLink::ActiveChanged() {
  if (Active()) FDetail.MasterChanged();
  else FDetail.MasterDisabled();
}

void TMasterDataLink::RecordChanged(TField* field) {
  // A null field (record moved or re-read) always refreshes the detail. A changed field does so
  // only when it is a link field: with FieldNames "A;B", a change to C is ignored.
  if (field) {
    bool isLinkField = false;
    for (const std::string& name : SplitNames(FieldNames))
      if (SameFieldName(name, field->FieldName())) isLinkField = true;
    if (!isLinkField) return;
  }
  FDetail.MasterChanged();
}

void TMasterDataLink::CheckBrowseMode() {
  if (FDetail.Active()) FDetail.CheckBrowseMode();
}

}  // namespace tdb
