#pragma once
// The rules of a table's records that need the condition evaluator: computed columns,
// check constraints of the table and of single columns. The relation layer comes
// before the evaluator, so a later layer makes the rules (TTdbRecordRulesFactory) and
// hands the factory to the table; the table asks for its rules on the first write.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tdb {

class TTdbBaseTable;

class TTdbRecordRules {
 public:
  virtual ~TTdbRecordRules() = default;
  // Writes the value of every computed column into `record`, from its other columns.
  // An expression that yields NULL makes the column NULL.
  virtual void Compute(std::uint8_t* record) = 0;
  // The condition text of the first check (table checks in order, then column checks
  // in column order) that is False for `record`, or null when none is. A condition
  // that is Unknown (a NULL operand) does not reject the record.
  virtual const std::u16string* Violation(const std::uint8_t* record) = 0;
  // Writes the default value into each column of a new record that has one.
  virtual void ApplyDefaults(std::uint8_t* /*record*/) {}
};

// Compiles the rules of an open table. Compilation errors are engine errors.
using TTdbRecordRulesFactory =
    std::function<std::unique_ptr<TTdbRecordRules>(const TTdbBaseTable& table)>;

}  // namespace tdb
