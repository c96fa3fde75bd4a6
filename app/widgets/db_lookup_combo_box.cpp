/*
 * Fills the combo box from the list dataset and selects the item matching the data field: ReadList
 * reads every visible list record, storing each key in FKeys at its item's index, then ShowField
 * searches FKeys for the field's value. Choosing an item writes its key through the field link.
 * FShowing is set while the code, not the user, changes the items or the index.
 */
#include "app/widgets/db_lookup_combo_box.h"

#include <QKeyEvent>

#include "app/widgets/data_error.h"
#include "app/widgets/text_codec.h"

namespace toto::widgets {

using namespace tdb;

TDBLookupComboBox::TDBLookupComboBox(QWidget* parent) : QComboBox(parent) {
  setEditable(false);
  FListLink.OnActiveChanged = [this] { ReadList(); };
  FListLink.OnDataSetChanged = [this] { ReadList(); };
  FListLink.OnScrolled = [] {};  // moving in the list dataset changes no item
  // Changes inside a list record leave the items as they are; only activation or a changed set
  // re-reads them.
  FListLink.OnRecordChanged = [](TField*) {};
  connect(this, &QComboBox::activated, this, &TDBLookupComboBox::Choose);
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

void TDBLookupComboBox::ReadList() {
  FShowing = true;
  clear();
  FKeys.clear();
  TDataSet* list = FListLink.DataSet();
  if (FListLink.Active() && !FKeyField.empty() && !FListField.empty()) {
    // A failure is reported against this control, and the items added before it stay.
    GuardDataOperation(this, [&] {
      TField* key = list->FieldByName(FKeyField);
      TField* shown = list->FieldByName(FListField);
      std::vector<TRecordBuffer> rows;
      list->ReadVisibleRecords(rows);
      for (const TRecordBuffer& row : rows) {
        const TCellValue& k = key->CellOf(row);
        // Keys that are not whole numbers, doubles or strings, null among them, are stored as
        // Null.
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
  // The field is matched again against the new items.
  ShowField();
}

void TDBLookupComboBox::ShowField() {
  FShowing = true;
  TField* field = Field();
  setEnabled(FLink.CanModify());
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
  // An index of -1 shows no item: no field, a null field, or a value that no key matches.
  setCurrentIndex(item);
  FShowing = false;
}

void TDBLookupComboBox::Choose(int item) {
  // A choice made while the code fills the list, or one without a key, writes nothing.
  if (FShowing || item < 0 || item >= static_cast<int>(FKeys.size())) return;
  FLink.EditAndWrite(this, [&](TField& f) { f.SetAsVariant(FKeys[item]); });
}

void TDBLookupComboBox::showPopup() {
  FPopupOpen = true;
  QComboBox::showPopup();
}

// Qt also calls hidePopup when the control is disabled, hidden or torn down; only the
// close of a list that was open is the user's close-up.
void TDBLookupComboBox::hidePopup() {
  QComboBox::hidePopup();
  if (!FPopupOpen) return;
  FPopupOpen = false;
  emit CloseUp();
}

void TDBLookupComboBox::keyReleaseEvent(QKeyEvent* event) {
  QComboBox::keyReleaseEvent(event);
  emit KeyReleased();
}

}  // namespace toto::widgets
