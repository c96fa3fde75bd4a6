/*
 * Copies text both ways between the line edit and its field: ShowField puts the field into the
 * edit whenever it runs, and UpdateRecord writes the edit back on a post or when editing finishes.
 * FUserModified is set by typing, cleared by both, and decides whether a write is due.
 */
#include "app/widgets/db_edit.h"

#include <stdexcept>

#include "app/widgets/data_error.h"
#include "app/widgets/int_range_validator.h"
#include "app/widgets/text_codec.h"

namespace toto::widgets {

using namespace tdb;

TDBEdit::TDBEdit(QWidget* parent) : QLineEdit(parent) {
  // Runs when the link asks for pending values, as on a post; an untouched edit writes nothing, so
  // the display text shown in browse state never goes back into the field.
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
      // A refused Edit is reported and the field's text replaces what was typed.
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
  ShowField();
}

void TDBEdit::UpdateRecord() {
  TField* field = Field();
  if (!field) return;
  // An empty text skips the validator and goes to the field as it is.
  if (const QValidator* v = validator(); v && !text().isEmpty()) {
    QString shown = text();
    int pos = 0;
    if (v->validate(shown, pos) != QValidator::Acceptable) {
      // The stored value stays; the post that asked for the text fails.
      const auto* range = qobject_cast<const TIntRangeValidator*>(v);
      // Messages travel as UTF-8.
      throw std::invalid_argument((range ? range->RangeMessage() : "Ungültige Eingabe: " + shown).toStdString());
    }
  }
  field->SetText(FromQString(text()));  // may throw: the post that asked for it fails
  FUserModified = false;
}

void TDBEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  emit Exited();
}

void TDBEdit::ShowField() {
  TField* field = Field();
  FUserModified = false;
  if (!field) {
    setReadOnly(true);
    return setText(QString());
  }
  TDataSetState s = FLink.DataSet()->State();
  setReadOnly(!FLink.CanModify());
  setText(ToQString(s == dsEdit || s == dsInsert ? field->Text() : field->DisplayText()));
}

}  // namespace toto::widgets
