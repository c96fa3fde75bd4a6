#include "app/widgets/db_check_box.h"

#include "app/widgets/data_error.h"

namespace toto::widgets {

using namespace tdb;

TDBCheckBox::TDBCheckBox(QWidget* parent) : QCheckBox(parent) {
  FLink.OnActiveChanged = [this] { ShowField(); };
  FLink.OnEditingChanged = [this] { ShowField(); };
  FLink.OnRecordChanged = [this](TField* field) {
    if (!field || field == Field()) ShowField();
  };
  connect(this, &QCheckBox::toggled, this, [this](bool checked) {
    if (!FShowing) Write(checked);
  });
  setEnabled(false);
}

void TDBCheckBox::SetDataSource(TDataSource* source) {
  FLink.SetDataSource(source);
  ShowField();
}

void TDBCheckBox::SetDataField(const std::string& name) {
  FFieldName = name;
  ShowField();
}

TField* TDBCheckBox::Field() const {
  if (!FLink.Active() || FFieldName.empty()) return nullptr;
  return FLink.DataSet()->FindField(FFieldName);
}

void TDBCheckBox::Write(bool checked) {
  TField* field = Field();
  TDataSet* ds = FLink.DataSet();
  if (!field) return;
  bool ok = GuardDataOperation(this, [&] {
    if (ds->State() == dsBrowse) ds->Edit();
    field->SetAsString(checked ? ValueChecked : ValueUnchecked);
  });
  if (!ok) ShowField();
}

void TDBCheckBox::ShowField() {
  FShowing = true;
  TField* field = Field();
  setEnabled(field != nullptr && !field->ReadOnly && FLink.DataSet()->CanModify());
  setChecked(field && field->AsString() == ValueChecked);
  FShowing = false;
}

}  // namespace toto::widgets
