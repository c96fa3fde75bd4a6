/*
 * Groups the rows of a SELECT for GROUP BY, aggregates, HAVING and DISTINCT. The constructor binds
 * the GROUP BY keys. AddOutputColumn or AddDataColumn is then called for each result column, and
 * Prepare after them, once the result set exists. AddRow is called for each joined row of the
 * context and files it into a group by a byte key. Finish sorts the groups, repositions the
 * context on each group's first row, publishes the aggregate values as parameters, filters by
 * HAVING and stores the output rows. Aggregates in expressions are replaced by named parameters in
 * the SQL text, and TGroupParameters serves those names ahead of the statement's own parameters.
 */
#include "engine/access/query/grouping.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "engine/access/eval/eval_convert.h"
#include "engine/access/eval/evaluator.h"
#include "engine/access/query/select_block.h"
#include "engine/access/query/sql_variables.h"
#include "engine/access/sql/sql_condition_tree.h"
#include "engine/access/sql/sql_expression_tree.h"
#include "engine/access/sql/sql_parser.h"
#include "engine/access/sql/sql_query_tree.h"
#include "engine/storage/errors/exceptions.h"
#include "engine/storage/types/win1252.h"

namespace tdb {
namespace {

constexpr std::size_t kMaxColumnName = 40;
// Slots at or above this offset belong to the statement's parameters. For example, outer slot 3 is
// seen here as 1048579.
constexpr int kOuterSlots = 1 << 20;

// The aggregates of an expression or condition, outermost first; those of its
// subqueries belong to the subqueries.
std::vector<TSqlStdFunction*> AggregatesOf(TTdbSqlNode& node) {
  std::vector<TSqlStdFunction*> all, inner;
  // Every function found inside a nested query goes into `inner`, and is then removed from `all`
  // when it was also collected as an aggregate. The node itself is not treated as a nested query
  // even when it is one.
  node.TraverseDepthFirst([&](TTdbSqlNode& n) {
    if (auto* f = dynamic_cast<TSqlStdFunction*>(&n); f != nullptr && f->Info().Aggregate) all.push_back(f);
    if (auto* q = dynamic_cast<TTdbSqlQuery*>(&n); q != nullptr && q != &node)
      q->TraverseDepthFirst([&](TTdbSqlNode& m) {
        if (auto* f = dynamic_cast<TSqlStdFunction*>(&m)) inner.push_back(f);
      });
  });
  std::erase_if(all, [&](TSqlStdFunction* f) { return std::find(inner.begin(), inner.end(), f) != inner.end(); });
  return all;
}

// One aggregate's running state over a group.
struct TAggregateState {
  // Count counts non-NULL arguments, or all rows for COUNT(*). Any is set once a value has been
  // taken.
  std::int64_t Count = 0;
  // Sum collects non-whole sums and every AVG in long double, while WholeSum holds SUM over
  // whole-number types.
  long double Sum = 0;
  std::int64_t WholeSum = 0;
  bool Any = false;
  TTdbDataValue Value;  // MIN, MAX, FIRST, LAST
};

struct TAggregate {
  TSqlStdFunctionId Function = TSqlStdFunctionId::sfCount;
  bool CountAll = false;
  std::unique_ptr<TTdbBoundExpression> Argument;
  const TTdbDataType* ResultType = nullptr;
  bool Whole = false;  // SUM over whole numbers
};

// The parameters of expressions over a group: the group's aggregate values by their
// generated names, every other name from the statement's parameters.
class TGroupParameters final : public TTdbParameterSource {
 public:
  explicit TGroupParameters(TTdbParameterSource* outer) : FOuter(outer) {}
  std::vector<TTdbDataValue> Values;
  std::vector<std::u16string> Names;

  // Aggregate names are searched first, so a statement parameter with a generated name is hidden
  // by it.
  int FindParameter(std::u16string_view name, const TTdbDataType* typeHint) override {
    for (std::size_t i = 0; i < Names.size(); ++i)
      if (Names[i] == name) return static_cast<int>(i);
    if (FOuter == nullptr) return -1;
    const int slot = FOuter->FindParameter(name, typeHint);
    return slot < 0 ? -1 : slot + kOuterSlots;
  }
  const TTdbDataType* ParameterType(int slot) const override {
    return slot >= kOuterSlots ? FOuter->ParameterType(slot - kOuterSlots) : &Values[static_cast<std::size_t>(slot)].Type();
  }
  const TTdbDataValue& ParameterValue(int slot) const override {
    return slot >= kOuterSlots ? FOuter->ParameterValue(slot - kOuterSlots) : Values[static_cast<std::size_t>(slot)];
  }

 private:
  TTdbParameterSource* FOuter;
};

// The single column under MAX, MIN, FIRST or LAST when that is the whole expression.
const TTdbSimpleFactor* ColumnUnderPicking(const TTdbExpression& e) {
  // Only the shape "one term, one unsigned factor that is a one-argument function call" qualifies.
  // Something like MAX(a)+1 or -MAX(a) gives null.
  if (e.FNext || !e.FTerm || e.FTerm->FNext) return nullptr;
  const auto* f = dynamic_cast<const TTdbSimpleFactor*>(e.FTerm->FFactor.get());
  if (f == nullptr || f->FKind != TTdbSimpleFactorKind::sfkFunction || f->FSign != TTdbSign::sgNone) return nullptr;
  const auto* fn = dynamic_cast<const TSqlStdFunction*>(f->FFunction.get());
  if (fn == nullptr || fn->FArguments.size() != 1) return nullptr;
  using F = TSqlStdFunctionId;
  if (fn->FFunction != F::sfMax && fn->FFunction != F::sfMin && fn->FFunction != F::sfFirst &&
      fn->FFunction != F::sfLast)
    return nullptr;
  return PlainColumn(fn->FArguments[0].get());
}

}  // namespace

struct TTdbGrouping::TImpl {
  TTdbCommandEnv Env;
  TTdbSqlSelectExpression& Select;
  TTdbQueryContext& Context;
  TGroupParameters Parameters;
  std::vector<TAggregate> Aggregates;
  std::vector<std::unique_ptr<TTdbBoundExpression>> Keys;  // GROUP BY
  bool Distinct = false;
  // HAVING alone also makes the query grouped, even without aggregates or GROUP BY.
  bool Grouped = false;  // GROUP BY or aggregates: one row per group
  // Per result column: a column of the context, or an expression over the group.
  struct TOutput {
    int Table = -1, Column = -1;
    std::unique_ptr<TTdbBoundExpression> Expression;
  };
  std::vector<TOutput> Outputs;
  std::unique_ptr<TTdbSearchCondition> HavingTree;  // HAVING with the aggregates replaced
  std::unique_ptr<TTdbBoundCondition> Having;
  TTdbResultSet* Result = nullptr;

  struct TGroup {
    std::vector<TTdbDataValue> Keys;  // the GROUP BY values
    // The record numbers of each context table at the group's first row. Finish repositions on
    // them so that expressions over the group's columns read that row.
    std::vector<std::int32_t> FirstRow;
    std::vector<TAggregateState> States;
  };
  std::vector<TGroup> Groups;
  // Maps a group's byte key to its position in Groups.
  std::map<std::string, std::size_t> Index;
  std::vector<std::uint8_t> Record;

  TImpl(const TTdbCommandEnv& env, TTdbSqlSelectExpression& select, TTdbQueryContext& context)
      : Env(env), Select(select), Context(context), Parameters(env.Parameters) {}

  TTdbEvalScope Scope() { return {&Context, &Parameters}; }

  // The text of an expression or condition with each aggregate replaced by the
  // parameter that carries its value; the aggregates are registered.
  std::u16string Rewrite(TTdbSqlNode& node) {
    std::u16string text = node.GetSqlText();
    for (TSqlStdFunction* f : AggregatesOf(node)) {
      const std::u16string aggText = f->GetSqlText();
      // The first occurrence is replaced each time. So in SUM(a)+SUM(a), the first SUM(a) becomes
      // :TdbAggregate1 and the second becomes :TdbAggregate2.
      const std::size_t at = text.find(aggText);
      if (at == std::u16string::npos) continue;  // inside an aggregate already replaced
      // Names are numbered from 1 by the count of aggregates registered so far, so "SUM(a) * 2"
      // becomes ":TdbAggregate1 * 2" for the first one.
      const std::u16string name = u"TdbAggregate" + AnsiToWide(std::to_string(Aggregates.size() + 1));
      text.replace(at, aggText.size(), u":" + name);
      AddAggregate(*f, name);
    }
    return text;
  }

  void AddAggregate(TSqlStdFunction& f, const std::u16string& name) {
    TAggregate a;
    a.Function = f.FFunction;
    a.CountAll = f.FCountAll;
    if (!a.CountAll && !f.FArguments.empty()) {
      // An aggregate inside another aggregate's argument raises 82. The argument is bound with the
      // statement's parameters, because it is evaluated per row and not per group.
      if (!AggregatesOf(*f.FArguments[0]).empty()) throw ETdbEngine(82, {Arg(WideToUtf8(f.GetSqlText()))});
      a.Argument = BindExpression(*f.FArguments[0], {&Context, Env.Parameters});
    }
    const TTdbDataType* arg = a.Argument ? &a.Argument->ResultType() : nullptr;
    switch (a.Function) {
      case TSqlStdFunctionId::sfCount: a.ResultType = GetDataType(ctInteger, true, 6); break;
      case TSqlStdFunctionId::sfSum:
      case TSqlStdFunctionId::sfAvg:
        if (arg == nullptr || !IsNumberType(*arg)) throw ETdbEngine(139);
        a.Whole = a.Function == TSqlStdFunctionId::sfSum && IsWholeType(*arg);
        // SUM over whole numbers stays BIGINT. Any other SUM, and every AVG, is a float.
        a.ResultType = a.Whole ? GetDataType(ctBigInt, true, 6) : GetDataType(ctFloat, true, 6);
        break;
      // MIN, MAX, FIRST and LAST take the argument's expression type. Without an argument they
      // take the null type.
      default: a.ResultType = arg != nullptr ? ExpressionType(arg) : GetNullType(); break;
    }
    Aggregates.push_back(std::move(a));
    Parameters.Names.push_back(name);
    Parameters.Values.emplace_back(Aggregates.back().ResultType);
  }

  void Accumulate(TAggregate& a, TAggregateState& s) {
    if (a.CountAll) {
      ++s.Count;
      return;
    }
    const TTdbDataValue& v = a.Argument->Evaluate();
    // NULL arguments are skipped and do not count. So AVG over 1, NULL and 2 gives Count 2, Sum 3
    // and the value 1.5.
    if (v.IsNull()) return;
    ++s.Count;
    switch (a.Function) {
      case TSqlStdFunctionId::sfSum:
      case TSqlStdFunctionId::sfAvg:
        if (a.Whole) {
          // The whole-number sum stops with error 81, which carries the BIGINT range, as soon as
          // adding a value would leave that range.
          if (__builtin_add_overflow(s.WholeSum, v.GetInteger(), &s.WholeSum))
            throw ETdbEngine(81, {Arg("SUM"), Arg("BIGINT"), Arg(std::to_string(INT64_MIN)), Arg(std::to_string(INT64_MAX))});
        } else {
          s.Sum += IsWholeType(v.Type()) ? static_cast<long double>(v.GetInteger()) : v.GetDouble();
        }
        break;
      case TSqlStdFunctionId::sfMin:
      case TSqlStdFunctionId::sfMax: {
        if (!s.Any) {
          s.Value = TTdbDataValue(a.ResultType);
          ConvertValue(v, s.Value);
        } else {
          // A comparison result of 1 is read as smaller and 3 as greater, as in the sort in
          // Finish. A new minimum replaces the kept value when it is smaller, and a new maximum
          // when it is greater.
          const int c = v.CompareTo(s.Value);
          if ((a.Function == TSqlStdFunctionId::sfMin && c == 1) || (a.Function == TSqlStdFunctionId::sfMax && c == 3))
            ConvertValue(v, s.Value);
        }
        break;
      }
      case TSqlStdFunctionId::sfFirst:
        if (!s.Any) {
          s.Value = TTdbDataValue(a.ResultType);
          ConvertValue(v, s.Value);
        }
        break;
      case TSqlStdFunctionId::sfLast:
        // LAST overwrites the value for every non-NULL argument, so the value of the latest row
        // read stays.
        s.Value = TTdbDataValue(a.ResultType);
        ConvertValue(v, s.Value);
        break;
      default: break;
    }
    s.Any = true;
  }

  void SetAggregateValues(const TGroup& g) {
    for (std::size_t i = 0; i < Aggregates.size(); ++i) {
      const TAggregate& a = Aggregates[i];
      const TAggregateState& s = g.States[i];
      TTdbDataValue& out = Parameters.Values[i];
      // Each value is remade from the result type before it is set. SUM or AVG over a group
      // without any non-NULL value is left as that fresh value, while COUNT gives 0.
      out = TTdbDataValue(a.ResultType);
      switch (a.Function) {
        case TSqlStdFunctionId::sfCount: out.SetInteger(s.Count); break;
        case TSqlStdFunctionId::sfSum:
          if (s.Count == 0) break;
          if (a.Whole)
            out.SetInteger(s.WholeSum);
          else
            out.SetDouble(static_cast<double>(s.Sum));
          break;
        case TSqlStdFunctionId::sfAvg:
          if (s.Count == 0) break;
          out.SetDouble(static_cast<double>(s.Sum / s.Count));
          break;
        default:
          if (s.Any) out = s.Value;
          break;
      }
    }
  }

  // The output record of the context's current row (the group's aggregates set).
  void FillOutput() {
    TTdbResultSet& r = *Result;
    // The record is zeroed and each field is cleared, so a column that is skipped or fails keeps
    // its cleared value.
    Record.assign(static_cast<std::size_t>(r.GetRecordSize()), 0);
    for (std::size_t i = 0; i < Outputs.size(); ++i) {
      const TTdbColumnDef& col = *r.Columns()[i];
      std::uint8_t* field = col.Field(Record.data());
      col.DataType->Clear(field);
      const TOutput& o = Outputs[i];
      TTdbDataValue target;
      target.SetReference(col.DataType, field);
      if (o.Expression) {
        try {
          ConvertValue(o.Expression->Evaluate(), target);
        } catch (const ETdbEngine&) {
          col.DataType->Clear(field);  // a failing expression shows NULL
        }
      } else {
        const TTdbQueryTable& t = Context.Table(static_cast<std::size_t>(o.Table));
        // A table that is not positioned on a record (record number 0) leaves its column cleared.
        if (t.RecNo == 0) continue;
        const TTdbColumnDef& base = *t.Relation->GetDefs().ColumnDefs[static_cast<std::size_t>(o.Column)];
        TTdbDataValue source;
        source.SetReference(base.DataType, const_cast<std::uint8_t*>(base.Field(t.Record)));
        ConvertValue(source, target);
      }
    }
  }

  std::vector<std::int32_t> CurrentRow() const {
    std::vector<std::int32_t> row;
    for (std::size_t t = 0; t < Context.Count(); ++t) row.push_back(Context.Table(t).RecNo);
    return row;
  }

  void PositionOn(const std::vector<std::int32_t>& row) {
    for (std::size_t t = 0; t < row.size(); ++t) Context.SetRecordNo(t, row[t]);
  }
};

bool TTdbGrouping::Needed(const TTdbSqlSelectExpression& select) {
  // DISTINCT, GROUP BY, HAVING or any aggregate in the select list needs grouping.
  if (select.FDistinct || !select.FGroupBy.empty() || select.FHaving) return true;
  for (const auto& e : select.FElements)
    if (e->FExpression && !AggregatesOf(*e->FExpression).empty()) return true;
  return false;
}

TTdbGrouping::TTdbGrouping(const TTdbCommandEnv& env, TTdbSqlSelectExpression& select, TTdbQueryContext& context)
    : FImpl(std::make_unique<TImpl>(env, select, context)) {
  TImpl& g = *FImpl;
  g.Distinct = select.FDistinct;
  bool aggregates = select.FHaving != nullptr;
  for (const auto& e : select.FElements)
    if (e->FExpression && !AggregatesOf(*e->FExpression).empty()) aggregates = true;
  g.Grouped = aggregates || !select.FGroupBy.empty();
  for (auto& k : select.FGroupBy) {
    // A GROUP BY item holding an aggregate raises 172. The keys are bound with the statement's
    // parameters and evaluated per row in AddRow.
    if (!AggregatesOf(*k).empty()) throw ETdbEngine(172, {Arg(WideToUtf8(k->GetSqlText()))});
    g.Keys.push_back(BindExpression(*k, {&context, env.Parameters}));
  }
}

TTdbGrouping::~TTdbGrouping() = default;

void TTdbGrouping::AddDataColumn(int table, int column) {
  TImpl& g = *FImpl;
  // A plain table column cannot stand in a grouped result, so its name is reported with 172.
  if (g.Grouped) {
    const auto& col = *g.Context.Table(static_cast<std::size_t>(table)).Relation->GetDefs().ColumnDefs[static_cast<std::size_t>(column)];
    throw ETdbEngine(172, {Arg(WideToUtf8(col.Name))});
  }
  TImpl::TOutput o;
  o.Table = table;
  o.Column = column;
  g.Outputs.push_back(std::move(o));
}

void TTdbGrouping::AddOutputColumn(TTdbSqlSelectElement& element, std::vector<std::unique_ptr<TTdbColumnDef>>& columns,
                                   std::vector<TTdbColumnOrigin>& origins, std::vector<std::u16string>& names) {
  TImpl& g = *FImpl;
  TTdbExpression& e = *element.FExpression;
  const std::u16string text = e.GetSqlText();
  const bool hasAggregate = !AggregatesOf(e).empty();
  // In a grouped query, an expression without an aggregate must match a GROUP BY item exactly as
  // written. Otherwise it raises 172.
  if (g.Grouped && !hasAggregate) {
    bool listed = false;
    for (const auto& k : g.Select.FGroupBy) listed = listed || k->IsSyntacticallyEqual(e);
    if (!listed) throw ETdbEngine(172, {Arg(WideToUtf8(text))});
  }
  TImpl::TOutput o;
  o.Expression = CompileExpression(g.Rewrite(e), g.Scope());
  const TTdbDataType* type = ExpressionType(&o.Expression->ResultType());
  if (IsNullType(*type)) throw ETdbEngine(144, {Arg(WideToUtf8(text))});
  // A column, or MAX, MIN, FIRST or LAST of one, takes the base column's name; the
  // picked value also its type (nullable: a group may have no value).
  std::u16string baseName = text.substr(0, kMaxColumnName);
  const TTdbSimpleFactor* picked = hasAggregate ? ColumnUnderPicking(e) : nullptr;
  const TTdbSimpleFactor* column = hasAggregate ? picked : PlainColumn(&e);
  const int slot = column != nullptr ? g.Context.FindColumn(column->FTableName, column->FColumnName) : -1;
  // Slots from kOuterSlot up are outer references of a subquery. Those keep the text name and the
  // expression's type.
  const bool own = slot >= 0 && slot < TTdbQueryContext::kOuterSlot;
  if (own) {
    const TTdbQueryTable& t = g.Context.Table(static_cast<std::size_t>(TTdbQueryContext::TableOfSlot(slot)));
    const TTdbColumnDef& base = *t.Relation->GetDefs().ColumnDefs[static_cast<std::size_t>(TTdbQueryContext::ColumnOfSlot(slot))];
    baseName = base.Name;
    // For MAX(a) over a non-record-id column, the result takes a's own type made nullable instead
    // of the expression type.
    if (picked != nullptr && base.GetColumnType() != ctRecordId) type = g.Context.ColumnType(slot)->GetNullableType(true);
  }
  const std::u16string name = UniqueColumnName(element.FLabel.empty() ? baseName : element.FLabel, names);
  names.push_back(name);
  columns.push_back(NewColumnDef(name, type));
  TTdbColumnOrigin origin;
  origin.Kind = hasAggregate ? qckAggregate : qckCalculated;
  origins.push_back(std::move(origin));
  g.Outputs.push_back(std::move(o));
}

void TTdbGrouping::Prepare(TTdbResultSet& result, TTdbSubQueryBinder* subQueries) {
  TImpl& g = *FImpl;
  g.Result = &result;
  if (!g.Select.FHaving) return;
  // The rewritten tree stays: subqueries in it are prepared from it and read it.
  TSqlParser parser(g.Rewrite(*g.Select.FHaving));
  parser.InitParsing(nullptr);
  g.HavingTree = parser.ParseCondition();
  parser.ParseEnd();
  TTdbEvalScope scope = g.Scope();
  scope.SubQueries = subQueries;
  g.Having = BindCondition(*g.HavingTree, scope);
}

void TTdbGrouping::AddRow() {
  TImpl& g = *FImpl;
  // The key is the concatenation, per GROUP BY value, of a marker byte (0 for NULL, 1 otherwise)
  // and then the field's n bytes. This is 1+n bytes per key, and a NULL stays apart from a value
  // whose bytes are all zero.
  std::string key;
  std::vector<TTdbDataValue> keyValues;
  if (g.Grouped) {
    for (auto& k : g.Keys) {
      const TTdbDataValue& v = k->Evaluate();
      keyValues.push_back(v);
      const auto size = static_cast<std::size_t>(v.Type().GetSize());
      if (v.IsNull()) {
        key.push_back('\0');
        key.append(size, '\0');
      } else {
        key.push_back('\1');
        // Rows fall into one group only when their raw field bytes are equal.
        key.append(reinterpret_cast<const char*>(v.Field()), size);
      }
    }
  } else {
    g.FillOutput();  // DISTINCT: the whole output row is the key
    key.assign(g.Record.begin(), g.Record.end());
  }
  // emplace inserts only a new key, and its value is the group's future position. A repeated key
  // finds the existing group.
  auto [it, added] = g.Index.emplace(std::move(key), g.Groups.size());
  if (added) {
    TImpl::TGroup group;
    group.Keys = std::move(keyValues);
    group.FirstRow = g.CurrentRow();
    group.States.resize(g.Aggregates.size());
    g.Groups.push_back(std::move(group));
  }
  TImpl::TGroup& group = g.Groups[it->second];
  // Every row, including the first row of a group, is accumulated into each of the group's
  // aggregate states.
  for (std::size_t i = 0; i < g.Aggregates.size(); ++i) g.Accumulate(g.Aggregates[i], group.States[i]);
}

void TTdbGrouping::Finish(TTdbResultSet& result) {
  TImpl& g = *FImpl;
  // Aggregates without GROUP BY give one row even over no rows.
  if (g.Groups.empty() && g.Grouped && g.Keys.empty()) {
    TImpl::TGroup group;
    group.FirstRow.assign(g.Context.Count(), 0);
    group.States.resize(g.Aggregates.size());
    g.Groups.push_back(std::move(group));
  }
  // The grouping columns are the order of the groups, NULL first; groups with keys
  // that compare equal (strings by collation) keep the order they were met in.
  std::stable_sort(g.Groups.begin(), g.Groups.end(), [](const TImpl::TGroup& a, const TImpl::TGroup& b) {
    for (std::size_t i = 0; i < a.Keys.size(); ++i) {
      const bool an = a.Keys[i].IsNull(), bn = b.Keys[i].IsNull();
      if (an || bn) {
        // A NULL key sorts before a non-NULL one, and two NULLs are taken as equal. With no keys
        // (DISTINCT), the comparator keeps the order in which rows were met.
        if (an != bn) return an;
        continue;
      }
      const int c = a.Keys[i].CompareTo(b.Keys[i]);
      if (c != 2) return c == 1;
    }
    return false;
  });
  for (const TImpl::TGroup& group : g.Groups) {
    // The context is moved to the group's first row before the aggregates are set, so that HAVING
    // and the outputs see both.
    g.PositionOn(group.FirstRow);
    g.SetAggregateValues(group);
    // Groups for which HAVING does not hold are dropped before their output row is filled.
    if (g.Having && !g.Having->Holds()) continue;
    g.FillOutput();
    result.AddStoredRow(g.Record.data());
  }
  // Groups and the index are emptied, so a later run starts from no groups.
  g.Groups.clear();
  g.Index.clear();
}

}  // namespace tdb

namespace tdb {
bool TTdbGrouping::Grouped() const { return FImpl->Grouped; }
}  // namespace tdb
