/*
 * Builds the names of a table's files from the table name, an index or column name, and the
 * file-format level. Level 6 and above use the newer extensions; lower levels use the older ones,
 * and at level 3 and below an index file is named after the index itself. Each function only joins
 * strings and keeps no state. The redo log name is built from TableRedoLogExtension, so the name
 * and the extension always agree.
 */
#include "engine/storage/fs/table_file_names.h"

namespace tdb {

namespace {

constexpr int kFirstLevelOfNewNames = 6;

// Levels 0 to 5 give false and take the older extensions.
bool NewNames(int level) { return level >= kFirstLevelOfNewNames; }

// Whether the last component of a name has an extension (a '.' after the last
// delimiter of either kind).
bool HasExtension(const std::string& name) {
  std::string::size_type dot = name.find_last_of('.');
  if (dot == std::string::npos) return false;
  // The dot must come after the last '/' or '\\'. So "d.x/idx" has no extension while "d/idx.x"
  // has one; a name with no delimiter counts any dot.
  std::string::size_type delim = name.find_last_of("/\\");
  return delim == std::string::npos || dot > delim;
}

}  // namespace

std::string TableDataFileName(const std::string& table, int level) {
  return table + (NewNames(level) ? ".tdbt" : ".dat");
}

std::string TableIndexFileName(const std::string& table, const std::string& index, int level) {
  if (NewNames(level)) return table + "!" + index + ".tdbi";
  if (level >= 4) return table + "!" + index + ".ind";
  // Below level 4 an index name with its own extension is the whole file name, so index "cust.idx"
  // stays "cust.idx".
  if (HasExtension(index)) return index;
  // For table "~t" and index "a" this gives "a.$$i"; an empty table name skips front() and gives
  // "a.ind".
  return index + (!table.empty() && table.front() == '~' ? ".$$i" : ".ind");
}

std::string TableMemoFileName(const std::string& table, int level) {
  return table + (NewNames(level) ? ".tdbm" : ".mmo");
}

std::string TableBlobFileName(const std::string& table, int level) {
  return table + (NewNames(level) ? ".tdbb" : ".blb");
}

std::string TableFullTextIndexFileName(const std::string& table, const std::string& index,
                                       int level) {
  return table + "!" + index + (NewNames(level) ? ".tdbf" : ".ift");
}

std::string RelationColumnTableFileName(const std::string& table, const std::string& column,
                                        int level) {
  // For table "T" and column "C" this gives "T!rel_C.tdbt" at level 6; below level 6 the table
  // name is dropped and the result is "C.rel".
  return NewNames(level) ? table + "!rel_" + column + ".tdbt" : column + ".rel";
}

std::string TableRedoLogExtension(int level, bool relationTable) {
  if (NewNames(level)) return ".tdbr";
  return relationTable ? ".rtr" : ".tra";
}

std::string TableRedoLogFileName(const std::string& table, int level, bool relationTable) {
  return table + TableRedoLogExtension(level, relationTable);
}

std::string TableLockFileName(const std::string& table, int level, bool relationTable) {
  if (NewNames(level)) return table + ".tdbl";
  return table + (relationTable ? ".rnt" : ".net");
}

std::string TableMoveFileName(const std::string& table, int level, bool relationTable) {
  if (NewNames(level)) return table + ".tdbv";
  return table + (relationTable ? ".rmv" : ".mov");
}

}  // namespace tdb
