/*
 * Prints DELETE, UPDATE and INSERT nodes back as SQL text and lists their child nodes for
 * visitors. All three name their table through TableText, which quotes it as a string literal when
 * FTableIsPath is set and as a name otherwise.
 */
#include "engine/access/sql/sql_dml_tree.h"

#include "engine/access/sql/sql_print.h"
#include "engine/access/sql/sql_tree.h"

namespace tdb {

std::u16string TTdbSqlWriteCommand::TableText() const {
  return FTableIsPath ? QuoteSqlString(FTableName) : QuoteSqlName(FTableName);
}

TTdbSqlDeleteCommand::TTdbSqlDeleteCommand() = default;
TTdbSqlDeleteCommand::~TTdbSqlDeleteCommand() = default;

std::u16string TTdbSqlDeleteCommand::GetSqlText() const {
  std::u16string out = u"DELETE FROM " + TableText();
  if (FWhere) out += u" WHERE " + FWhere->GetSqlText();
  return out;
}

void TTdbSqlDeleteCommand::VisitChildren(const TTdbSqlNodeVisitor& visit) {
  Visit(FWhere, visit);
}

TTdbSqlUpdateCommand::TTdbSqlUpdateCommand() = default;
TTdbSqlUpdateCommand::~TTdbSqlUpdateCommand() = default;

std::u16string TTdbSqlUpdateCommand::GetSqlText() const {
  std::u16string out = u"UPDATE " + TableText() + u" SET ";
  for (size_t i = 0; i < FAssignments.size(); ++i) {
    const auto& a = FAssignments[i];
    if (i) out += u", ";
    out += QuoteSqlName(a.Column) + u" = ";
    // A subquery takes precedence over Value and is wrapped in parentheses; with neither set the
    // assignment ends after " = ".
    if (a.SubQuery) {
      out += u"(";
      out += a.SubQuery->GetSqlText();
      out += u")";
    }
    else if (a.Value) out += a.Value->GetSqlText();
  }
  if (FWhere) out += u" WHERE " + FWhere->GetSqlText();
  return out;
}

void TTdbSqlUpdateCommand::VisitChildren(const TTdbSqlNodeVisitor& visit) {
  // Each assignment's value is visited before its subquery, and the WHERE condition comes last,
  // matching print order.
  for (auto& a : FAssignments) {
    Visit(a.Value, visit);
    Visit(a.SubQuery, visit);
  }
  Visit(FWhere, visit);
}

TTdbSqlInsertCommand::TTdbSqlInsertCommand() = default;
TTdbSqlInsertCommand::~TTdbSqlInsertCommand() = default;

std::u16string TTdbSqlInsertCommand::GetSqlText() const {
  std::u16string out = u"INSERT INTO " + TableText();
  if (!FColumns.empty()) out += u" (" + JoinSqlNames(FColumns) + u")";
  // A source query replaces the VALUES list entirely; otherwise VALUES is written even with no
  // values, giving "VALUES ()".
  if (FQuery) return out + u" " + FQuery->GetSqlText();
  out += u" VALUES (";
  for (size_t i = 0; i < FValues.size(); ++i) {
    if (i) out += u", ";
    out += FValues[i]->GetSqlText();
  }
  return out + u")";
}

void TTdbSqlInsertCommand::VisitChildren(const TTdbSqlNodeVisitor& visit) {
  for (auto& v : FValues) Visit(v, visit);
  Visit(FQuery, visit);
}

}  // namespace tdb
