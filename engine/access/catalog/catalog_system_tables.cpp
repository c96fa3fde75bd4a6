// The system tables of an unmanaged database: the definitions of the open tables.
#include "engine/access/catalog/catalog.h"

#include "engine/access/schema/index_names.h"
#include "engine/storage/types/win1252.h"

namespace tdb {
namespace {

using Rows = std::vector<std::vector<std::u16string>>;

std::u16string Num(long long v) { return Utf8ToWide(std::to_string(v)); }
std::u16string Flag(bool b) { return b ? u"True" : u"False"; }

const char16_t* const kSystemTables[] = {
    u"sys_UserTables",           u"sys_UserColumns",        u"sys_UserTableConstraints",
    u"sys_UserKeyColumns",       u"sys_UserCheckConstraints", u"sys_UserReferentialConstraints",
    u"sys_UserIndexes",          u"sys_UserIndexColumns",
};

// Splits a column list at commas or semicolons and drops every space, including spaces inside
// names. An empty piece between two separators is kept but a trailing empty one is not: "a, b;;c,"
// gives a, b, "", c.
std::vector<std::u16string> SplitColumns(const std::u16string& list) {
  std::vector<std::u16string> out;
  std::u16string cur;
  for (char16_t c : list) {
    if (c == u',' || c == u';') {
      out.push_back(cur);
      cur.clear();
    } else if (c != u' ') {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

}  // namespace

// Compares the name with SameEngineName against each of the eight names in kSystemTables.
bool TTdbCatalog::IsSystemTableName(const std::u16string& name) {
  for (const char16_t* t : kSystemTables)
    if (SameEngineName(name, t)) return true;
  return false;
}

// Builds the rows of one system table from the open relations, visiting relation numbers 1 through
// kMaxRelations in order. The relation-list lock is held for the whole walk, so the set of
// relations cannot change part way. The wanted table name is matched again for each relation.
// Every row is a vector of text cells; numbers and flags are turned into text by Num and Flag.
Rows TTdbCatalog::SystemTableRows(const std::u16string& name) const {
  if (!IsSystemTableName(name)) throw ETdbEngine(88, {Arg(WideToUtf8(name))});
  std::lock_guard<std::recursive_mutex> guard(FRelationListSync);
  Rows rows;
  for (int i = 1; i <= kMaxRelations; ++i) {
    TTdbBaseTable* t = GetRelation(i);
    if (t == nullptr) continue;
    const std::u16string& tn = t->GetName();
    const TTdbTableDefs& d = t->GetDefs();
    if (SameEngineName(name, u"sys_UserTables")) {
      // One row per open table: its name, its file name and Key().
      rows.push_back({tn, Utf8ToWide(t->GetFileName()), t->Key()});
    } else if (SameEngineName(name, u"sys_UserColumns")) {
      for (std::size_t c = 0; c < d.ColumnDefs.size(); ++c) {
        const TTdbColumnDef& col = *d.ColumnDefs[c];
        // Column ordinals are 1-based, so the first column of a table gets "1".
        rows.push_back({tn, col.Name, Num(static_cast<long long>(c) + 1),
                        Utf8ToWide(col.DataType->GetSqlName()), Flag(col.Nullable()), u"",
                        Num(col.CalculationKind()), col.FCalculation, u""});
      }
    } else if (SameEngineName(name, u"sys_UserTableConstraints")) {
      for (const TTdbKeyDef& k : d.KeyDefs)
        rows.push_back({k.Name.empty() && k.IsPrimary ? std::u16string(kSysPrimaryIndex) : k.Name, tn,
                        k.IsPrimary ? u"PrimaryKey" : u"Unique"});
      for (const TTdbForeignKeyDef& f : d.ForeignKeyDefs) rows.push_back({f.Name, tn, u"ForeignKey"});
      for (const TTdbCheckDef& c : d.CheckDefs) rows.push_back({c.Name, tn, u"Check"});
    } else if (SameEngineName(name, u"sys_UserKeyColumns")) {
      for (const TTdbKeyDef& k : d.KeyDefs) {
        // Each key's column list is split by SplitColumns, and every piece gets its own row with a
        // 1-based ordinal.
        auto cols = SplitColumns(k.Columns);
        for (std::size_t c = 0; c < cols.size(); ++c)
          rows.push_back({tn, k.Name.empty() && k.IsPrimary ? std::u16string(kSysPrimaryIndex) : k.Name,
                          cols[c], Num(static_cast<long long>(c) + 1)});
      }
    } else if (SameEngineName(name, u"sys_UserCheckConstraints")) {
      for (const TTdbCheckDef& c : d.CheckDefs) rows.push_back({tn, c.Name, c.Condition});
    } else if (SameEngineName(name, u"sys_UserReferentialConstraints")) {
      for (const TTdbForeignKeyDef& f : d.ForeignKeyDefs)
        rows.push_back({tn, f.Name, f.ParentTable, u"",
                        f.UpdateAction == traCascade ? u"Cascade" : u"NoAction",
                        f.DeleteAction == traCascade ? u"Cascade" : u"NoAction"});
    } else if (SameEngineName(name, u"sys_UserIndexes")) {
      for (int x = 0; x < t->GetIndexCount(); ++x)
        rows.push_back({tn, t->GetIndex(x).Name(), u"Hierarchical", Flag(t->GetIndex(x).Unique())});
    } else {  // sys_UserIndexColumns
      for (int x = 0; x < t->GetIndexCount(); ++x) {
        const TTdbIndexSpec& s = t->GetIndex(x).Spec();
        for (std::size_t p = 0; p < s.Parts.size(); ++p)
          rows.push_back({tn, t->GetIndex(x).Name(),
                          d.ColumnDefs[static_cast<std::size_t>(s.Parts[p].ColumnNo - 1)]->Name,
                          Num(static_cast<long long>(p) + 1), s.Parts[p].Descending ? u"Descending" : u"Ascending"});
      }
    }
  }
  return rows;
}

}  // namespace tdb
