// Names of lock, move and redo-log files by table file and level.
#include <gtest/gtest.h>

#include "engine/storage/locks/lock_file_names.h"

namespace {

using namespace tdb;

// The cases show that .tdbt in any letter case means level 6 with .tdbl/.tdbv, and .dat means
// level 2 with .net/.mov. A .rel table is flagged as a rel table and gets .rnt/.rmv. A file with
// no extension is level 0 yet still gets .net/.mov, and the dot in the directory name is not taken
// for an extension.
TEST(LockFileNames, LevelAndExtensionDecideTheNames) {
  struct Case {
    const char* tableFile;
    std::int16_t level;
    bool isRel;
    const char* lockFile;
    const char* moveFile;
  };
  const Case cases[] = {
      {"/db/Spiele.tdbt", 6, false, "/db/Spiele.tdbl", "/db/Spiele.tdbv"},
      {"/db/Spiele.TDBT", 6, false, "/db/Spiele.tdbl", "/db/Spiele.tdbv"},
      {"/db/Spiele.dat", 2, false, "/db/Spiele.net", "/db/Spiele.mov"},
      {"/db/Spiele!rel_A.rel", 2, true, "/db/Spiele!rel_A.rnt", "/db/Spiele!rel_A.rmv"},
      {"/db.v2/Spiele", 0, false, "/db.v2/Spiele.net", "/db.v2/Spiele.mov"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tableFile);
    const TTdbLockLevel level = LockLevelOfTableFile(c.tableFile);
    EXPECT_EQ(level.Level, c.level);
    EXPECT_EQ(level.IsRelTable, c.isRel);
    // Both names are built from the table path with its extension removed, so only the level and
    // the rel flag choose the ending.
    const std::string base = RemoveFileExtension(c.tableFile);
    EXPECT_EQ(LockFileNameOf(base, level.Level, level.IsRelTable), c.lockFile);
    EXPECT_EQ(MoveFileNameOf(base, level.Level, level.IsRelTable), c.moveFile);
  }
}

}  // namespace
