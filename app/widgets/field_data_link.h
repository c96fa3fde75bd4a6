#pragma once
// The link of a control that shows and edits one field of a data source: it calls the
// control's show function whenever the field's value or the dataset's state may have
// changed, and writes a value after putting the dataset into edit state.
#include <QWidget>
#include <functional>
#include <string>

#include "app/widgets/callback_data_link.h"
#include "app/widgets/data_error.h"

namespace toto::widgets {

class TFieldDataLink : public TCallbackDataLink {
 public:
  explicit TFieldDataLink(std::function<void()> show) {
    OnActiveChanged = show;
    OnEditingChanged = show;
    OnRecordChanged = [this, show](tdb::TField* field) {
      if (!field || field == Field()) show();
    };
    FShow = std::move(show);
  }

  void SetDataSource(tdb::TDataSource* source) {
    TCallbackDataLink::SetDataSource(source);
    FShow();
  }
  void SetDataField(const std::string& name) {
    FFieldName = name;
    FShow();
  }
  // The field, when the data source has an open dataset with a field of that name.
  tdb::TField* Field() const {
    if (!Active() || FFieldName.empty()) return nullptr;
    return DataSet()->FindField(FFieldName);
  }
  // The user may change the field.
  bool CanModify() const {
    tdb::TField* field = Field();
    return field && !field->ReadOnly && !field->Calculated() && DataSet()->CanModify();
  }
  // Puts the dataset into edit state and writes; a refusal is reported for the control
  // and the field shown again.
  template <class F>
  bool EditAndWrite(QWidget* control, F&& write) {
    tdb::TField* field = Field();
    if (!field) return false;
    bool ok = GuardDataOperation(control, [&] {
      if (DataSet()->State() == tdb::dsBrowse) DataSet()->Edit();
      write(*field);
    });
    if (!ok) FShow();
    return ok;
  }

 private:
  std::function<void()> FShow;
  std::string FFieldName;
};

}  // namespace toto::widgets
