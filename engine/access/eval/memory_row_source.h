#pragma once
// Sources held in memory: a small table of typed columns and rows (for tests, tools
// and the fuzzer, and as the shape a cursor's source takes) and a list of named
// parameters.
#include <string>
#include <vector>

#include "engine/access/eval/eval_sources.h"
#include "engine/storage/types/data_value.h"

namespace tdb {

class TTdbMemoryTable final : public TTdbColumnSource {
 public:
  // Adds a column of `table` (the qualifier it answers to); returns its slot. A column
  // of type RecordId is the table's record-id column.
  int AddColumn(const std::u16string& table, const std::u16string& name, const TTdbDataType* type);
  // Adds a row with every column cleared (NULL where the type is nullable); returns
  // its number from 0.
  std::size_t AddRow();
  std::size_t RowCount() const { return FRows.size(); }
  // A value referring to a column of a row, for filling it in:
  // table.Cell(0, slot)->SetInteger(7).
  class TCell {
   public:
    TCell(const TTdbDataType* type, std::uint8_t* field) { FValue.SetReference(type, field); }
    TCell(const TCell&) = delete;
    TCell& operator=(const TCell&) = delete;
    TTdbDataValue* operator->() { return &FValue; }

   private:
    TTdbDataValue FValue;
  };
  TCell Cell(std::size_t row, int slot);
  void SetCurrentRow(std::size_t row) { FCurrent = row; }

  int FindColumn(std::u16string_view table, std::u16string_view column) const override;
  const TTdbDataType* ColumnType(int slot) const override { return FColumns[static_cast<std::size_t>(slot)].Type; }
  int FindRecordIdColumn(std::u16string_view table) const override;
  const std::uint8_t* ColumnField(int slot) const override;

 private:
  struct TColumn {
    std::u16string Table;
    std::u16string Name;
    const TTdbDataType* Type;
    std::size_t Offset;
  };
  std::vector<TColumn> FColumns;
  std::size_t FRecordSize = 0;
  std::vector<std::vector<std::uint8_t>> FRows;
  std::size_t FCurrent = 0;
};

class TTdbParameterList final : public TTdbParameterSource {
 public:
  // Declares a parameter (NULL until set); returns its value for setting.
  TTdbDataValue& Add(const std::u16string& name, const TTdbDataType* type);
  // The value of a declared parameter; nullptr when there is none of that name.
  TTdbDataValue* Find(std::u16string_view name);

  // An unknown name compared with a column is declared with the column's type.
  int FindParameter(std::u16string_view name, const TTdbDataType* typeHint) override;
  const TTdbDataType* ParameterType(int slot) const override;
  const TTdbDataValue& ParameterValue(int slot) const override;

 private:
  struct TParameter {
    std::u16string Name;
    const TTdbDataType* Type;
    TTdbDataValue Value;
  };
  int IndexOf(std::u16string_view name) const;
  std::vector<TParameter> FParameters;
};

}  // namespace tdb
