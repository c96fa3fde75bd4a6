#include "app/widgets/db_edit.h"

#include "app/widgets/data_error.h"
#include "app/widgets/text_codec.h"

namespace toto::widgets {

using namespace tdb;

TDBEdit::TDBEdit(QWidget* parent) : QLineEdit(parent) {
  FLink.OnActiveChanged = [this] { ShowField(); };
  FLink.OnEditingChanged = [this] { ShowField(); };
  FLink.OnRecordChanged = [this](TField* field) {
    if (!field || field == Field()) ShowField();
  };
  FLink.OnUpdateData = [this] {
    if (FUserModified) UpdateRecord();
  };
  connect(this, &QLineEdit::textEdited, this, [this] {
    TDataSet* ds = FLink.DataSet();
    if (!ds || !Field()) return;
    if (ds->State() == dsBrowse) {
      // Entering the edit re-shows the field; the typed text stays.
      QString typed = text();
      int cursor = cursorPosition();
      if (!GuardDataOperation(this, [&] { ds->Edit(); })) return ShowField();
      setText(typed);
      setCursorPosition(cursor);
    }
    FUserModified = true;
    emit Changed();
  });
  connect(this, &QLineEdit::editingFinished, this, [this] {
    if (FUserModified) GuardDataOperation(this, [&] { UpdateRecord(); });
  });
  setEnabled(false);
}

void TDBEdit::SetDataSource(TDataSource* source) {
  FLink.SetDataSource(source);
  ShowField();
}

void TDBEdit::SetDataField(const std::string& name) {
  FFieldName = name;
  ShowField();
}

TField* TDBEdit::Field() const {
  TDataSet* ds = FLink.DataSet();
  if (!FLink.Active() || FFieldName.empty()) return nullptr;
  return ds->FindField(FFieldName);
}

void TDBEdit::UpdateRecord() {
  TField* field = Field();
  if (!field) return;
  field->SetText(FromQString(text()));  // may throw: the post that asked for it fails
  FUserModified = false;
}

void TDBEdit::ShowField() {
  TField* field = Field();
  FUserModified = false;
  setEnabled(field != nullptr);
  if (!field) return setText(QString());
  TDataSetState s = FLink.DataSet()->State();
  setReadOnly(field->ReadOnly || field->Calculated() || !FLink.DataSet()->CanModify());
  setText(ToQString(s == dsEdit || s == dsInsert ? field->Text() : field->DisplayText()));
}

}  // namespace toto::widgets
