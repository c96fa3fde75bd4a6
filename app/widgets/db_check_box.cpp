/*
 * Keeps the check state in step with the field: ShowField, the link's callback, sets FShowing, so
 * the toggled handler skips the state ShowField itself set.
 */
#include "app/widgets/db_check_box.h"

namespace toto::widgets {

TDBCheckBox::TDBCheckBox(QWidget* parent) : QCheckBox(parent) {
  connect(this, &QCheckBox::toggled, this, [this](bool checked) {
    if (!FShowing)
      FLink.EditAndWrite(this, [&](tdb::TField& f) { f.SetAsString(checked ? ValueChecked : ValueUnchecked); });
  });
  ShowField();
}

void TDBCheckBox::ShowField() {
  FShowing = true;
  tdb::TField* field = Field();
  setEnabled(FLink.CanModify());
  setChecked(field && field->AsString() == ValueChecked);
  FShowing = false;
}

}  // namespace toto::widgets
