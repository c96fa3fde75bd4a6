// Record rules of a table over the evaluator: the conditions and expressions read the
// columns straight from the record buffer being written.
#include "engine/access/session/table_record_rules.h"

#include <string>
#include <vector>

#include "engine/access/eval/evaluator.h"
#include "engine/access/relation/base_table.h"
#include "engine/storage/types/data_value.h"

namespace tdb {

namespace {

// Only ASCII A–Z are folded to lower case, so "Name" matches "NAME", but other letters, umlauts
// included, must match exactly; texts of different lengths never match.
bool SameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// The columns of one record buffer of the table; the record is set per evaluation.
class TRecordColumns : public TTdbColumnSource {
 public:
  explicit TRecordColumns(const TTdbBaseTable& table) : FTable(table) {}
  // A table qualifier other than this table's name yields -1, and an empty qualifier accepts a
  // bare column. The slot returned is the column's index in ColumnDefs, which ColumnType and
  // ColumnField later use.
  int FindColumn(std::u16string_view table, std::u16string_view column) const override {
    if (!table.empty() && !SameName(table, FTable.GetName())) return -1;
    const auto& columns = FTable.GetDefs().ColumnDefs;
    for (std::size_t i = 0; i < columns.size(); ++i)
      if (SameName(columns[i]->Name, column)) return static_cast<int>(i);
    return -1;
  }
  const TTdbDataType* ColumnType(int slot) const override { return Column(slot).DataType; }
  // The record-id column is found by pointer identity within ColumnDefs; the result is -1 when the
  // table has none or when the qualifier names another table.
  int FindRecordIdColumn(std::u16string_view table) const override {
    if (!table.empty() && !SameName(table, FTable.GetName())) return -1;
    const TTdbRecordIdColumnDef* id = FTable.GetDefs().RecordIdColumn();
    if (id == nullptr) return -1;
    const auto& columns = FTable.GetDefs().ColumnDefs;
    for (std::size_t i = 0; i < columns.size(); ++i)
      if (columns[i].get() == id) return static_cast<int>(i);
    return -1;
  }
  // Reads from the record last passed to SetRecord; before any SetRecord that record is null, so
  // evaluation has to follow SetRecord.
  const std::uint8_t* ColumnField(int slot) const override { return Column(slot).Field(FRecord); }
  void SetRecord(const std::uint8_t* record) { FRecord = record; }

 private:
  // at() throws std::out_of_range for a slot outside ColumnDefs rather than reading past the
  // vector.
  const TTdbColumnDef& Column(int slot) const {
    return *FTable.GetDefs().ColumnDefs.at(static_cast<std::size_t>(slot));
  }
  const TTdbBaseTable& FTable;
  const std::uint8_t* FRecord = nullptr;
};

class TEvaluatedRecordRules : public TTdbRecordRules {
 public:
  // FColumns is declared before FChecks and FComputed, so it is built before the expressions are
  // compiled against a scope pointing to it. Table checks are added first, then column checks in
  // column order; Violation reports the first failing one in that order.
  explicit TEvaluatedRecordRules(const TTdbBaseTable& table) : FColumns(table) {
    const TTdbEvalScope scope{&FColumns, nullptr};
    for (const TTdbCheckDef& check : table.GetDefs().CheckDefs)
      FChecks.push_back({CompileCondition(check.Condition, scope), check.Condition});
    for (const auto& column : table.GetDefs().ColumnDefs) {
      if (column->CalculationKind() == ckKind4)
        FChecks.push_back({CompileCondition(column->FCalculation, scope), column->FCalculation});
      else if (column->CalculationKind() == ckKind1)
        FComputed.push_back({column.get(), CompileExpression(column->FCalculation, scope)});
    }
  }

  void Compute(std::uint8_t* record) override {
    // In column order, so a computed column may use one computed before it.
    FColumns.SetRecord(record);
    for (Computed& c : FComputed) {
      // Evaluate takes no record: the expression reads columns through FColumns, which SetRecord
      // has just pointed at this buffer, including fields written earlier in this loop.
      const TTdbDataValue& value = c.Expression->Evaluate();
      std::uint8_t* field = c.Column->Field(record);
      // A null result nulls the field; any other value is converted by Assign from the value's own
      // type into the column's type.
      if (value.IsNull())
        c.Column->DataType->SetNull(field);
      else
        c.Column->DataType->Assign(field, value.Type(), value.Field());
    }
  }

  // Only TTdbTruth::False counts as a violation, so any other truth value passes. The pointer
  // returned refers to the stored condition text and lives as long as the rules object; it is null
  // when every check passes.
  const std::u16string* Violation(const std::uint8_t* record) override {
    FColumns.SetRecord(record);
    for (Check& c : FChecks)
      if (c.Condition->Evaluate() == TTdbTruth::False) return &c.Text;
    return nullptr;
  }

 private:
  struct Check {
    std::unique_ptr<TTdbBoundCondition> Condition;
    std::u16string Text;
  };
  struct Computed {
    const TTdbColumnDef* Column;
    std::unique_ptr<TTdbBoundExpression> Expression;
  };
  TRecordColumns FColumns;
  std::vector<Check> FChecks;
  std::vector<Computed> FComputed;
};

}  // namespace

// All compiling happens in the constructor, so parser and evaluator errors surface when the rules
// are made, not at the first write.
std::unique_ptr<TTdbRecordRules> CompileTableRecordRules(const TTdbBaseTable& table) {
  return std::make_unique<TEvaluatedRecordRules>(table);
}

}  // namespace tdb
