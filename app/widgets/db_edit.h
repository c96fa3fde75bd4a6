#pragma once
// TDBEdit: a line edit bound to one field of a data source. It shows the field's text,
// puts the dataset into edit state when the user types, and writes its text into the
// field when editing finishes (Return, leaving the control) or when the dataset posts.
// UserModified tells whether the shown text comes from the user rather than the
// field; Changed is emitted for every change of the text by the user, Exited when the
// edit loses the focus. Without a field the edit is empty and read-only; whether it is
// enabled is left to the window. A validator set on the edit refuses keys as it is
// typed; a text it does not find Acceptable is not written into the field.
#include <QLineEdit>
#include <string>

#include "app/widgets/field_data_link.h"

namespace toto::widgets {

class TDBEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit TDBEdit(QWidget* parent = nullptr);

  void SetDataSource(tdb::TDataSource* source) { FLink.SetDataSource(source); }
  void SetDataField(const std::string& name) { FLink.SetDataField(name); }
  tdb::TField* Field() const { return FLink.Field(); }
  bool UserModified() const { return FUserModified; }
  // Writes the text into the field now (the dataset must be editing).
  void UpdateRecord();

 signals:
  void Changed();
  void Exited();

 protected:
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void ShowField();

  TFieldDataLink FLink{[this] { ShowField(); }};
  bool FUserModified = false;
};

}  // namespace toto::widgets
