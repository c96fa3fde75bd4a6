/*
 * Keeps rows and parameters in memory for the evaluator. A table implements the column source:
 * each row is a byte vector of FRecordSize bytes, and every column sits at the offset the record
 * size had when the column was added. FCurrent selects the row whose fields ColumnField returns. A
 * parameter list implements the parameter source as a vector of name, type and value. Names are
 * matched ignoring case, and FindParameter can add a parameter typed from a hint.
 */
#include "engine/access/eval/memory_row_source.h"

#include "engine/access/sql/sql_text.h"
#include "engine/storage/errors/exceptions.h"

namespace tdb {
namespace {

bool SameName(std::u16string_view a, std::u16string_view b) {
  return SameTextIgnoringCase(std::u16string(a), std::u16string(b));
}

}  // namespace

int TTdbMemoryTable::AddColumn(const std::u16string& table, const std::u16string& name,
                               const TTdbDataType* type) {
  // Offsets follow the order of adding; columns of sizes 5 and 9 get offsets 0 and 5 and a record
  // of 14 bytes.
  FColumns.push_back({table, name, type, FRecordSize});
  FRecordSize += static_cast<std::size_t>(type->GetSize());
  // Rows that already exist are widened with zero bytes, so every row keeps FRecordSize bytes.
  for (auto& row : FRows) row.resize(FRecordSize, 0);
  return static_cast<int>(FColumns.size()) - 1;
}

std::size_t TTdbMemoryTable::AddRow() {
  FRows.emplace_back(FRecordSize, 0);
  return FRows.size() - 1;
}

TTdbMemoryTable::TCell TTdbMemoryTable::Cell(std::size_t row, int slot) {
  const TColumn& c = FColumns.at(static_cast<std::size_t>(slot));
  // at() throws std::out_of_range for a bad row or slot.
  return TCell(c.Type, FRows.at(row).data() + c.Offset);
}

int TTdbMemoryTable::FindColumn(std::u16string_view table, std::u16string_view column) const {
  // The first match in adding order wins; an unqualified name matches a column of any table.
  for (std::size_t i = 0; i < FColumns.size(); ++i)
    if ((table.empty() || SameName(table, FColumns[i].Table)) && SameName(column, FColumns[i].Name))
      return static_cast<int>(i);
  return -1;
}

int TTdbMemoryTable::FindRecordIdColumn(std::u16string_view table) const {
  for (std::size_t i = 0; i < FColumns.size(); ++i)
    if (SameName(table, FColumns[i].Table) && FColumns[i].Type->GetColumnType() == ctRecordId)
      return static_cast<int>(i);
  return -1;
}

const std::uint8_t* TTdbMemoryTable::ColumnField(int slot) const {
  return FRows.at(FCurrent).data() + FColumns[static_cast<std::size_t>(slot)].Offset;
}

TTdbDataValue& TTdbParameterList::Add(const std::u16string& name, const TTdbDataType* type) {
  // A duplicate name, case ignored, raises engine error 71.
  if (IndexOf(name) >= 0) throw ETdbEngine(71, {Arg(WideToUtf8(name))});
  FParameters.push_back({name, type, TTdbDataValue(type)});
  // The returned reference becomes invalid after a later Add that grows the vector.
  return FParameters.back().Value;
}

TTdbDataValue* TTdbParameterList::Find(std::u16string_view name) {
  const int i = IndexOf(name);
  return i < 0 ? nullptr : &FParameters[static_cast<std::size_t>(i)].Value;
}

int TTdbParameterList::IndexOf(std::u16string_view name) const {
  for (std::size_t i = 0; i < FParameters.size(); ++i)
    if (SameName(name, FParameters[i].Name)) return static_cast<int>(i);
  return -1;
}

int TTdbParameterList::FindParameter(std::u16string_view name, const TTdbDataType* typeHint) {
  const int i = IndexOf(name);
  // An existing parameter gives its slot; an unknown one without a hint gives -1.
  if (i >= 0 || !typeHint) return i;
  // An unknown parameter is declared with the nullable form of the hinted type and takes the last
  // slot.
  Add(std::u16string(name), typeHint->GetNullableType(true));
  return static_cast<int>(FParameters.size()) - 1;
}

const TTdbDataType* TTdbParameterList::ParameterType(int slot) const {
  return FParameters.at(static_cast<std::size_t>(slot)).Type;
}

const TTdbDataValue& TTdbParameterList::ParameterValue(int slot) const {
  return FParameters.at(static_cast<std::size_t>(slot)).Value;
}

}  // namespace tdb
