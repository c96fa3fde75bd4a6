/*
 * Maps upper-case words to keyword tokens through a constant table kept in word order and searched
 * by binary search. The table size is checked at compile time against kSqlKeywordCount, so adding
 * or removing a keyword means changing both. Some words share one token, such as ASC and
 * ASCENDING, or DESC and DESCENDING.
 */
#include "engine/access/sql/sql_keywords.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace tdb {
namespace {

// One table entry: the keyword text in upper case and the token reported for it. A string_view
// lets the table be constexpr without allocating.
struct TKeyword {
  std::u16string_view Word;
  TSqlTokenType Token;
};

// Sorted by word for binary search.
constexpr TKeyword kKeywords[] = {
    {u"ACTION", TSqlTokenType::sqltAction},
    {u"ADD", TSqlTokenType::sqltAdd},
    {u"ALL", TSqlTokenType::sqltAll},
    {u"ALTER", TSqlTokenType::sqltAlter},
    {u"AND", TSqlTokenType::sqltAnd},
    {u"ANY", TSqlTokenType::sqltAny},
    {u"AS", TSqlTokenType::sqltAs},
    {u"ASC", TSqlTokenType::sqltAsc},
    {u"ASCENDING", TSqlTokenType::sqltAsc},
    {u"AT", TSqlTokenType::sqltAt},
    {u"BETWEEN", TSqlTokenType::sqltBetween},
    {u"BOTH", TSqlTokenType::sqltBoth},
    {u"BY", TSqlTokenType::sqltBy},
    {u"CASCADE", TSqlTokenType::sqltCascade},
    {u"CASE", TSqlTokenType::sqltCase},
    {u"CHECK", TSqlTokenType::sqltCheck},
    {u"COLLATE", TSqlTokenType::sqltCollate},
    {u"COLUMN", TSqlTokenType::sqltColumn},
    {u"CONSTRAINT", TSqlTokenType::sqltConstraint},
    {u"CONTAINING", TSqlTokenType::sqltContaining},
    {u"CONTAINS", TSqlTokenType::sqltContains},
    {u"CORRESPONDING", TSqlTokenType::sqltCorresponding},
    {u"CREATE", TSqlTokenType::sqltCreate},
    {u"CROSS", TSqlTokenType::sqltCross},
    {u"DAT", TSqlTokenType::sqltDat},
    {u"DEFAULT", TSqlTokenType::sqltDefault},
    {u"DELETE", TSqlTokenType::sqltDelete},
    {u"DESC", TSqlTokenType::sqltDesc},
    {u"DESCENDING", TSqlTokenType::sqltDesc},
    {u"DICTIONARY", TSqlTokenType::sqltDictionary},
    {u"DISTINCT", TSqlTokenType::sqltDistinct},
    {u"DIV", TSqlTokenType::sqltDiv},
    {u"DROP", TSqlTokenType::sqltDrop},
    {u"ELSE", TSqlTokenType::sqltElse},
    {u"ENCRYPTION", TSqlTokenType::sqltEncryption},
    {u"END", TSqlTokenType::sqltEnd},
    {u"ESCAPE", TSqlTokenType::sqltEscape},
    {u"EXCEPT", TSqlTokenType::sqltExcept},
    {u"EXISTS", TSqlTokenType::sqltExists},
    {u"FALSE", TSqlTokenType::sqltFalse},
    {u"FOR", TSqlTokenType::sqltFor},
    {u"FOREIGN", TSqlTokenType::sqltForeign},
    {u"FROM", TSqlTokenType::sqltFrom},
    {u"FULL", TSqlTokenType::sqltFull},
    {u"FULLTEXTINDEX", TSqlTokenType::sqltFulltextIndex},
    {u"GROUP", TSqlTokenType::sqltGroup},
    {u"HAS", TSqlTokenType::sqltHas},
    {u"HAVING", TSqlTokenType::sqltHaving},
    {u"IN", TSqlTokenType::sqltIn},
    {u"INDEX", TSqlTokenType::sqltIndex},
    {u"INNER", TSqlTokenType::sqltInner},
    {u"INSERT", TSqlTokenType::sqltInsert},
    {u"INTERSECT", TSqlTokenType::sqltIntersect},
    {u"INTO", TSqlTokenType::sqltInto},
    {u"IS", TSqlTokenType::sqltIs},
    {u"JOIN", TSqlTokenType::sqltJoin},
    {u"KEY", TSqlTokenType::sqltKey},
    {u"LEADING", TSqlTokenType::sqltLeading},
    {u"LEFT", TSqlTokenType::sqltLeft},
    {u"LEVEL", TSqlTokenType::sqltLevel},
    {u"LIKE", TSqlTokenType::sqltLike},
    {u"MOD", TSqlTokenType::sqltMod},
    {u"MODIFY", TSqlTokenType::sqltModify},
    {u"NO", TSqlTokenType::sqltNo},
    {u"NOT", TSqlTokenType::sqltNot},
    {u"NULL", TSqlTokenType::sqltNull},
    {u"NUMERIC", TSqlTokenType::sqltNull},
    {u"ON", TSqlTokenType::sqltOn},
    {u"OR", TSqlTokenType::sqltOr},
    {u"ORDER", TSqlTokenType::sqltOrder},
    {u"OUTER", TSqlTokenType::sqltOuter},
    {u"PASSWORD", TSqlTokenType::sqltPassword},
    {u"PRECISION", TSqlTokenType::sqltPrecision},
    {u"PRIMARY", TSqlTokenType::sqltPrimary},
    {u"REFERENCES", TSqlTokenType::sqltReferences},
    {u"RENAME", TSqlTokenType::sqltRename},
    {u"RIGHT", TSqlTokenType::sqltRight},
    {u"SELECT", TSqlTokenType::sqltSelect},
    {u"SET", TSqlTokenType::sqltSet},
    {u"SOME", TSqlTokenType::sqltSome},
    {u"TABLE", TSqlTokenType::sqltTable},
    {u"THEN", TSqlTokenType::sqltThen},
    {u"TO", TSqlTokenType::sqltTo},
    {u"TOP", TSqlTokenType::sqltTop},
    {u"TRAILING", TSqlTokenType::sqltTrailing},
    {u"TRUE", TSqlTokenType::sqltTrue},
    {u"UNION", TSqlTokenType::sqltUnion},
    {u"UNIQUE", TSqlTokenType::sqltUnique},
    {u"UPDATE", TSqlTokenType::sqltUpdate},
    {u"VALUES", TSqlTokenType::sqltValues},
    {u"WHEN", TSqlTokenType::sqltWhen},
    {u"WHERE", TSqlTokenType::sqltWhere},
};
// Stops the build if the table and kSqlKeywordCount disagree in size. It does not check the order
// that lower_bound relies on, so a word out of place may not be found.
static_assert(std::size(kKeywords) == kSqlKeywordCount);

}  // namespace

// The comparison is by exact code units, so the caller must upper-case the word first; "select" in
// lower case returns nothing.
std::optional<TSqlTokenType> FindSqlKeyword(const std::u16string& upperWord) {
  const std::u16string_view w(upperWord);
  // lower_bound gives the first entry that is not below w. For "ASCX" that is "AT", because
  // ASCENDING sorts before ASCX and ASCX before AT. The equality test below then fails, so nothing
  // is returned.
  auto it = std::lower_bound(std::begin(kKeywords), std::end(kKeywords), w,
                             [](const TKeyword& k, std::u16string_view v) { return k.Word < v; });
  // A hit needs both a position inside the table and an exact match. Words above WHERE, such as
  // "ZONE", give the end position.
  if (it != std::end(kKeywords) && it->Word == w) return it->Token;
  return std::nullopt;
}

}  // namespace tdb
