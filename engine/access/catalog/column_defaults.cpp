/*
 * Turns the columns' defaults (calculations of kind ckKind2) into compiled expressions that read
 * no column and writes their values into raw record buffers. TTdbColumnDefaults compiles every
 * default and test-evaluates it once in its constructor; after that, Apply writes all defaults, or
 * only a chosen subset, into a record. WithColumnDefaults wraps a rules factory. For tables that
 * have defaults, it adds a TRulesWithDefaults layer that serves ApplyDefaults and leaves Compute
 * and Violation to the inner rules.
 */
#include "engine/access/catalog/column_defaults.h"

#include <algorithm>

#include "engine/access/eval/evaluator.h"
#include "engine/access/relation/base_table.h"
#include "engine/storage/errors/exceptions.h"
#include "engine/storage/types/column_def.h"
#include "engine/storage/types/data_value.h"
#include "engine/storage/types/win1252.h"

namespace tdb {

TTdbColumnDefaults::TTdbColumnDefaults(const TTdbTableDefs& defs) {
  // The scope is empty, so a default that names any column fails to compile.
  const TTdbEvalScope noColumns{};
  for (std::size_t i = 0; i < defs.ColumnDefs.size(); ++i) {
    const TTdbColumnDef& c = *defs.ColumnDefs[i];
    if (c.CalculationKind() != ckKind2) continue;
    Default d{i, &c, CompileExpression(c.FCalculation, noColumns)};
    const TTdbDataType& from = d.Expression->ResultType();
    // A default whose result type is ctNull skips the conversion check; Write later stores it with
    // SetNull.
    if (from.GetColumnType() != ctNull && !c.DataType->CanConvertFrom(from))
      throw ETdbEngine(44, {Arg(from.GetSqlName() + " -> " + c.DataType->GetSqlName() + " (" +
                                WideToUtf8(c.Name) + ")")});
    // Evaluated once now, so a value the column cannot take (a bad date, a text that
    // is no number) fails when the default is given, not at the first new record.
    std::vector<std::uint8_t> probe(static_cast<std::size_t>(c.Position + c.Size));
    Write(d, probe.data());
    FDefaults.push_back(std::move(d));
  }
}

TTdbColumnDefaults::~TTdbColumnDefaults() = default;

void TTdbColumnDefaults::Write(Default& d, std::uint8_t* record) {
  // The expression is evaluated anew on every write; no value is cached between records.
  const TTdbDataValue& value = d.Expression->Evaluate();
  std::uint8_t* field = d.Column->Field(record);
  if (value.IsNull())
    d.Column->DataType->SetNull(field);
  else
    d.Column->DataType->Assign(field, value.Type(), value.Field());
}

void TTdbColumnDefaults::Apply(std::uint8_t* record) {
  for (Default& d : FDefaults) Write(d, record);
}

void TTdbColumnDefaults::Apply(std::uint8_t* record, const std::vector<bool>& only) {
  for (Default& d : FDefaults)
    if (d.ColumnNo < only.size() && only[d.ColumnNo]) Write(d, record);
}

bool HasColumnDefaults(const TTdbTableDefs& defs) {
  return std::any_of(defs.ColumnDefs.begin(), defs.ColumnDefs.end(),
                     [](const auto& c) { return c->CalculationKind() == ckKind2; });
}

namespace {

// The other rules of the table, with its defaults.
class TRulesWithDefaults final : public TTdbRecordRules {
 public:
  TRulesWithDefaults(std::unique_ptr<TTdbRecordRules> inner, const TTdbTableDefs& defs)
      : FInner(std::move(inner)), FDefaults(defs) {}
  void Compute(std::uint8_t* record) override { FInner->Compute(record); }
  const std::u16string* Violation(const std::uint8_t* record) override { return FInner->Violation(record); }
  void ApplyDefaults(std::uint8_t* record) override { FDefaults.Apply(record); }

 private:
  std::unique_ptr<TTdbRecordRules> FInner;
  TTdbColumnDefaults FDefaults;
};

}  // namespace

TTdbRecordRulesFactory WithColumnDefaults(TTdbRecordRulesFactory inner) {
  // An empty factory is returned unchanged, so the wrapped factory is empty as well.
  if (!inner) return inner;
  return [inner = std::move(inner)](const TTdbBaseTable& table) -> std::unique_ptr<TTdbRecordRules> {
    std::unique_ptr<TTdbRecordRules> rules = inner(table);
    // A table without defaults gets the inner rules as they are, without the wrapper.
    if (!HasColumnDefaults(table.GetDefs())) return rules;
    return std::make_unique<TRulesWithDefaults>(std::move(rules), table.GetDefs());
  };
}

}  // namespace tdb
