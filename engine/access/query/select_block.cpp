/*
 * Runs one SELECT block in three steps. OpenTables builds the query context from the FROM entries,
 * and BuildColumns turns the select list into result columns with their origins. Prepare then
 * hosts the result in the catalog, resolves ORDER BY, builds the execution plan and makes a
 * one-table query without grouping live. Compute fills the result. Grouped rows pass through the
 * grouping and are sorted afterwards; ungrouped rows are added directly, or go to a row sorter
 * while the result keeps copies of them. Close releases everything, in an order set by what still
 * refers to what.
 */
#include "engine/access/query/select_block.h"

#include <algorithm>

#include "engine/access/catalog/catalog.h"
#include "engine/access/eval/eval_convert.h"
#include "engine/access/query/grouping.h"
#include "engine/access/query/sql_variables.h"
#include "engine/access/query/subqueries.h"
#include "engine/access/schema/index_names.h"
#include "engine/access/sql/sql_condition_tree.h"
#include "engine/access/sql/sql_expression_tree.h"
#include "engine/access/sql/sql_query_tree.h"
#include "engine/storage/types/win1252.h"

namespace tdb {
namespace {

// Result column names are cut to this many characters, any numeric suffix included.
constexpr std::size_t kMaxColumnName = 40;

// The tables of a FROM entry in the order written, each with whether it is on the empty
// side of an outer join (its columns may read NULL).
void CollectReferences(TTdbSqlTableReference& ref, bool emptySide,
                       std::vector<std::pair<TTdbSqlTableReference*, bool>>& out) {
  // Example: in A LEFT JOIN B, A gets false and B gets true; a FULL join marks both sides. A true
  // emptySide passes down to every table below it.
  if (ref.IsJoin()) {
    const TTdbJoinType j = ref.FJoinType;
    const bool full = j == TTdbJoinType::tjtFullOuterJoin;
    CollectReferences(*ref.FLeft, emptySide || full || j == TTdbJoinType::tjtRightOuterJoin, out);
    CollectReferences(*ref.FRight, emptySide || full || j == TTdbJoinType::tjtLeftOuterJoin, out);
  } else {
    out.emplace_back(&ref, emptySide);
  }
}

std::u16string QualifiedText(const std::u16string& table, const std::u16string& column) {
  return table.empty() ? column : table + u"." + column;
}

}  // namespace

// Returns the factor only for one term holding one unsigned column factor; forms such as -x, x + 1
// or a function call give null.
const TTdbSimpleFactor* PlainColumn(const TTdbExpression* e) {
  if (e == nullptr || e->FNext || !e->FTerm || e->FTerm->FNext) return nullptr;
  const auto* f = dynamic_cast<const TTdbSimpleFactor*>(e->FTerm->FFactor.get());
  if (f == nullptr || f->FKind != TTdbSimpleFactorKind::sfkColumn || f->FSign != TTdbSign::sgNone) return nullptr;
  return f;
}

// Example: with AMOUNT and AMOUNT_1 taken, name AMOUNT yields AMOUNT_2. A 40-character base is
// shortened so that base plus suffix stays within 40 characters.
std::u16string UniqueColumnName(const std::u16string& name, const std::vector<std::u16string>& taken) {
  auto isTaken = [&](const std::u16string& n) {
    for (const std::u16string& t : taken)
      if (SameEngineName(t, n)) return true;
    return false;
  };
  std::u16string base = name.substr(0, kMaxColumnName);
  if (!isTaken(base)) return base;
  for (int i = 1;; ++i) {
    std::u16string suffix(1, u'_');
    suffix += AnsiToWide(std::to_string(i));
    std::u16string candidate = base;
    candidate.resize(std::min(candidate.size(), kMaxColumnName - suffix.size()));
    candidate.append(suffix);
    if (!isTaken(candidate)) return candidate;
  }
}

// The catalog takes ownership of the result; the added use keeps it open while the block holds
// idx.
int HostResult(TTdbCatalog& catalog, std::unique_ptr<TTdbResultSet> result) {
  const int idx = catalog.AddRelation(std::move(result));
  catalog.AddUse(idx);
  return idx;
}

void ReleaseResult(TTdbCatalog& catalog, int& idx, const TTdbResultSet* result) {
  // Index 0 means nothing is held. The relation is closed only while the slot still holds this
  // very result and no other use remains. idx is zeroed either way, so a second call does nothing.
  if (idx == 0) return;
  catalog.ReleaseUse(idx);
  if (catalog.GetAnyRelation(idx) == result && catalog.UseCount(idx) == 0) catalog.CloseRelation(idx);
  idx = 0;
}

TTdbSelectBlock::TTdbSelectBlock(const TTdbCommandEnv& env, TTdbSqlSelectExpression& select)
    : FEnv(env), FSelect(select) {}

TTdbSelectBlock::~TTdbSelectBlock() { Close(); }

void TTdbSelectBlock::Close() {
  // The subqueries of HAVING are prepared from a tree the grouping owns: they go first.
  FPlan.reset();
  FSubQueries.reset();
  FGrouping.reset();
  // The result is released while the context is still open; a live result's destructor reaches
  // table 0's relation through the context.
  ReleaseResult(*FEnv.Catalog, FResultIdx, FResult);
  FResult = nullptr;
  if (FContext) FContext->Close();
  FContext.reset();
}

void TTdbSelectBlock::OpenTables() {
  // The outer context from the environment is set before tables are added. Each flattened table
  // reference becomes one context table, and a repeated alias or name is rejected before it is
  // added.
  FContext = std::make_unique<TTdbQueryContext>(*FEnv.Catalog);
  FContext->SetOuter(FEnv.Outer);
  std::vector<std::pair<TTdbSqlTableReference*, bool>> refs;
  for (auto& r : FSelect.FTableReferences) CollectReferences(*r, false, refs);
  for (const auto& [r, mayBeEmpty] : refs) {
    if (FContext->FindTable(r->AliasOrName()) >= 0)
      throw ETdbEngine(71, {Arg(WideToUtf8(r->AliasOrName()))});
    FContext->AddTable(r->FTableName, r->FAlias, mayBeEmpty);
  }
}

void TTdbSelectBlock::BuildColumns(std::vector<std::unique_ptr<TTdbColumnDef>>& columns,
                                   std::vector<TTdbColumnOrigin>& origins) {
  // With one table and no grouping, data columns keep their base type. Otherwise they become
  // nullable, and record-id columns become integer columns.
  const bool copyAsIs = FContext->Count() == 1 && !FGrouping;
  std::vector<std::u16string> names;
  const TTdbEvalScope scope{FContext.get(), FEnv.Parameters};
  // The column definition carries a 1-based BaseFieldNo, while the origin keeps the 0-based
  // column.
  auto addData = [&](int table, int column, const std::u16string& label) {
    const TTdbColumnDef& base =
        *FContext->Table(static_cast<std::size_t>(table)).Relation->GetDefs().ColumnDefs[static_cast<std::size_t>(column)];
    const TTdbDataType* type = base.DataType;
    if (!copyAsIs)
      type = base.GetColumnType() == ctRecordId ? GetDataType(ctInteger, true, 6) : type->GetNullableType(true);
    const std::u16string name = UniqueColumnName(label.empty() ? base.Name : label, names);
    names.push_back(name);
    auto def = NewColumnDef(name, type);
    def->BaseRltnIdx = FContext->Table(static_cast<std::size_t>(table)).BaseRltnIdx;
    def->BaseFieldNo = column + 1;
    columns.push_back(std::move(def));
    TTdbColumnOrigin o;
    o.Kind = qckData;
    o.BaseTable = table;
    o.BaseFieldNo = column;
    origins.push_back(std::move(o));
    if (FGrouping) FGrouping->AddDataColumn(table, column);
  };
  for (auto& e : FSelect.FElements) {
    // A bare star takes every column of every table; T.* takes only T's columns, and an unknown T
    // throws.
    if (e->IsAllColumns() || !e->FTableName.empty()) {
      int only = -1;
      if (!e->FTableName.empty()) {
        only = FContext->FindTable(e->FTableName);
        if (only < 0) throw ETdbEngine(50, {Arg(WideToUtf8(e->FTableName))});
      }
      for (std::size_t t = 0; t < FContext->Count(); ++t) {
        if (only >= 0 && static_cast<int>(t) != only) continue;
        const auto& cols = FContext->Table(t).Relation->GetDefs().ColumnDefs;
        for (std::size_t c = 0; c < cols.size(); ++c) addData(static_cast<int>(t), static_cast<int>(c), {});
      }
      continue;
    }
    const TTdbSimpleFactor* col = PlainColumn(e->FExpression.get());
    // A column of an outer query is a value here, not a column to copy.
    if (col != nullptr && FContext->FindColumn(col->FTableName, col->FColumnName) >= TTdbQueryContext::kOuterSlot)
      col = nullptr;
    // Under grouping, expressions go to the grouping, and so do plain columns when Grouped() is
    // true. Other plain columns become data columns that addData also registers with the grouping.
    if (FGrouping && (col == nullptr || FGrouping->Grouped())) {
      FGrouping->AddOutputColumn(*e, columns, origins, names);
      continue;
    }
    if (col != nullptr) {
      const int slot = FContext->FindColumn(col->FTableName, col->FColumnName);
      if (slot < 0) throw ETdbEngine(50, {Arg(WideToUtf8(QualifiedText(col->FTableName, col->FColumnName)))});
      addData(TTdbQueryContext::TableOfSlot(slot), TTdbQueryContext::ColumnOfSlot(slot), e->FLabel);
      continue;
    }
    TTdbColumnOrigin o;
    o.Kind = qckCalculated;
    // The expression is bound against the context and parameters. A result of the NULL type is
    // refused. Without a label, the name is the first 40 characters of the SQL text.
    o.Calculation = BindExpression(*e->FExpression, scope);
    const TTdbDataType* type = &o.Calculation->ResultType();
    const std::u16string text = e->FExpression->GetSqlText();
    if (IsNullType(*type)) throw ETdbEngine(144, {Arg(WideToUtf8(text))});
    const std::u16string name = UniqueColumnName(e->FLabel.empty() ? text.substr(0, kMaxColumnName) : e->FLabel, names);
    names.push_back(name);
    columns.push_back(NewColumnDef(name, type));
    origins.push_back(std::move(o));
  }
}

// Each ORDER BY item resolves to a 0-based result column. A number n from 1 to the column count
// gives n-1; out of range, it throws. A single name matches result names first, then base names of
// data columns. T.NAME matches result names when T is the result's name, then base names from
// context table T. Without a context only result names can match.
std::vector<TTdbSortItem> ResolveSortItems(const std::vector<std::unique_ptr<TTdbSqlSortSpecification>>& orderBy,
                                           TTdbResultSet& result, const TTdbQueryContext* context) {
  std::vector<TTdbSortItem> items;
  const auto& cols = result.Columns();
  const auto& origins = result.Origins();
  auto baseName = [&](std::size_t i) -> const std::u16string* {
    if (context == nullptr || i >= origins.size() || origins[i].Kind != qckData) return nullptr;
    return &context->Table(static_cast<std::size_t>(origins[i].BaseTable))
                .Relation->GetDefs()
                .ColumnDefs[static_cast<std::size_t>(origins[i].BaseFieldNo)]
                ->Name;
  };
  for (const auto& item : orderBy) {
    int found = -1;
    const std::u16string text = item->ColumnNameOrIdx();
    if (item->FIsNumber) {
      const long n = std::stol(WideToUtf8(text));
      if (n >= 1 && n <= static_cast<long>(cols.size())) found = static_cast<int>(n - 1);
    } else if (item->FNameParts.size() == 1) {
      const std::u16string& name = item->FNameParts[0];
      for (std::size_t i = 0; i < cols.size() && found < 0; ++i)
        if (SameEngineName(cols[i]->Name, name)) found = static_cast<int>(i);
      for (std::size_t i = 0; i < cols.size() && found < 0; ++i)
        if (const std::u16string* b = baseName(i); b != nullptr && SameEngineName(*b, name)) found = static_cast<int>(i);
    } else if (item->FNameParts.size() == 2) {
      const std::u16string& table = item->FNameParts[0];
      const std::u16string& name = item->FNameParts[1];
      if (SameEngineName(table, result.GetName()))
        for (std::size_t i = 0; i < cols.size() && found < 0; ++i)
          if (SameEngineName(cols[i]->Name, name)) found = static_cast<int>(i);
      const int t = context != nullptr ? context->FindTable(table) : -1;
      if (t >= 0)
        for (std::size_t i = 0; i < cols.size() && found < 0; ++i)
          if (const std::u16string* b = baseName(i);
              b != nullptr && origins[i].BaseTable == t && SameEngineName(*b, name))
            found = static_cast<int>(i);
    }
    if (found < 0) throw ETdbEngine(50, {Arg(WideToUtf8(text))});
    items.push_back({found, !item->FAscending});
  }
  return items;
}

void TTdbSelectBlock::Prepare(const std::vector<std::unique_ptr<TTdbSqlSortSpecification>>* orderBy,
                              const char16_t* resultName) {
  // Grouping is decided before BuildColumns, which consults it. A grouped result gets no context
  // and therefore holds stored rows only.
  OpenTables();
  if (TTdbGrouping::Needed(FSelect)) FGrouping = std::make_unique<TTdbGrouping>(FEnv, FSelect, *FContext);
  std::vector<std::unique_ptr<TTdbColumnDef>> columns;
  std::vector<TTdbColumnOrigin> origins;
  BuildColumns(columns, origins);
  TTdbCatalog& catalog = *FEnv.Catalog;
  const std::u16string name = catalog.CalcTemporaryTableName(FGrouping      ? u"GroupResultSet"
                                                           : resultName ? resultName
                                                                        : u"SimpleResultSet");
  auto result = std::make_unique<TTdbResultSet>(name, std::move(columns), std::move(origins),
                                                FGrouping ? nullptr : FContext.get());
  FResult = result.get();
  FResultIdx = HostResult(catalog, std::move(result));
  if (orderBy != nullptr) FSort = ResolveSortItems(*orderBy, *FResult, FGrouping ? nullptr : FContext.get());
  // A FTop of 0 means no limit.
  FTop = FSelect.FHasTop ? FSelect.FTopCount : 0;

  std::vector<TTdbSqlTableReference*> refs;
  for (auto& r : FSelect.FTableReferences) refs.push_back(r.get());
  FSubQueries = std::make_unique<TTdbSubQueries>(FEnv, FContext.get());
  // The plan receives the subqueries object through its options. Under grouping, the grouping's
  // Prepare also receives it.
  FPlan = std::make_unique<TTdbQueryExecutionPlan>(catalog, *FContext, FEnv.Parameters, refs, FSelect.FWhere.get(),
                                                   TTdbPlanOptions{FEnv.AutoCreateIndexes, FSubQueries.get()});
  if (FGrouping) FGrouping->Prepare(*FResult, FSubQueries.get());
  // One table of a simple query: a live result with the table's rights.
  if (!FGrouping && FContext->Count() == 1) FResult->SetLive(true, FContext->Table(0).Relation->GetRights());
}

void TTdbSelectBlock::Compute() {
  TTdbResultSet& result = *FResult;
  // Rows are cleared and subqueries reset, so Compute can run again. TReadLocks takes read locks
  // on every context table in order and releases them in reverse when Compute is left, including
  // by exception.
  result.ClearRows();
  FSubQueries->Reset();
  struct TReadLocks {
    TTdbQueryContext& C;
    std::size_t Taken = 0;
    explicit TReadLocks(TTdbQueryContext& c) : C(c) {
      for (; Taken < C.Count(); ++Taken) C.Table(Taken).Relation->BeginRead(true);
    }
    ~TReadLocks() {
      while (Taken > 0) C.Table(--Taken).Relation->EndRead();
    }
  } locks(*FContext);
  FPlan->Reset();
  if (FGrouping) {
    while (FPlan->Next()) FGrouping->AddRow();
    FGrouping->Finish(result);
    SortResultRows(result, FSort, FTop);
    return;
  }
  if (FSort.empty()) {
    while ((FTop == 0 || result.RowCount() < FTop) && FPlan->Next()) result.AddCurrentRow();
    return;
  }
  TTdbRowSorter sorter(result, FSort);
  std::vector<std::uint8_t> record(static_cast<std::size_t>(result.GetRecordSize()));
  // Arrival numbers 0, 1, 2 … equal the rows' indexes in the result, so the order Finish returns
  // feeds ReorderRows directly. TOP applies only after sorting.
  std::int32_t arrival = 0;
  // Each record is filled for its sort key anyway: the result keeps it as the row's copy.
  result.StartRowCopies();
  while (FPlan->Next()) {
    result.FillRecord(record.data());
    result.AddCurrentRow(record.data());
    sorter.Add(record.data(), arrival++);
  }
  result.ReorderRows(sorter.Finish(FTop));
}

void TTdbSelectBlock::GetTouchedRelations(std::vector<int>& read) const {
  if (!FContext) return;
  // Lists the catalog index of each context table's base relation, then the relations the
  // subqueries read; duplicates are kept.
  for (std::size_t t = 0; t < FContext->Count(); ++t) read.push_back(FContext->Table(t).BaseRltnIdx);
  if (FSubQueries) FSubQueries->GetTouchedRelations(read);
}

bool TTdbSelectBlock::ReadsOuterColumns() const { return FContext && FContext->ReadsOuter(); }

}  // namespace tdb
