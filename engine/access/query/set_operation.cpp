/*
 * Builds a tree of set parts from a parsed table expression and computes it. MakeSetPart folds the
 * UNION/EXCEPT chain from the left over terms, and MakeTermPart folds each term's INTERSECT chain
 * the same way, so INTERSECT binds tighter than UNION and EXCEPT. A leaf is a TSelectPart running
 * a select block; a parenthesized primitive recurses into a whole expression. Prepare must run
 * before Compute: it prepares both sides first, then fixes the column maps and lays out the part's
 * own nullable columns. Compute pulls both sides' rows, converts them into the combined layout and
 * combines them by comparing bytes.
 */
#include "engine/access/query/set_operation.h"

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "engine/access/eval/eval_convert.h"
#include "engine/access/schema/index_names.h"
#include "engine/access/sql/sql_query_tree.h"
#include "engine/storage/errors/exceptions.h"
#include "engine/storage/types/win1252.h"

namespace tdb {
namespace {

using TRecord = std::vector<std::uint8_t>;

// Each copied column gets the nullable form of its type, except a record-id column, which becomes
// a nullable integer; RecordSize is whatever LayoutColumns returns for the new columns.
void CopyColumnsNullable(const std::vector<const TTdbColumnDef*>& from, TTdbSetPart& part) {
  std::vector<TTdbColumnDef*> raw;
  for (const TTdbColumnDef* c : from) {
    const TTdbDataType* type =
        c->GetColumnType() == ctRecordId ? GetDataType(ctInteger, true, 6) : c->DataType->GetNullableType(true);
    part.Columns.push_back(NewColumnDef(c->Name, type));
    raw.push_back(part.Columns.back().get());
  }
  part.RecordSize = LayoutColumns(raw);
}

// A SELECT (or TABLE name) computed by its select block.
class TSelectPart final : public TTdbSetPart {
 public:
  TSelectPart(const TTdbCommandEnv& env, TTdbSqlTablePrimitive& primitive) {
    // For TABLE name, FOwned receives the syntax tree built here, and the block keeps a reference
    // to that tree.
    TTdbSqlSelectExpression* select = SelectOfPrimitive(primitive, FOwned);
    FBlock = std::make_unique<TTdbSelectBlock>(env, *select);
  }
  void Prepare() override {
    // No ORDER BY is passed, so the block's rows come in the order found; the part's columns are
    // the block's result columns made nullable.
    FBlock->Prepare(nullptr);
    std::vector<const TTdbColumnDef*> cols;
    for (const auto& c : FBlock->Result().Columns()) cols.push_back(c.get());
    CopyColumnsNullable(cols, *this);
  }
  void Compute(TTdbRowSet& out) override {
    FBlock->Compute();
    TTdbResultSet& r = FBlock->Result();
    TRecord rec(static_cast<std::size_t>(r.GetRecordSize()));
    // Result rows are numbered from 1 through RowCount.
    for (std::int32_t n = 1; n <= r.RowCount(); ++n) {
      r.ReadRecord(n, rec.data());
      TRecord row(static_cast<std::size_t>(RecordSize), 0);
      for (std::size_t i = 0; i < Columns.size(); ++i) {
        const TTdbColumnDef& from = *r.Columns()[i];
        const TTdbColumnDef& to = *Columns[i];
        TTdbDataValue src, dst;
        src.SetReference(from.DataType, from.Field(rec.data()));
        dst.SetReference(to.DataType, to.Field(row.data()));
        to.DataType->Clear(to.Field(row.data()));
        ConvertValue(src, dst);
      }
      out.Rows.push_back(std::move(row));
    }
  }
  void GetTouchedRelations(std::vector<int>& read) const override { FBlock->GetTouchedRelations(read); }

 private:
  // Declared before FBlock, so it is destroyed after the block that refers to its tree.
  std::unique_ptr<TTdbSqlSelectExpression> FOwned;
  std::unique_ptr<TTdbSelectBlock> FBlock;
};

enum class TSetOp { Union, Except, Intersect };

class TCombinedPart final : public TTdbSetPart {
 public:
  TCombinedPart(std::unique_ptr<TTdbSetPart> left, std::unique_ptr<TTdbSetPart> right, TSetOp op,
                const TTdbSqlSetOptions& options)
      : FLeft(std::move(left)), FRight(std::move(right)), FOp(op), FOptions(options) {}

  void Prepare() override {
    // Both sides are prepared first because the column maps below need their columns.
    FLeft->Prepare();
    FRight->Prepare();
    auto indexIn = [](const TTdbSetPart& p, const std::u16string& name) {
      for (std::size_t i = 0; i < p.Columns.size(); ++i)
        if (SameEngineName(p.Columns[i]->Name, name)) return static_cast<int>(i);
      return -1;
    };
    if (FOptions.Corresponding) {
      // CORRESPONDING BY uses its names as listed; plain CORRESPONDING takes the left columns also
      // found on the right, in left order. Example: left (a,b,c), right (c,a) gives names a,c,
      // FLeftMap {0,2} and FRightMap {1,0}.
      std::vector<std::u16string> names = FOptions.CorrespondingBy;
      if (names.empty())
        for (const auto& c : FLeft->Columns)
          if (indexIn(*FRight, c->Name) >= 0) names.push_back(c->Name);
      for (const std::u16string& n : names) {
        const int l = indexIn(*FLeft, n), r = indexIn(*FRight, n);
        // A listed name missing on either side is engine error 50.
        if (l < 0 || r < 0) throw ETdbEngine(50, {Arg(WideToUtf8(n))});
        FLeftMap.push_back(l);
        FRightMap.push_back(r);
      }
    } else {
      // Without CORRESPONDING, columns pair by position and the counts must match (engine error
      // 57).
      if (FLeft->Columns.size() != FRight->Columns.size()) throw ETdbEngine(57);
      for (std::size_t i = 0; i < FLeft->Columns.size(); ++i) {
        FLeftMap.push_back(static_cast<int>(i));
        FRightMap.push_back(static_cast<int>(i));
      }
    }
    std::vector<const TTdbColumnDef*> cols;
    for (int i : FLeftMap) cols.push_back(FLeft->Columns[static_cast<std::size_t>(i)].get());
    // The combined columns are the mapped left columns, made nullable, in map order.
    CopyColumnsNullable(cols, *this);
    // Both sides must compare: the right side's types convert to the left side's.
    for (std::size_t i = 0; i < FRightMap.size(); ++i) {
      const TTdbDataType& r = *FRight->Columns[static_cast<std::size_t>(FRightMap[i])]->DataType;
      const TTdbDataType& l = *Columns[i]->DataType;
      // Engine error 44 names the failing pair as "right type->left type".
      if (!l.CanCompareTo(r)) throw ETdbEngine(44, {Arg(r.GetSqlName() + "->" + l.GetSqlName())});
    }
  }

  void Compute(TTdbRowSet& out) override {
    TTdbRowSet left, right;
    FLeft->Compute(left);
    FRight->Compute(right);
    // Both sides are converted into this part's layout, so rows from either side compare byte for
    // byte.
    std::vector<TRecord> l = Convert(left, *FLeft, FLeftMap), r = Convert(right, *FRight, FRightMap);
    // Rows compare by their bytes (NULLs cleared, so equal rows have equal bytes).
    auto key = [](const TRecord& row) { return std::string(row.begin(), row.end()); };
    std::map<std::string, std::int64_t> rightCount;
    // The right side counted as a multiset: key bytes to the number of copies.
    for (const TRecord& row : r) ++rightCount[key(row)];
    std::set<std::string> seen;
    auto emit = [&](TRecord row) {
      // Without ALL, a row whose bytes were already emitted is dropped, across both sides for
      // UNION. Example: left {1,1}, right {1,2} gives 1,2; with ALL it gives 1,1,1,2.
      if (!FOptions.All && !seen.insert(key(row)).second) return;
      out.Rows.push_back(std::move(row));
    };
    switch (FOp) {
      case TSetOp::Union:
        for (TRecord& row : l) emit(std::move(row));
        for (TRecord& row : r) emit(std::move(row));
        break;
      case TSetOp::Except:
        for (TRecord& row : l) {
          auto it = rightCount.find(key(row));
          if (it != rightCount.end() && it->second > 0) {
            // With ALL each right copy cancels one left copy: left {1,1,1}, right {1} gives 1,1.
            // Without ALL the count is never used up, so every matching left copy is removed.
            if (FOptions.All) --it->second;
            continue;
          }
          emit(std::move(row));
        }
        break;
      case TSetOp::Intersect:
        for (TRecord& row : l) {
          auto it = rightCount.find(key(row));
          // A left row survives only while unused right copies remain. With ALL, left {1,1,1} and
          // right {1,1} give 1,1; without ALL the counts stay and emit keeps 1 once.
          if (it == rightCount.end() || it->second == 0) continue;
          if (FOptions.All) --it->second;
          emit(std::move(row));
        }
        break;
    }
  }

  void GetTouchedRelations(std::vector<int>& read) const override {
    FLeft->GetTouchedRelations(read);
    FRight->GetTouchedRelations(read);
  }

 private:
  // Rows of a side in this part's layout (NULLs with every value byte cleared, so equal
  // rows have equal bytes).
  std::vector<TRecord> Convert(TTdbRowSet& rows, TTdbSetPart& side, const std::vector<int>& map) {
    std::vector<TRecord> out;
    for (TRecord& rec : rows.Rows) {
      TRecord row(static_cast<std::size_t>(RecordSize), 0);
      for (std::size_t i = 0; i < map.size(); ++i) {
        // map[i] picks the side's column that feeds this part's column i.
        const TTdbColumnDef& from = *side.Columns[static_cast<std::size_t>(map[i])];
        const TTdbColumnDef& to = *Columns[i];
        TTdbDataValue src, dst;
        src.SetReference(from.DataType, from.Field(rec.data()));
        if (src.IsNull()) continue;
        dst.SetReference(to.DataType, to.Field(row.data()));
        ConvertValue(src, dst);
      }
      out.push_back(std::move(row));
    }
    return out;
  }

  std::unique_ptr<TTdbSetPart> FLeft, FRight;
  TSetOp FOp;
  TTdbSqlSetOptions FOptions;
  std::vector<int> FLeftMap, FRightMap;
};

std::unique_ptr<TTdbSetPart> MakeTermPart(const TTdbCommandEnv& env, TTdbSqlTableTerm& term);

std::unique_ptr<TTdbSetPart> MakePrimitivePart(const TTdbCommandEnv& env, TTdbSqlTablePrimitive& primitive) {
  // A parenthesized primitive holds a whole table expression, so it may nest UNION or EXCEPT
  // inside an INTERSECT chain.
  if (auto* p = dynamic_cast<TTdbSqlParenthesizedPrimitive*>(&primitive)) return MakeSetPart(env, *p->FExpression);
  return std::make_unique<TSelectPart>(env, primitive);
}

// The chains nest to the right in the tree; they combine from the left.
std::unique_ptr<TTdbSetPart> MakeTermPart(const TTdbCommandEnv& env, TTdbSqlTableTerm& term) {
  auto part = MakePrimitivePart(env, *term.FPrimitive);
  // Example: A INTERSECT B INTERSECT C becomes ((A∩B)∩C), each step taking the options of its
  // link; the loop stops at the first term not marked as intersecting.
  for (TTdbSqlTableTerm* t = &term; t->FIntersect && t->FNext; t = t->FNext.get())
    part = std::make_unique<TCombinedPart>(std::move(part), MakePrimitivePart(env, *t->FNext->FPrimitive),
                                           TSetOp::Intersect, t->FOptions);
  return part;
}

}  // namespace

TTdbSqlSelectExpression* SelectOfPrimitive(TTdbSqlTablePrimitive& primitive,
                                           std::unique_ptr<TTdbSqlSelectExpression>& owned) {
  // A SELECT primitive is used as is; any primitive that is neither SELECT nor TABLE name gives
  // null.
  if (auto* s = dynamic_cast<TTdbSqlSelectExpression*>(&primitive)) return s;
  if (auto* t = dynamic_cast<TTdbSqlTableSimplePrimitive*>(&primitive)) {
    // TABLE name reads like SELECT * FROM name.
    owned = std::make_unique<TTdbSqlSelectExpression>();
    // The built select has a single default-made element and one table reference naming the table.
    owned->FElements.push_back(std::make_unique<TTdbSqlSelectElement>());
    auto ref = std::make_unique<TTdbSqlTableReference>();
    ref->FTableName = t->FTableName;
    owned->FTableReferences.push_back(std::move(ref));
    return owned.get();
  }
  return nullptr;
}

std::unique_ptr<TTdbSetPart> MakeSetPart(const TTdbCommandEnv& env, TTdbSqlTableExpression& expression) {
  auto part = MakeTermPart(env, *expression.FTerm);
  // Example: A UNION B EXCEPT C becomes (A∪B) EXCEPT C, each term already folded over its
  // INTERSECT chain.
  for (TTdbSqlTableExpression* e = &expression; e->FOperator != TTdbSqlSetOperator::ssoNone && e->FNext;
       e = e->FNext.get()) {
    // Any operator other than ssoUnion is taken as EXCEPT.
    const TSetOp op = e->FOperator == TTdbSqlSetOperator::ssoUnion ? TSetOp::Union : TSetOp::Except;
    part = std::make_unique<TCombinedPart>(std::move(part), MakeTermPart(env, *e->FNext->FTerm), op, e->FOptions);
  }
  return part;
}

}  // namespace tdb
