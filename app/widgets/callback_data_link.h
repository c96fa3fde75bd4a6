/*
 * Adapts the data source's link to plain functions. Each overridden reaction calls its function
 * when one is set. For an empty function, the data-set change falls back to the record change and
 * the scroll falls back to the data-set change.
 */
#pragma once
// A data link whose reactions are functions, for controls that follow a data source.
#include <functional>

#include "engine/access/dataset/data_source.h"

namespace toto::widgets {

class TCallbackDataLink : public tdb::TDataLink {
 public:
  std::function<void()> OnActiveChanged, OnEditingChanged, OnDataSetChanged, OnScrolled,
      OnUpdateData;
  std::function<void(tdb::TField*)> OnRecordChanged;

 protected:
  void ActiveChanged() override { Call(OnActiveChanged); }
  void EditingChanged() override { Call(OnEditingChanged); }
  void RecordChanged(tdb::TField* field) override {
    if (OnRecordChanged) OnRecordChanged(field);
  }
  void DataSetChanged() override {
    if (OnDataSetChanged) OnDataSetChanged();
    else RecordChanged(nullptr);
  }
  void DataSetScrolled() override {
    // With neither OnScrolled nor OnDataSetChanged set, a scroll ends up as
    // OnRecordChanged(nullptr), so one record handler can follow every move.
    if (OnScrolled) OnScrolled();
    else DataSetChanged();
  }
  void UpdateData() override { Call(OnUpdateData); }

 private:
  static void Call(const std::function<void()>& f) {
    if (f) f();
  }
};

}  // namespace toto::widgets
