// Compares an existing database with a schema, table by table.
#include <set>
#include <string>

#include "engine/access/schema/index_specification.h"
#include "tools/totodb/provision/scoped_session.h"
#include "engine/storage/errors/exceptions.h"
#include "engine/storage/types/string_type.h"
#include "engine/storage/types/type_codes.h"
#include "engine/storage/types/win1252.h"
#include "tools/totodb/provision/provision.h"

namespace toto::provision {
namespace {

using tdb::WideToUtf8;

// Maps the engine's column type code to a schema kind. `known` tells whether the code is one of
// the seven handled ones; for any other code Int16 is returned only as a placeholder.
ColumnKind KindOf(const tdb::TTdbColumnDef& column, bool& known) {
  known = true;
  switch (column.GetColumnType()) {
    case tdb::ctSmallInt: return ColumnKind::Int16;
    case tdb::ctInteger: return ColumnKind::Int32;
    case tdb::ctFloat: return ColumnKind::Float64;
    case tdb::ctString: return ColumnKind::Text;
    case tdb::ctMemo: return ColumnKind::Memo;
    case tdb::ctDate: return ColumnKind::Date;
    case tdb::ctRecordId: return ColumnKind::AutoInc;
    default: known = false; return ColumnKind::Int16;
  }
}

// Column lists may be written with or without spaces, so comparisons drop all spaces: "A, B"
// matches "A,B".
std::string WithoutSpaces(std::string text) {
  std::erase(text, ' ');
  return text;
}

// For each schema column, reports whether it is missing and checks its position, kind, text width
// and required flag. Then it reports each table column that the schema does not name. Columns are
// looked up by name, so a column in the wrong place gives one position line rather than a type
// difference on every later column.
void CheckColumns(const TableSchema& want, const tdb::TTdbBaseTable& table, std::vector<std::string>& out) {
  const std::string t = want.Name + ".";
  const auto& have = table.GetDefs().ColumnDefs;
  std::set<std::string> wanted;
  for (std::size_t i = 0; i < want.Columns.size(); ++i) {
    const ColumnSchema& c = want.Columns[i];
    wanted.insert(c.Name);
    const int no = table.ColumnNo(tdb::Utf8ToWide(c.Name));
    if (no == 0) {
      out.push_back(t + c.Name + ": column missing");
      continue;
    }
    // Schema positions count from 0 and engine column numbers from 1, so the third schema column
    // has to be column 3.
    if (static_cast<std::size_t>(no) != i + 1)
      out.push_back(t + c.Name + ": at position " + std::to_string(no) + ", expected " + std::to_string(i + 1));
    const tdb::TTdbColumnDef& col = *have[static_cast<std::size_t>(no - 1)];
    bool known = false;
    const ColumnKind kind = KindOf(col, known);
    // An unknown type code always counts as a difference and is reported with its raw number.
    if (!known || kind != c.Kind)
      out.push_back(t + c.Name + ": type code " + std::to_string(col.GetColumnType()) + ", expected " +
                    ColumnKindName(c.Kind));
    // Width is compared only when both sides are text, because only then is the column's data type
    // a string type.
    if (known && kind == ColumnKind::Text && c.Kind == ColumnKind::Text) {
      const int width = static_cast<const tdb::TTdbStringType*>(col.DataType)->GetMaxLength();
      if (width != c.Width)
        out.push_back(t + c.Name + ": width " + std::to_string(width) + ", expected " + std::to_string(c.Width));
    }
    // Nullable is the opposite of Required, so equal values mean a mismatch: a required schema
    // column has to be non-nullable.
    if (col.Nullable() == c.Required)
      out.push_back(t + c.Name + (c.Required ? ": not required, expected required" : ": required, expected not required"));
  }
  // `wanted` holds every schema column name, including those reported missing, so this pass
  // reports only extra table columns.
  for (const auto& col : have)
    if (!wanted.count(WideToUtf8(col->Name))) out.push_back(t + WideToUtf8(col->Name) + ": column not in the schema");
}

// Checks the primary key twice, once as the key definition and once as the index sys_primary, and
// then checks each named index of the schema.
void CheckKeys(const TableSchema& want, tdb::TTdbBaseTable& table, tdb::TTdbCatalog& catalog, int rltnIdx,
               std::vector<std::string>& out) {
  std::string primary;
  // If several keys are flagged primary, the last one is used. With none, `primary` stays empty
  // and matches a schema without a primary key.
  for (const tdb::TTdbKeyDef& key : table.GetDefs().KeyDefs)
    if (key.IsPrimary) primary = WideToUtf8(key.Columns);
  if (WithoutSpaces(primary) != WithoutSpaces(want.PrimaryKey))
    out.push_back(want.Name + ": primary key (" + primary + "), expected (" + want.PrimaryKey + ")");
  // sys_primary is expected only when the schema has a primary key. A negative number from
  // FindIndexByName means the index is absent.
  if (!want.PrimaryKey.empty()) {
    const int no = table.FindIndexByName(u"sys_primary");
    const std::string expected = want.PrimaryKey;
    if (no < 0) out.push_back(want.Name + ": index sys_primary missing");
    else if (WithoutSpaces(WideToUtf8(table.IndexText(no))) != WithoutSpaces(expected))
      out.push_back(want.Name + ": index sys_primary is (" + WideToUtf8(table.IndexText(no)) + "), expected (" +
                    expected + ")");
  }
  for (const IndexSchema& index : want.Indexes) {
    int no = -1;
    // An unknown index name shows up as an engine exception, which is reported as a missing index.
    try {
      no = catalog.ResolveIndexName(rltnIdx, tdb::Utf8ToWide(index.Name));
    } catch (const tdb::ETdbEngine&) {
      out.push_back(want.Name + ": index " + index.Name + " missing");
      continue;
    }
    // The schema spec is parsed against this table's column names and level, so the comparison is
    // between parsed specifications, not their text.
    const tdb::TTdbIndexSpec expected =
        tdb::ParseIndexSpec(tdb::Utf8ToWide(index.Spec), table.ColumnNameList(), false, table.GetLevel());
    if (!(table.GetIndex(no).Spec() == expected))
      out.push_back(want.Name + ": index " + index.Name + " is (" + WideToUtf8(table.IndexText(no)) + "), expected (" +
                    index.Spec + ")");
  }
}

}  // namespace

// Opens the database read-only. For each schema table it opens the table with its schema password,
// checks the level, columns and keys, and closes it. A protected table is then opened again with
// another password to show that its own password is needed. Last, it lists each catalog table that
// the schema does not name. A table that cannot be opened gets one line and no further checks.
std::vector<std::string> CheckDatabase(const std::string& path, const std::vector<TableSchema>& schema) {
  std::vector<std::string> out;
  ScopedSession scoped(path, tdb::tdoReadOnly);
  tdb::TTdbLocalSession& session = scoped.Session();
  tdb::TTdbCatalog& catalog = session.Catalog();

  std::set<std::string> wanted;
  for (const TableSchema& want : schema) {
    wanted.insert(want.Name);
    int rltnIdx = 0;
    try {
      rltnIdx = catalog.OpenTable(tdb::Utf8ToWide(want.Name), PasswordOf(want.Protection));
    } catch (const tdb::ETdbEngine& e) {
      out.push_back(want.Name + ": cannot be opened: " + e.what());
      continue;
    }
    tdb::TTdbBaseTable& table = *catalog.GetRelation(rltnIdx);
    // Level 6 is the level MakeTableDefinition gives each table it creates.
    if (table.GetLevel() != 6) out.push_back(want.Name + ": level " + std::to_string(table.GetLevel()) + ", expected 6");
    CheckColumns(want, table, out);
    CheckKeys(want, table, catalog, rltnIdx, out);
    if (want.Protection != TableProtection::None) {
      // The password must be needed: opening without it has to fail.
      catalog.CloseRelation(rltnIdx);
      try {
        // If the table opens anyway, the relation is closed at once so that no table stays open.
        catalog.CloseRelation(catalog.OpenTable(tdb::Utf8ToWide(want.Name), u"-"));
        out.push_back(want.Name + ": opens without its password");
      } catch (const tdb::ETdbEngine& e) {
        // Refused as it must be; anything but a wrong password is a difference too.
        if (e.ErrorCode() != 38) out.push_back(want.Name + ": opening without password: " + e.what());
      }
    } else {
      catalog.CloseRelation(rltnIdx);
    }
  }
  // The names come as one string separated by ';'. The loop splits it: "A;B" gives A and B. Empty
  // pieces are skipped.
  const std::u16string names = catalog.GetTableNames();
  std::size_t start = 0;
  while (start < names.size()) {
    std::size_t end = names.find(u';', start);
    if (end == std::u16string::npos) end = names.size();
    const std::string name = WideToUtf8(names.substr(start, end - start));
    if (!name.empty() && !wanted.count(name)) out.push_back(name + ": table not in the schema");
    // This steps past the separator. When no ';' remains, end equals the size and the loop stops.
    start = end + 1;
  }
  return out;
}

}  // namespace toto::provision
