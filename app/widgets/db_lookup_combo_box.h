#pragma once
// TDBLookupComboBox: a combo box that edits a key field of one data source (DataSource,
// DataField) by choosing a record of another (ListSource): the list shows ListField of
// each record of the list dataset and writes its KeyField value into DataField. The
// shown item follows the key field's value; the list is re-read when the list dataset
// changes. CloseUp is emitted when an open drop-down list closes, KeyReleased after a key
// was released in the control (the application reacts to both).
#include <QComboBox>
#include <string>
#include <vector>

#include "app/widgets/field_data_link.h"

namespace toto::widgets {

class TDBLookupComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit TDBLookupComboBox(QWidget* parent = nullptr);

  void SetDataSource(tdb::TDataSource* source) { FLink.SetDataSource(source); }
  void SetDataField(const std::string& name) { FLink.SetDataField(name); }
  void SetListSource(tdb::TDataSource* source);
  void SetKeyField(const std::string& name);
  void SetListField(const std::string& name);
  tdb::TField* Field() const { return FLink.Field(); }

  void showPopup() override;
  void hidePopup() override;

 signals:
  void CloseUp();
  void KeyReleased();

 protected:
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  void ReadList();
  void ShowField();
  void Choose(int item);

  TFieldDataLink FLink{[this] { ShowField(); }};
  TCallbackDataLink FListLink;
  std::string FKeyField, FListField;
  std::vector<tdb::TFieldValue> FKeys;  // key of each item
  bool FShowing = false;
  bool FPopupOpen = false;
};

}  // namespace toto::widgets
