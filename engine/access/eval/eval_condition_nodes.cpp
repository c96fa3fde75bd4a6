/*
 * Evaluates bound conditions in three-valued logic: each node's Test gives True, False or Unknown,
 * and a NULL operand makes comparisons, BETWEEN, IN and LIKE Unknown while IS NULL reads it as a
 * plain value. Comparisons go through the TComparator the binder filled in, which orders strings
 * by the chosen collation, values that share a type object by that type, and other values by their
 * generic comparison. NOT swaps True and False, and AND and OR stop early once one operand settles
 * the outcome.
 */
#include "engine/access/eval/eval_condition_nodes.h"

#include "engine/storage/types/collation.h"
#include "engine/storage/types/string_match.h"

namespace tdb {
namespace {

using O = TTdbComparisonOperator;

TTdbTruth Truth(bool b) { return b ? TTdbTruth::True : TTdbTruth::False; }

// Turns a three-way result into the operator's outcome; tcoEqualNull holds on equality like
// tcoEqual.
bool Holds(O op, int c) {
  switch (op) {
    case O::tcoEqual: case O::tcoEqualNull: return c == 0;
    case O::tcoUnequal: return c != 0;
    case O::tcoLess: return c < 0;
    case O::tcoLessOrEqual: return c <= 0;
    case O::tcoGreater: return c > 0;
    case O::tcoGreaterOrEqual: return c >= 0;
    default: return false;
  }
}

}  // namespace

// Unknown stays Unknown; only True and False swap.
TTdbTruth Negate(TTdbTruth t) {
  if (t == TTdbTruth::Unknown) return t;
  return t == TTdbTruth::True ? TTdbTruth::False : TTdbTruth::True;
}

int TComparator::Compare(const TTdbDataValue& a, const TTdbDataValue& b) const {
  if (Collation != nullptr) {
    // Both values are read as wide or as ANSI text according to the flag set at binding.
    if (Wide) {
      const std::u16string x = a.GetWideString(), y = b.GetWideString();
      return Collation->Compare(x.data(), x.size(), y.data(), y.size());
    }
    const std::string x = a.GetAnsiString(), y = b.GetAnsiString();
    return Collation->Compare(x.data(), x.size(), y.data(), y.size());
  }
  // Two values of one type (a column against a literal or parameter typed by it, or
  // two columns of one type) compare by that type directly.
  if (&a.Type() == &b.Type()) {
    const int r = a.Type().CompareValues(a.Field(), b.Field());
    // The type's raw result is clamped, so 17 becomes 1.
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
  }
  return a.CompareTo(b) - 2;  // 1, 2, 3 -> -1, 0, 1
}

TTdbTruth TCompareNode::Test() {
  const TTdbDataValue& l = FLeft->Evaluate();
  // The right side is not evaluated once the left is NULL.
  if (l.IsNull()) return TTdbTruth::Unknown;
  const TTdbDataValue& r = FRight->Evaluate();
  if (r.IsNull()) return TTdbTruth::Unknown;
  return Truth(Holds(FOp, FCmp.Compare(l, r)));
}

TTdbTruth TBetweenNode::Test() {
  const TTdbDataValue& v = FValue->Evaluate();
  if (v.IsNull()) return TTdbTruth::Unknown;
  const TTdbDataValue& lo = FLow->Evaluate();
  TTdbTruth low = lo.IsNull() ? TTdbTruth::Unknown : Truth(FCmpLow.Compare(v, lo) >= 0);
  // Stops at the first failing bound: value 5 with low 7 gives False without evaluating high.
  if (low == TTdbTruth::False) return low;
  const TTdbDataValue& hi = FHigh->Evaluate();
  TTdbTruth high = hi.IsNull() ? TTdbTruth::Unknown : Truth(FCmpHigh.Compare(v, hi) <= 0);
  if (high == TTdbTruth::False) return high;
  // A NULL bound gives Unknown unless the other bound fails: value 5 between NULL and 3 gives
  // False, between NULL and 9 Unknown.
  return low == TTdbTruth::True && high == TTdbTruth::True ? TTdbTruth::True : TTdbTruth::Unknown;
}

TTdbTruth TInNode::Test() {
  const TTdbDataValue& v = FValue->Evaluate();
  if (v.IsNull()) return TTdbTruth::Unknown;
  bool unknown = false;
  for (auto& item : FItems) {
    const TTdbDataValue& x = item.Node->Evaluate();
    if (x.IsNull()) unknown = true;
    else if (item.Cmp.Compare(v, x) == 0) return TTdbTruth::True;
  }
  return unknown ? TTdbTruth::Unknown : TTdbTruth::False;
}

TTdbTruth TLikeNode::Test() {
  const TTdbDataValue& v = FValue->Evaluate();
  if (v.IsNull()) return TTdbTruth::Unknown;
  const std::u16string text = v.GetWideString();
  const TTdbDataValue& p = FPattern->Evaluate();
  if (p.IsNull()) return TTdbTruth::Unknown;
  if (!FSubstring) return Truth(LikeMatches(FCollation, text, p.GetWideString(), FEscape));
  // The wanted string as a LIKE pattern: its wildcards taken literally, any text around.
  std::u16string pattern = u"%";
  for (char16_t c : p.GetWideString()) {
    // Escapes wildcards and the backslash: a%b becomes %a\%b%.
    if (c == u'%' || c == u'_' || c == u'\\') pattern += u'\\';
    pattern += c;
  }
  pattern += u'%';
  return Truth(LikeMatches(FCollation, text, pattern, u'\\'));
}

TTdbTruth TJunctionNode::Test() {
  bool unknown = false;
  for (auto& op : FOperands) {
    const TTdbTruth t = op->Test();
    // Unknown is remembered while scanning goes on, because a later deciding operand still wins:
    // Unknown AND False gives False.
    if (t == TTdbTruth::Unknown) unknown = true;
    else if ((t == TTdbTruth::True) != FAnd) return t;  // AND meets False, OR meets True
  }
  if (unknown) return TTdbTruth::Unknown;
  return FAnd ? TTdbTruth::True : TTdbTruth::False;
}

TTdbTruth TNotNode::Test() { return Negate(FOperand->Test()); }

}  // namespace tdb
