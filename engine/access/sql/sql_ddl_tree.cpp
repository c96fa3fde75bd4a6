/*
 * Turns each data-definition syntax node back into SQL text and lets visitors reach the nested
 * nodes. Each GetSqlText builds its string from its own fields and from the GetSqlText of the
 * child nodes it owns. Names go through QuoteSqlName and string values through QuoteSqlString.
 * VisitChildren hands over only owned child nodes, in print order; plain name lists such as
 * constraint columns are not visited.
 */
#include "engine/access/sql/sql_ddl_tree.h"

#include "engine/access/sql/sql_print.h"
#include "engine/access/sql/sql_text.h"
#include "engine/access/sql/sql_tree.h"

namespace tdb {
namespace {

// Formats an integer as UTF-16 text by way of its decimal UTF-8 form, so a level of 6 becomes "6".
std::u16string Number(std::int32_t n) { return Utf8ToWide(std::to_string(n)); }

}  // namespace

TTdbSqlColumnDefinition::TTdbSqlColumnDefinition() = default;
TTdbSqlColumnDefinition::~TTdbSqlColumnDefinition() = default;

std::u16string TTdbSqlColumnDefinition::GetSqlText() const {
  // Name and type are always printed, with a single space between them; with no type the text ends
  // in that space. DEFAULT and SET appear only when their expression is present, and both appear
  // if both are set.
  std::u16string out = QuoteSqlName(FName) + u" " + (FType ? FType->GetSqlText() : u"");
  if (FDefault) out += u" DEFAULT " + FDefault->GetSqlText();
  if (FCalculation) out += u" SET " + FCalculation->GetSqlText();
  return out;
}

void TTdbSqlColumnDefinition::VisitChildren(const TTdbSqlNodeVisitor& visit) {
  Visit(FType, visit);
  Visit(FDefault, visit);
  Visit(FCalculation, visit);
}

TTdbSqlTableConstraint::TTdbSqlTableConstraint() = default;
TTdbSqlTableConstraint::~TTdbSqlTableConstraint() = default;

std::u16string TTdbSqlTableConstraint::GetSqlText() const {
  std::u16string out;
  // The prefix ends in a space so each kind's keyword can follow it directly.
  if (!FName.empty()) out += u"CONSTRAINT " + QuoteSqlName(FName) + u" ";
  switch (FKind) {
    case TTdbSqlConstraintKind::sckCheck:
      return out + u"CHECK (" + (FCheck ? FCheck->GetSqlText() : u"") + u")";
    case TTdbSqlConstraintKind::sckPrimaryKey:
      return out + u"PRIMARY KEY (" + JoinSqlNames(FColumns) + u")";
    case TTdbSqlConstraintKind::sckUnique:
      return out + u"UNIQUE (" + JoinSqlNames(FColumns) + u")";
    case TTdbSqlConstraintKind::sckForeignKey:
      // Foreign keys leave the switch and are built below, because their text has optional parts
      // the other kinds lack.
      break;
  }
  out += u"FOREIGN KEY (" + JoinSqlNames(FColumns) + u") REFERENCES " +
         QuoteSqlName(FReferencedTable);
  if (!FReferencedColumns.empty()) out += u" (" + JoinSqlNames(FReferencedColumns) + u")";
  // Actions are written in stored order; for example {OnUpdate true, Cascade false} adds " ON
  // UPDATE NO ACTION".
  for (const auto& a : FActions) {
    out += a.OnUpdate ? u" ON UPDATE" : u" ON DELETE";
    out += a.Cascade ? u" CASCADE" : u" NO ACTION";
  }
  return out;
}

void TTdbSqlTableConstraint::VisitChildren(const TTdbSqlNodeVisitor& visit) {
  Visit(FCheck, visit);
}

std::u16string TTdbSqlTableOptions::Text() const {
  std::u16string out;
  // Each clause starts with its own space so the result can follow the table name directly; with
  // no flags or collation set the result is empty.
  if (!Collation.empty()) out += u" COLLATE " + QuoteSqlName(Collation);
  if (HasEncryption) out += u" ENCRYPTION " + QuoteSqlString(EncryptionName);
  // LEVEL depends only on HasLevel, so it is printed even when Level still holds kDefaultLevel.
  if (HasLevel) out += u" LEVEL " + Number(Level);
  if (HasPassword) out += u" PASSWORD " + QuoteSqlString(Password);
  return out;
}

TTdbSqlCreateTableCommand::TTdbSqlCreateTableCommand() = default;
TTdbSqlCreateTableCommand::~TTdbSqlCreateTableCommand() = default;

std::u16string TTdbSqlCreateTableCommand::GetSqlText() const {
  std::u16string out = u"CREATE TABLE " + QuoteSqlName(FTableName) + FOptions.Text() + u" (";
  // One flag spans both loops, so a comma also goes between the last column and the first
  // constraint; with neither list filled the statement ends in "()".
  bool first = true;
  for (const auto& c : FColumns) {
    if (!first) out += u", ";
    first = false;
    out += c->GetSqlText();
  }
  for (const auto& c : FConstraints) {
    if (!first) out += u", ";
    first = false;
    out += c->GetSqlText();
  }
  return out + u")";
}

void TTdbSqlCreateTableCommand::VisitChildren(const TTdbSqlNodeVisitor& visit) {
  for (auto& c : FColumns) Visit(c, visit);
  for (auto& c : FConstraints) Visit(c, visit);
}

TTdbSqlAlterAction::TTdbSqlAlterAction() = default;
TTdbSqlAlterAction::~TTdbSqlAlterAction() = default;

std::u16string TTdbSqlAlterAction::GetSqlText() const {
  switch (FKind) {
    case TTdbSqlAlterKind::sakAddColumn: {
      std::u16string out = u"ADD ";
      if (!FConstraintName.empty()) out += u"CONSTRAINT " + QuoteSqlName(FConstraintName) + u" ";
      // The CONSTRAINT name and the COLUMN keyword come before the definition in that order, as in
      // "ADD CONSTRAINT c COLUMN " followed by the definition.
      if (FColumnKeyword) out += u"COLUMN ";
      return out + (FColumn ? FColumn->GetSqlText() : u"");
    }
    case TTdbSqlAlterKind::sakAddConstraint: {
      std::u16string out = u"ADD ";
      if (FColumnKeyword) out += u"COLUMN ";
      return out + (FConstraint ? FConstraint->GetSqlText() : u"");
    }
    case TTdbSqlAlterKind::sakDropConstraint:
      return u"DROP CONSTRAINT " + QuoteSqlName(FConstraintName);
    case TTdbSqlAlterKind::sakDropColumn:
      // Dropping a column writes just DROP and the name, without a COLUMN keyword.
      return u"DROP " + QuoteSqlName(FColumnName);
    case TTdbSqlAlterKind::sakModifyColumn:
      // The column name is followed by the whole new definition, which starts with its own name
      // again.
      return u"MODIFY " + QuoteSqlName(FColumnName) + u" " +
             (FColumn ? FColumn->GetSqlText() : u"");
    case TTdbSqlAlterKind::sakRenameColumn:
      return u"RENAME " + QuoteSqlName(FColumnName) + u" TO " + QuoteSqlName(FNewName);
  }
  // Reached only when FKind holds a value outside the enumeration, since every listed kind
  // returns.
  return u"";
}

void TTdbSqlAlterAction::VisitChildren(const TTdbSqlNodeVisitor& visit) {
  Visit(FColumn, visit);
  Visit(FConstraint, visit);
}

TTdbSqlAlterTableCommand::TTdbSqlAlterTableCommand() = default;
TTdbSqlAlterTableCommand::~TTdbSqlAlterTableCommand() = default;

std::u16string TTdbSqlAlterTableCommand::GetSqlText() const {
  std::u16string out = u"ALTER TABLE " + QuoteSqlName(FTableName) + FOptions.Text();
  for (size_t i = 0; i < FActions.size(); ++i) {
    // The first action follows the header after a space and later ones after a comma; with no
    // actions only the header and options are printed.
    out += i ? u", " : u" ";
    out += FActions[i]->GetSqlText();
  }
  return out;
}

void TTdbSqlAlterTableCommand::VisitChildren(const TTdbSqlNodeVisitor& visit) {
  for (auto& a : FActions) Visit(a, visit);
}

std::u16string TTdbSqlDropCommand::GetSqlText() const {
  switch (FKind) {
    case TTdbSqlDropKind::sdkIndex:
      return u"DROP INDEX " + QuoteSqlName(FTableName) + u"." + QuoteSqlName(FIndexName);
    case TTdbSqlDropKind::sdkFulltextIndex:
      return u"DROP FULLTEXTINDEX " + QuoteSqlName(FTableName) + u"." + QuoteSqlName(FIndexName);
    case TTdbSqlDropKind::sdkTable:
      // Tables share the return below with any value outside the enumeration.
      break;
  }
  return u"DROP TABLE " + QuoteSqlName(FTableName);
}

std::u16string TTdbSqlCreateIndexCommand::GetSqlText() const {
  std::u16string out = FUnique ? u"CREATE UNIQUE INDEX " : u"CREATE INDEX ";
  out += QuoteSqlName(FIndexName) + u" ON " + QuoteSqlName(FTableName) + u" (";
  for (size_t i = 0; i < FColumns.size(); ++i) {
    if (i) out += u", ";
    out += FColumns[i]->GetSqlText();
  }
  return out + u")";
}

void TTdbSqlCreateIndexCommand::VisitChildren(const TTdbSqlNodeVisitor& visit) {
  for (auto& c : FColumns) Visit(c, visit);
}

std::u16string TTdbSqlCreateFulltextIndexCommand::GetSqlText() const {
  std::u16string out = u"CREATE FULLTEXTINDEX " + QuoteSqlName(FIndexName) + u" ON " +
                       QuoteSqlName(FTableName) + u" (" + JoinSqlNames(FColumns) + u")";
  // DICTIONARY is added only for a non-empty dictionary name.
  if (!FDictionary.empty()) out += u" DICTIONARY " + QuoteSqlName(FDictionary);
  return out;
}

std::u16string TTdbSqlUpdateIndexCommand::GetSqlText() const {
  // Only the keyword depends on FFulltext; both forms join table and index with a dot.
  return (FFulltext ? u"UPDATE FULLTEXTINDEX " : u"UPDATE INDEX ") + QuoteSqlName(FTableName) +
         u"." + QuoteSqlName(FIndexName);
}

}  // namespace tdb
