#pragma once
// The table of the multi-process tests on a container: Nr RecordId, Code Integer
// (primary key), Name String (indexed descending as Index_Name); and a new container
// database that holds such tables.
#include <string>
#include <utility>
#include <vector>

#include "engine/access/session/api.h"
#include "engine/access/session/session.h"
#include "engine/storage/types/data_type.h"

namespace tdb::test {

inline const TTdbDataType* CodeType() { return GetDataType(ctInteger, false, 6); }
inline const TTdbDataType* NameType(int length) { return GetStringType(ctString, true, 6, "", length); }

inline TTdbTableDefinition CodeNameTable(const char16_t* name, int nameLength) {
  TTdbTableDefinition def;
  def.Name = name;
  def.Defs.ColumnDefs.push_back(NewColumnDef(u"Nr", GetDataType(ctRecordId, false, 6)));
  def.Defs.ColumnDefs.push_back(NewColumnDef(u"Code", CodeType()));
  def.Defs.ColumnDefs.push_back(NewColumnDef(u"Name", NameType(nameLength)));
  def.Defs.KeyDefs.push_back({true, u"", u"Code"});
  def.Indexes.push_back({u"Index_Name", u"-Name", false});
  return def;
}

// Creates the container with code-name tables (name, length of Name); empty when done,
// else the step that failed.
inline std::string CreateContainerWithTables(
    const std::string& container, const std::vector<std::pair<const char16_t*, int>>& tables) {
  TTdbLocalSession::CreateDatabase(container, true);
  int session = 0;
  if (TdbSessionCreate(session) != 0) return "session";
  std::string failed;
  if (TdbDatabaseOpen(session, container, 0, u"", 4096) != 0) failed = "open";
  for (std::size_t i = 0; failed.empty() && i < tables.size(); ++i) {
    TTdbTableDefinition def = CodeNameTable(tables[i].first, tables[i].second);
    if (TdbTableCreate(session, def) != 0) failed = "table " + std::to_string(i);
  }
  TdbSessionDelete(session);
  return failed;
}

}  // namespace tdb::test
