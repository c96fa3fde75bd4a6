/*
 * Completes and validates a table definition before it is stored, and renders candidate keys,
 * checks and foreign keys as the text the system tables show. Normalizing runs in a fixed order:
 * level, columns, default names, then uniqueness per kind. Because the default names are given
 * first, they take part in the uniqueness checks.
 */
#include "engine/access/schema/table_definition.h"

#include "engine/access/schema/index_names.h"
#include "engine/storage/errors/exceptions.h"
#include "engine/storage/types/win1252.h"

namespace tdb {
namespace {

std::u16string Number(std::size_t n) { return Utf8ToWide(std::to_string(n)); }

[[noreturn]] void Duplicate(const std::u16string& name) {
  // The error names the later of the two clashing entries.
  throw ETdbEngine(71, {Arg(WideToUtf8(name))});
}

template <typename Names>
void RequireUnique(const Names& names) {
  for (std::size_t i = 0; i < names.size(); ++i)
    for (std::size_t j = i + 1; j < names.size(); ++j)
      if (!names[i].empty() && SameEngineName(names[i], names[j])) Duplicate(names[j]);
}

}  // namespace

std::vector<std::u16string> ColumnNames(const TTdbTableDefs& defs) {
  std::vector<std::u16string> names;
  for (const auto& c : defs.ColumnDefs) names.push_back(c->Name);
  return names;
}

void NormalizeTableDefinition(TTdbTableDefinition& def) {
  if (def.Level < 1 || def.Level > 6) def.Level = 6;
  if (def.Defs.ColumnDefs.empty())
    throw ETdbEngine(117, {Arg(WideToUtf8(def.Name)), Arg("No columns")});
  RequireUnique(ColumnNames(def.Defs));
  for (std::size_t i = 0; i < def.Defs.CheckDefs.size(); ++i)
    if (def.Defs.CheckDefs[i].Name.empty()) def.Defs.CheckDefs[i].Name = u"Check" + Number(i + 1);
  for (std::size_t i = 0; i < def.Defs.ForeignKeyDefs.size(); ++i)
    if (def.Defs.ForeignKeyDefs[i].Name.empty())
      def.Defs.ForeignKeyDefs[i].Name = u"FK" + Number(i + 1);
  std::vector<std::u16string> names;
  int primaries = 0;
  for (const TTdbKeyDef& k : def.Defs.KeyDefs) {
    names.push_back(k.Name);
    if (k.IsPrimary) ++primaries;
  }
  // The primary count is checked before any key-name clash can be reported.
  if (primaries > 1) throw ETdbEngine(80);
  RequireUnique(names);
  names.clear();
  for (const TTdbCheckDef& c : def.Defs.CheckDefs) names.push_back(c.Name);
  RequireUnique(names);
  names.clear();
  for (const TTdbForeignKeyDef& f : def.Defs.ForeignKeyDefs) names.push_back(f.Name);
  RequireUnique(names);
  names.clear();
  for (const TTdbIndexDef& x : def.Indexes) {
    if (x.Name.empty()) throw ETdbEngine(176, {Arg("")});
    names.push_back(x.Name);
  }
  RequireUnique(names);
}

std::u16string CandidateKeyText(const TTdbKeyDef& key) {
  std::u16string name = key.Name.empty() ? std::u16string(kSysPrimaryIndex) : key.Name;
  // The column list is inserted as stored, without quoting or checking.
  return (key.IsPrimary ? u"PRIMARY KEY \"" : u"UNIQUE \"") + name + u"\" (" + key.Columns + u")";
}

std::u16string CheckConstraintText(const TTdbCheckDef& check) {
  return u"CONSTRAINT \"" + check.Name + u"\" CHECK (" + check.Condition + u")";
}

std::u16string ReferentialActionText(TTdbReferentialAction action) {
  switch (action) {
    case traSetNull: return u"SET NULL";
    case traSetDefault: return u"SET DEFAULT";
    case traCascade: return u"CASCADE";
    // Any value not listed, including no action itself, prints as NO ACTION.
    default: return u"NO ACTION";
  }
}

std::u16string ForeignKeyText(const TTdbForeignKeyDef& key) {
  // The parent table and the column lists are written as stored, unquoted.
  return u"CONSTRAINT \"" + key.Name + u"\" FOREIGN KEY (" + key.Columns + u") REFERENCES " +
         key.ParentTable + u" (" + key.ParentColumns + u") ON UPDATE " +
         ReferentialActionText(key.UpdateAction) + u" ON DELETE " +
         ReferentialActionText(key.DeleteAction);
}

}  // namespace tdb
