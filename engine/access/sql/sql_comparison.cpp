/*
 * Maps each comparison operator to the keyword or symbol used when conditions are printed.
 * tcoNone, tcoEqualNull and tcoFullTextRank fall to the default and yield "", which the condition
 * printer writes as an empty operator between two blanks.
 */
#include "engine/access/sql/sql_comparison.h"

namespace tdb {

const char* FindComparisonString(TTdbComparisonOperator op) {
  using O = TTdbComparisonOperator;
  switch (op) {
    case O::tcoIsNull: return "IS NULL";
    case O::tcoIsNotNull: return "IS NOT NULL";
    case O::tcoEqual: return "=";
    case O::tcoUnequal: return "<>";
    case O::tcoLess: return "<";
    case O::tcoLessOrEqual: return "<=";
    case O::tcoGreater: return ">";
    case O::tcoGreaterOrEqual: return ">=";
    case O::tcoIn: return "IN";
    case O::tcoBetween: return "BETWEEN";
    case O::tcoLike: return "LIKE";
    case O::tcoHas: return "HAS";
    case O::tcoContains: return "CONTAINS";
    case O::tcoExists: return "EXISTS";
    default: return "";
  }
}

}  // namespace tdb
