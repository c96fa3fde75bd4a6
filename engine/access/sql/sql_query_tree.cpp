/*
 * Turns parsed query trees back into dialect text and walks their child nodes. Each GetSqlText
 * writes its own keywords and calls GetSqlText on its children. Names are quoted through
 * QuoteSqlName, and paths through QuoteSqlString. Join brackets are placed so that the parser's
 * grouping of joins is kept. VisitChildren passes each child to Visit in the order the children
 * appear in the text.
 */
#include "engine/access/sql/sql_query_tree.h"

#include "engine/access/sql/sql_print.h"
#include "engine/access/sql/sql_text.h"
#include "engine/access/sql/sql_tree.h"

namespace tdb {

// Joins the raw parts with dots and quotes nothing, so the position "2" or the name "t.col" comes
// out as stored.
std::u16string TTdbSqlSortSpecification::ColumnNameOrIdx() const {
  std::u16string out;
  for (size_t i = 0; i < FNameParts.size(); ++i) {
    if (i) out += u".";
    out += FNameParts[i];
  }
  return out;
}

// Names are quoted, while a position is written as its bare digits. A descending sort gets DESC
// and any other sort gets no keyword, which ReadSortSpecification accepts.
std::u16string TTdbSqlSortSpecification::GetSqlText() const {
  std::u16string out;
  for (size_t i = 0; i < FNameParts.size(); ++i) {
    if (i) out += u".";
    out += FIsNumber ? FNameParts[i] : QuoteSqlName(FNameParts[i]);
  }
  return FAscending ? out : out + u" DESC";
}

// Non-empty text starts with a space, so callers append it directly after the operator keyword. An
// empty CorrespondingBy prints CORRESPONDING without BY.
std::u16string TTdbSqlSetOptions::Text() const {
  std::u16string out;
  if (All) out += u" ALL";
  if (Corresponding) {
    out += u" CORRESPONDING";
    if (!CorrespondingBy.empty()) out += u" BY (" + JoinSqlNames(CorrespondingBy) + u")";
  }
  return out;
}

TTdbSqlTableExpression::TTdbSqlTableExpression() = default;
TTdbSqlTableExpression::~TTdbSqlTableExpression() = default;

// The operator is written only when a next expression exists, and any operator other than EXCEPT
// is written as UNION.
std::u16string TTdbSqlTableExpression::GetSqlText() const {
  std::u16string out = FTerm ? FTerm->GetSqlText() : u"";
  if (FNext) {
    out += FOperator == TTdbSqlSetOperator::ssoExcept ? u" EXCEPT" : u" UNION";
    out += FOptions.Text() + u" " + FNext->GetSqlText();
  }
  return out;
}

void TTdbSqlTableExpression::VisitChildren(const TTdbSqlNodeVisitor& visit) {
  Visit(FTerm, visit);
  Visit(FNext, visit);
}

TTdbSqlTableTerm::TTdbSqlTableTerm() = default;
TTdbSqlTableTerm::~TTdbSqlTableTerm() = default;

std::u16string TTdbSqlTableTerm::GetSqlText() const {
  std::u16string out = FPrimitive ? FPrimitive->GetSqlText() : u"";
  if (FNext) out += u" INTERSECT" + FOptions.Text() + u" " + FNext->GetSqlText();
  return out;
}

void TTdbSqlTableTerm::VisitChildren(const TTdbSqlNodeVisitor& visit) {
  Visit(FPrimitive, visit);
  Visit(FNext, visit);
}

std::u16string TTdbSqlTableSimplePrimitive::GetSqlText() const {
  return u"TABLE " + QuoteSqlName(FTableName);
}

TTdbSqlParenthesizedPrimitive::TTdbSqlParenthesizedPrimitive() = default;
TTdbSqlParenthesizedPrimitive::~TTdbSqlParenthesizedPrimitive() = default;

std::u16string TTdbSqlParenthesizedPrimitive::GetSqlText() const {
  std::u16string out = u"(";
  if (FExpression) out += FExpression->GetSqlText();
  out += u")";
  return out;
}

void TTdbSqlParenthesizedPrimitive::VisitChildren(const TTdbSqlNodeVisitor& visit) {
  Visit(FExpression, visit);
}

TTdbSqlSelectElement::TTdbSqlSelectElement() = default;
TTdbSqlSelectElement::~TTdbSqlSelectElement() = default;

// IsAllColumns is checked first; a remaining element without an expression is then a t.* element.
std::u16string TTdbSqlSelectElement::GetSqlText() const {
  if (IsAllColumns()) return u"*";
  if (!FExpression) return QuoteSqlName(FTableName) + u".*";
  std::u16string out = FExpression->GetSqlText();
  if (!FLabel.empty()) out += u" AS " + QuoteSqlName(FLabel);
  return out;
}

void TTdbSqlSelectElement::VisitChildren(const TTdbSqlNodeVisitor& visit) {
  Visit(FExpression, visit);
}

TTdbSqlTableReference::TTdbSqlTableReference() = default;
TTdbSqlTableReference::~TTdbSqlTableReference() = default;

// A plain table is written as a quoted path or name followed by its alias. For the tree a JOIN (b
// JOIN c ON x) ON y, the right-side join is bracketed, so the text reads back through
// ReadTableReference's bracket branch into the same tree.
std::u16string TTdbSqlTableReference::GetSqlText() const {
  if (!IsJoin()) {
    std::u16string out = FTableIsPath ? QuoteSqlString(FTableName) : QuoteSqlName(FTableName);
    if (!FAlias.empty()) out += u" " + QuoteSqlName(FAlias);
    return out;
  }
  // The left side is written bare because joins chain to the left when read. "a JOIN b ON x LEFT
  // JOIN c ON y" therefore prints in the same order and groups the same way.
  std::u16string out = FLeft ? FLeft->GetSqlText() : u"";
  switch (FJoinType) {
    case TTdbJoinType::tjtCrossJoin: out += u" CROSS JOIN "; break;
    case TTdbJoinType::tjtLeftOuterJoin: out += u" LEFT OUTER JOIN "; break;
    case TTdbJoinType::tjtRightOuterJoin: out += u" RIGHT OUTER JOIN "; break;
    case TTdbJoinType::tjtFullOuterJoin: out += u" FULL OUTER JOIN "; break;
    default: out += u" JOIN "; break;
  }
  // A join on the right side is bracketed: written bare, the joins after it would bind
  // to it instead of to this join.
  if (FRight && FRight->IsJoin()) out += u"(" + FRight->GetSqlText() + u")";
  else if (FRight) out += FRight->GetSqlText();
  // Only joins with a condition print ON; cross joins from the parser carry none.
  if (FOnCondition) out += u" ON " + FOnCondition->GetSqlText();
  return out;
}

void TTdbSqlTableReference::VisitChildren(const TTdbSqlNodeVisitor& visit) {
  Visit(FLeft, visit);
  Visit(FRight, visit);
  Visit(FOnCondition, visit);
}

TTdbSqlSelectExpression::TTdbSqlSelectExpression() = default;
TTdbSqlSelectExpression::~TTdbSqlSelectExpression() = default;

std::u16string TTdbSqlSelectExpression::GetSqlText() const {
  std::u16string out = u"SELECT ";
  // The TOP count is printed from the stored 32-bit value, not from the original token text.
  if (FHasTop) out += u"TOP " + Utf8ToWide(std::to_string(FTopCount)) + u" ";
  if (FDistinct) out += u"DISTINCT ";
  for (size_t i = 0; i < FElements.size(); ++i) {
    if (i) out += u", ";
    out += FElements[i]->GetSqlText();
  }
  out += u" FROM ";
  for (size_t i = 0; i < FTableReferences.size(); ++i) {
    if (i) out += u", ";
    out += FTableReferences[i]->GetSqlText();
  }
  if (FWhere) out += u" WHERE " + FWhere->GetSqlText();
  // GROUP BY is written only when the list has entries.
  if (!FGroupBy.empty()) {
    out += u" GROUP BY ";
    for (size_t i = 0; i < FGroupBy.size(); ++i) {
      if (i) out += u", ";
      out += FGroupBy[i]->GetSqlText();
    }
  }
  if (FHaving) out += u" HAVING " + FHaving->GetSqlText();
  return out;
}

void TTdbSqlSelectExpression::VisitChildren(const TTdbSqlNodeVisitor& visit) {
  for (auto& e : FElements) Visit(e, visit);
  for (auto& r : FTableReferences) Visit(r, visit);
  Visit(FWhere, visit);
  for (auto& g : FGroupBy) Visit(g, visit);
  Visit(FHaving, visit);
}

TTdbSqlQuery::TTdbSqlQuery() = default;
TTdbSqlQuery::~TTdbSqlQuery() = default;

// ORDER BY follows the whole table expression, which is where ReadQuery reads it.
std::u16string TTdbSqlQuery::GetSqlText() const {
  std::u16string out = FTableExpression ? FTableExpression->GetSqlText() : u"";
  if (!FOrderBy.empty()) {
    out += u" ORDER BY ";
    for (size_t i = 0; i < FOrderBy.size(); ++i) {
      if (i) out += u", ";
      out += FOrderBy[i]->GetSqlText();
    }
  }
  return out;
}

void TTdbSqlQuery::VisitChildren(const TTdbSqlNodeVisitor& visit) {
  Visit(FTableExpression, visit);
  for (auto& s : FOrderBy) Visit(s, visit);
}

}  // namespace tdb
