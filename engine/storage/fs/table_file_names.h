#pragma once
// The names of a table's files, by the table's file-format level. T is the table name,
// I an index name, C a relation column. Inside a single-file database these are virtual
// files of the root directory, in a directory database operating-system files; the
// lock and move files always lie in the operating system's directory.
//
//   file                      level >= 6                 levels 4, 5 (and below)
//   data                      T.tdbt                     T.dat
//   index                     T!I.tdbi                   T!I.ind   (level <= 3: see below)
//   memo                      T.tdbm                     T.mmo
//   blob                      T.tdbb                     T.blb
//   full-text index           T!I.tdbf                   T!I.ift
//   relation-column table     T!rel_C.tdbt               C.rel
//   redo log                  T.tdbr                     T.rtr (relation table), else T.tra
//   lock file                 T.tdbl                     T.rnt (relation table), else T.net
//   move file                 T.tdbv                     T.rmv (relation table), else T.mov
//
// At level 3 and below an index file is named I itself, with ".ind" added when I has no
// extension (".$$i" when T begins with "~", a temporary table).
#include <string>

namespace tdb {

std::string TableDataFileName(const std::string& table, int level);
std::string TableIndexFileName(const std::string& table, const std::string& index, int level);
std::string TableMemoFileName(const std::string& table, int level);
std::string TableBlobFileName(const std::string& table, int level);
std::string TableFullTextIndexFileName(const std::string& table, const std::string& index,
                                       int level);
std::string RelationColumnTableFileName(const std::string& table, const std::string& column,
                                        int level);
std::string TableRedoLogExtension(int level, bool relationTable);
std::string TableRedoLogFileName(const std::string& table, int level, bool relationTable);
std::string TableLockFileName(const std::string& table, int level, bool relationTable);
std::string TableMoveFileName(const std::string& table, int level, bool relationTable);

}  // namespace tdb
