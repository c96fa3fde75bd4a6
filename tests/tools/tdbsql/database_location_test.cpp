// Which database a location names, and what is made when nothing is there.
#include "tools/tdbsql/shell/database_location.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "engine/access/session/api.h"
#include "tests/support/temp_dir.h"

namespace toto::tdbsql {
namespace {

namespace fs = std::filesystem;

// Whether the engine opens the location as a database, and as which type.
int OpenedType(const std::string& path) {
  int session = 0;
  EXPECT_EQ(tdb::TdbSessionCreate(session), 0);
  int type = -1;
  if (tdb::TdbDatabaseOpen(session, path, 0, u"", 4096) == 0) tdb::TdbDatabaseGetType(session, type);
  tdb::TdbSessionDelete(session);
  return type;
}

TEST(DatabaseLocation, MissingLocationsAreMadeAsContainerOrDirectory) {
  toto::test::TempDir dir;
  struct Case {
    const char* Name;
    bool Container;
  } const cases[] = {{"neu.tdbd", true}, {"verzeichnis", false}, {"other.db", false}, {"tief/", false}};
  for (const Case& c : cases) {
    const PreparedLocation p = PrepareLocation(dir.File(c.Name));
    EXPECT_TRUE(p.Created) << c.Name;
    EXPECT_EQ(p.Container, c.Container) << c.Name;
    EXPECT_EQ(c.Container ? fs::is_regular_file(p.Path) : fs::is_directory(p.Path), true) << c.Name;
    EXPECT_EQ(OpenedType(p.Path), c.Container ? 1 : 0) << c.Name;
    // The second time the database is there and is left as it is.
    EXPECT_FALSE(PrepareLocation(dir.File(c.Name)).Created) << c.Name;
  }
}

TEST(DatabaseLocation, ExistingDatabasesAreOpenedAsTheEngineNamesThem) {
  toto::test::TempDir dir;
  ASSERT_TRUE(PrepareLocation(dir.File("Liga.tdbd")).Created);
  // Without extension the engine adds ".tdbd": the container is meant, no directory is made.
  const PreparedLocation bare = PrepareLocation(dir.File("Liga"));
  EXPECT_FALSE(bare.Created);
  EXPECT_FALSE(fs::exists(dir.File("Liga")));
  EXPECT_EQ(OpenedType(bare.Path), 1);

  // A relative location becomes absolute; a trailing separator is dropped.
  const PreparedLocation here = PrepareLocation(".");
  EXPECT_FALSE(here.Created);
  EXPECT_EQ(fs::path(here.Path), fs::current_path().lexically_normal());
  EXPECT_EQ(PrepareLocation(dir.Path() + "/").Path, dir.Path());
}

}  // namespace
}  // namespace toto::tdbsql
