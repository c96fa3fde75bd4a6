#pragma once
// The dialect's 92 keywords. NUMERIC gives the token of NULL.
#include <optional>
#include <string>

#include "engine/access/sql/sql_token_type.h"

namespace tdb {

constexpr int kSqlKeywordCount = 92;

// The token of a keyword, given in upper case; nothing for other words.
std::optional<TSqlTokenType> FindSqlKeyword(const std::u16string& upperWord);

}  // namespace tdb
