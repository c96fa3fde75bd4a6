#pragma once
// TDBCheckBox: a check box bound to a text field holding a flag. It is checked when the
// field holds ValueChecked ("t"); any other value, null included, shows unchecked.
// Toggling it by the user puts the dataset into edit state and writes ValueChecked or
// ValueUnchecked ("f").
#include <QCheckBox>
#include <string>

#include "app/widgets/field_data_link.h"

namespace toto::widgets {

class TDBCheckBox : public QCheckBox {
  Q_OBJECT

 public:
  explicit TDBCheckBox(QWidget* parent = nullptr);

  std::string ValueChecked = "t";
  std::string ValueUnchecked = "f";
  void SetDataSource(tdb::TDataSource* source) { FLink.SetDataSource(source); }
  void SetDataField(const std::string& name) { FLink.SetDataField(name); }
  tdb::TField* Field() const { return FLink.Field(); }

 private:
  void ShowField();

  TFieldDataLink FLink{[this] { ShowField(); }};
  bool FShowing = false;
};

}  // namespace toto::widgets
