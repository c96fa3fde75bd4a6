#pragma once
// Comparison operators of conditions.
#include <cstdint>

namespace tdb {

enum class TTdbComparisonOperator : std::uint8_t {
  tcoNone, tcoIsNull, tcoIsNotNull, tcoEqual, tcoEqualNull, tcoUnequal, tcoLess,
  tcoLessOrEqual, tcoGreater, tcoGreaterOrEqual, tcoIn, tcoBetween, tcoLike, tcoHas,
  tcoContains, tcoFullTextRank, tcoExists
};

// The SQL spelling of an operator; "" for those without one.
const char* FindComparisonString(TTdbComparisonOperator op);

}  // namespace tdb
