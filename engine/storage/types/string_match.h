#pragma once
// LIKE patterns: "%" stands for any run of characters (also none), "_" for exactly one;
// the escape character, when given, makes the character after it stand for itself.
// Characters are compared with a collation, one by one: two characters match when
// the collation finds the one-character strings equal (so the engine's own collation
// matches without regard to case, and "ü" only with "ü" or "Ü").
//
// The match takes time proportional to text length × pattern length / 64 whatever the
// pattern: no backtracking.
#include <string_view>

namespace tdb {

class TTdbCollation;

// escape: the escape character, or -1 for none. An escape character at the end of the
// pattern stands for itself.
bool LikeMatches(const TTdbCollation& collation, std::u16string_view text,
                 std::u16string_view pattern, int escape);

}  // namespace tdb
