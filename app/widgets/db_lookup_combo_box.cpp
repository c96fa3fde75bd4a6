#include "app/widgets/db_lookup_combo_box.h"

#include <QKeyEvent>

#include "app/widgets/data_error.h"
#include "app/widgets/text_codec.h"

namespace toto::widgets {

using namespace tdb;

TDBLookupComboBox::TDBLookupComboBox(QWidget* parent) : QComboBox(parent) {
  setEditable(false);
  FLink.OnActiveChanged = [this] { ShowField(); };
  FLink.OnEditingChanged = [this] { ShowField(); };
  FLink.OnRecordChanged = [this](TField* field) {
    if (!field || field == Field()) ShowField();
  };
  FListLink.OnActiveChanged = [this] { ReadList(); };
  FListLink.OnDataSetChanged = [this] { ReadList(); };
  FListLink.OnScrolled = [] {};  // moving in the list dataset changes no item
  FListLink.OnRecordChanged = [](TField*) {};
  connect(this, &QComboBox::activated, this, &TDBLookupComboBox::Choose);
  setEnabled(false);
}

void TDBLookupComboBox::SetDataSource(TDataSource* source) {
  FLink.SetDataSource(source);
  ShowField();
}
void TDBLookupComboBox::SetDataField(const std::string& name) {
  FDataField = name;
  ShowField();
}
void TDBLookupComboBox::SetListSource(TDataSource* source) {
  FListLink.SetDataSource(source);
  ReadList();
}
void TDBLookupComboBox::SetKeyField(const std::string& name) {
  FKeyField = name;
  ReadList();
}
void TDBLookupComboBox::SetListField(const std::string& name) {
  FListField = name;
  ReadList();
}

TField* TDBLookupComboBox::Field() const {
  if (!FLink.Active() || FDataField.empty()) return nullptr;
  return FLink.DataSet()->FindField(FDataField);
}

void TDBLookupComboBox::ReadList() {
  FShowing = true;
  clear();
  FKeys.clear();
  TDataSet* list = FListLink.DataSet();
  if (FListLink.Active() && !FKeyField.empty() && !FListField.empty()) {
    GuardDataOperation(this, [&] {
      TField* key = list->FieldByName(FKeyField);
      TField* shown = list->FieldByName(FListField);
      std::vector<TRecordBuffer> rows;
      list->ReadVisibleRecords(rows);
      for (const TRecordBuffer& row : rows) {
        const TCellValue& k = key->CellOf(row);
        TFieldValue v = Null;
        if (auto* i = std::get_if<std::int64_t>(&k)) v = *i;
        else if (auto* d = std::get_if<double>(&k)) v = *d;
        else if (auto* s = std::get_if<std::string>(&k)) v = *s;
        FKeys.push_back(v);
        addItem(ToQString(shown->DisplayTextOf(shown->CellOf(row))));
      }
    });
  }
  FShowing = false;
  ShowField();
}

void TDBLookupComboBox::ShowField() {
  FShowing = true;
  TField* field = Field();
  setEnabled(field != nullptr && !field->ReadOnly && FLink.DataSet()->CanModify());
  int item = -1;
  if (field && !field->IsNull()) {
    TFieldValue value = field->AsVariant();
    for (std::size_t i = 0; i < FKeys.size() && item < 0; ++i) {
      const TFieldValue& k = FKeys[i];
      bool same = k == value;
      if (!same && std::holds_alternative<std::int64_t>(k) && std::holds_alternative<double>(value))
        same = static_cast<double>(std::get<std::int64_t>(k)) == std::get<double>(value);
      if (same) item = static_cast<int>(i);
    }
  }
  setCurrentIndex(item);
  FShowing = false;
}

void TDBLookupComboBox::Choose(int item) {
  if (FShowing || item < 0 || item >= static_cast<int>(FKeys.size())) return;
  TField* field = Field();
  TDataSet* ds = FLink.DataSet();
  if (!field) return;
  bool ok = GuardDataOperation(this, [&] {
    if (ds->State() == dsBrowse) ds->Edit();
    field->SetAsVariant(FKeys[item]);
  });
  if (!ok) ShowField();
}

void TDBLookupComboBox::hidePopup() {
  QComboBox::hidePopup();
  emit CloseUp();
}

void TDBLookupComboBox::keyReleaseEvent(QKeyEvent* event) {
  QComboBox::keyReleaseEvent(event);
  emit KeyReleased();
}

}  // namespace toto::widgets
