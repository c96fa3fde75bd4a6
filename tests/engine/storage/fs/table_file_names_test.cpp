/*
 * Checks the file names built for each kind of table file at levels 3 to 7. Levels 6 and 7 use
 * ".tdb" extensions and join index and relation names to the table name with '!', and the normal
 * and relation variants of redo, lock and move files share one name. Levels 3 to 5 use older
 * extensions, give those variants separate names, and name relation tables after the column alone.
 */
#include <gtest/gtest.h>

#include "engine/storage/fs/table_file_names.h"

namespace tdb {
namespace {

TEST(TableFileNames, PerLevel) {
  const struct {
    int level;
    const char *data, *index, *memo, *blob, *fullText, *rel, *redo, *relRedo, *lock,
        *relLock, *move, *relMove;
  } cases[] = {
      {6, "Spiele.tdbt", "Spiele!Idx.tdbi", "Spiele.tdbm", "Spiele.tdbb", "Spiele!Idx.tdbf",
       "Spiele!rel_Col.tdbt", "Spiele.tdbr", "Spiele.tdbr", "Spiele.tdbl", "Spiele.tdbl",
       "Spiele.tdbv", "Spiele.tdbv"},
      {7, "Spiele.tdbt", "Spiele!Idx.tdbi", "Spiele.tdbm", "Spiele.tdbb", "Spiele!Idx.tdbf",
       "Spiele!rel_Col.tdbt", "Spiele.tdbr", "Spiele.tdbr", "Spiele.tdbl", "Spiele.tdbl",
       "Spiele.tdbv", "Spiele.tdbv"},
      {5, "Spiele.dat", "Spiele!Idx.ind", "Spiele.mmo", "Spiele.blb", "Spiele!Idx.ift",
       "Col.rel", "Spiele.tra", "Spiele.rtr", "Spiele.net", "Spiele.rnt", "Spiele.mov",
       "Spiele.rmv"},
      {4, "Spiele.dat", "Spiele!Idx.ind", "Spiele.mmo", "Spiele.blb", "Spiele!Idx.ift",
       "Col.rel", "Spiele.tra", "Spiele.rtr", "Spiele.net", "Spiele.rnt", "Spiele.mov",
       "Spiele.rmv"},
      {3, "Spiele.dat", "Idx.ind", "Spiele.mmo", "Spiele.blb", "Spiele!Idx.ift", "Col.rel",
       "Spiele.tra", "Spiele.rtr", "Spiele.net", "Spiele.rnt", "Spiele.mov", "Spiele.rmv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    EXPECT_EQ(TableDataFileName("Spiele", c.level), c.data);
    EXPECT_EQ(TableIndexFileName("Spiele", "Idx", c.level), c.index);
    EXPECT_EQ(TableMemoFileName("Spiele", c.level), c.memo);
    EXPECT_EQ(TableBlobFileName("Spiele", c.level), c.blob);
    EXPECT_EQ(TableFullTextIndexFileName("Spiele", "Idx", c.level), c.fullText);
    EXPECT_EQ(RelationColumnTableFileName("Spiele", "Col", c.level), c.rel);
    EXPECT_EQ(TableRedoLogFileName("Spiele", c.level, false), c.redo);
    EXPECT_EQ(TableRedoLogFileName("Spiele", c.level, true), c.relRedo);
    EXPECT_EQ(TableLockFileName("Spiele", c.level, false), c.lock);
    EXPECT_EQ(TableLockFileName("Spiele", c.level, true), c.relLock);
    EXPECT_EQ(TableMoveFileName("Spiele", c.level, false), c.move);
    EXPECT_EQ(TableMoveFileName("Spiele", c.level, true), c.relMove);
  }
}

TEST(TableFileNames, OldIndexNames) {
  // Up to level 3 the index file is named after the index alone. An extension already in the name
  // is kept, a dot in a directory part does not count, and a table name starting with '~' turns
  // ".ind" into ".$$i". Level 4 uses the '!' form even for such a table.
  EXPECT_EQ(TableIndexFileName("T", "Idx", 3), "Idx.ind");
  EXPECT_EQ(TableIndexFileName("T", "Idx.abc", 3), "Idx.abc");  // has an extension: kept
  EXPECT_EQ(TableIndexFileName("~tmp", "Idx", 3), "Idx.$$i");   // temporary table
  EXPECT_EQ(TableIndexFileName("~tmp", "Idx.x", 2), "Idx.x");
  EXPECT_EQ(TableIndexFileName("T", "dir.d/Idx", 1), "dir.d/Idx.ind");
  EXPECT_EQ(TableIndexFileName("~tmp", "Idx", 4), "~tmp!Idx.ind");
  // Redo extensions follow the same split between the new and old levels.
  EXPECT_EQ(TableRedoLogExtension(6, true), ".tdbr");
  EXPECT_EQ(TableRedoLogExtension(3, false), ".tra");
}

}  // namespace
}  // namespace tdb
