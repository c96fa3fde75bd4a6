#pragma once
// Fields: typed access to one column (or calculated value) of a dataset's current
// record. A field reads from the record the dataset addresses at the moment: the
// active record, or the record being calculated (dsCalcFields) or filtered (dsFilter).
// Writes are allowed only while the dataset edits or inserts (calculated fields also
// while they are being calculated).
//
// Text values are 8-bit Windows-1252, as the engine stores them; the Qt binding is the
// one place that converts them to and from the user interface's strings.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/access/dataset/dataset_types.h"

namespace tdb {

class TDataSet;

class TField {
 public:
  virtual ~TField() = default;
  TField(const TField&) = delete;
  TField& operator=(const TField&) = delete;

  TFieldType DataType() const { return FDataType; }
  const std::string& FieldName() const { return FFieldName; }
  TFieldKind FieldKind() const { return FFieldKind; }
  bool Calculated() const { return FFieldKind == fkCalculated; }
  TDataSet* DataSet() const { return FDataSet; }
  // 1-based column number in the dataset's column list; 0 for calculated fields and
  // while the dataset is closed.
  int FieldNo() const { return FFieldNo; }

  // Properties the application and the controls set.
  int Size = 0;
  bool ReadOnly = false;
  bool Required = false;
  bool Visible = true;
  std::string DisplayLabel;  // empty: the field name
  int DisplayWidth = 0;      // in characters; 0: from the type
  TAlignment Alignment = TAlignment::taLeftJustify;
  std::function<void(TField&)> OnChange;    // after a value was written
  std::function<void(TField&)> OnValidate;  // before a value is written; may throw

  const std::string& DisplayName() const { return DisplayLabel.empty() ? FFieldName : DisplayLabel; }

  bool IsNull() const;
  // Null reads as 0 and as the empty text.
  std::int32_t AsInteger() const;
  double AsFloat() const;
  std::string AsString() const;
  TFieldValue AsVariant() const;  // Null when null
  void SetAsInteger(std::int32_t value);
  void SetAsFloat(double value);
  void SetAsString(const std::string& value);
  // Unassigned does nothing, Null clears.
  void SetAsVariant(const TFieldValue& value);
  void Clear();

  // The text shown in a grid or an edit that is not being edited (with a display mask
  // where the field has one), and the text for editing. Setting Text to the empty text
  // clears the field.
  virtual std::string DisplayText() const { return AsString(); }
  virtual std::string Text() const { return AsString(); }
  void SetText(const std::string& text);

  // The cell of this field in a given record buffer (for searching and grid rows).
  const TCellValue& CellOf(const TRecordBuffer& buffer) const;
  // Text of a cell as DisplayText would show it; a null cell shows as the empty text.
  virtual std::string DisplayTextOf(const TCellValue& cell) const {
    return std::holds_alternative<std::monostate>(cell) ? std::string() : CellToString(cell);
  }

 protected:
  TField(TFieldType type, int size);

  // Conversions between the cell of this type and the access forms. Reading is never
  // called with a null cell.
  virtual std::int64_t CellToInteger(const TCellValue& cell) const;
  virtual double CellToFloat(const TCellValue& cell) const;
  virtual std::string CellToString(const TCellValue& cell) const = 0;
  virtual TCellValue IntegerToCell(std::int64_t value) const;
  virtual TCellValue FloatToCell(double value) const;
  virtual TCellValue StringToCell(const std::string& value) const = 0;

  [[noreturn]] void RaiseInvalid(const char* tmpl, const std::string& text) const;
  // The cell of the addressed record as it is, and writing a cell (with the checks and
  // notifications of every field write), for access forms of subclasses.
  const TCellValue& CurrentCell() const;
  void WriteCurrentCell(TCellValue cell) { Write(std::move(cell)); }

 private:
  friend class TDataSet;
  void Write(TCellValue cell);

  TFieldType FDataType;
  std::string FFieldName;
  TFieldKind FFieldKind = fkData;
  TDataSet* FDataSet = nullptr;
  int FFieldNo = 0;
  int FSlot = -1;  // index of the cell in the record buffer; -1 while unbound
};

}  // namespace tdb
