// TTdbDatabase: unique automatic names, the tables it configures at every connect, and
// creating a database.
#include <filesystem>

#include "engine/access/errors/access_exceptions.h"
#include "tests/engine/access/tdb_dataset/tdb_fixture.h"

namespace tdb::test {
namespace {

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

TEST(TdbDatabaseSetup, AutoDatabaseNameNumbersAfterTheHighestOtherName) {
  TTdbDatabase plain("Plain");
  plain.SetDatabaseName("Liga");  // no number without AutoDatabaseName
  EXPECT_EQ(plain.DatabaseName(), "Liga");

  TTdbDatabase first("X");
  first.SetAutoDatabaseName(true);  // renames at once
  EXPECT_EQ(first.DatabaseName(), "X_0");
  first.SetDatabaseName("Liga");  // "Liga" is taken, but no "Liga_n" exists: 0
  EXPECT_EQ(first.DatabaseName(), "Liga_0");

  TTdbDatabase other("liga_7");  // numbers count whatever the case
  TTdbDatabase unrelated("Liga_x");
  TTdbDatabase second("Y");
  second.SetAutoDatabaseName(true);
  second.SetDatabaseName("Liga\\");  // a trailing separator is dropped first
  EXPECT_EQ(second.DatabaseName(), "Liga_8");

  // The numbered names are real names: datasets find them, connects check them.
  TdbFixture fx;
  fx.Db->SetAutoDatabaseName(true);
  EXPECT_EQ(fx.Db->DatabaseName(), "Toto_0");
  auto kopf = std::make_unique<TTdbTable>();
  kopf->SetDatabaseName("toto_0");
  kopf->SetTableName("Kopf");
  kopf->Open();
  EXPECT_EQ(kopf->Database().DatabaseName(), "Toto_0");
  EXPECT_FALSE(kopf->Database().IsAutomatic());
  EXPECT_EQ(Refusal([&] { fx.Db->SetAutoDatabaseName(false); fx.Db->SetAutoDatabaseName(true); }),
            "Cannot change the database name when connected");
}

// With edit locks, a record that one connection edits cannot be edited through a
// second connection to the same database; TableDefs switches them off for its tables
// at every connect.
TEST(TdbDatabaseSetup, TableDefsApplyUseEditLocksAtEveryConnect) {
  TdbFixture fx;
  fx.Fill();
  fx.Db->Close();
  TTdbDatabase second("Zweit");
  second.SetLocation(fx.Location);
  for (TTdbDatabase* db : {fx.Db.get(), &second}) db->LockTimeoutMs = 30;
  auto editTwice = [&]() -> std::string {
    auto a = fx.Table("Kopf");
    auto b = fx.Table("Kopf", false);
    b->SetDatabaseName("Zweit");
    b->Open();
    a->Edit();
    return Refusal([&] { b->Edit(); });
  };
  EXPECT_EQ(editTwice(),
            "Entering record: Table access not possible at this time. Record is being edited by another user");
  for (TTdbDatabase* db : {fx.Db.get(), &second}) {
    db->Close();
    db->TableDefs = {{"Kopf", false}};
  }
  for (int connect = 0; connect < 2; ++connect) {
    EXPECT_EQ(editTwice(), "accepted") << "connect " << connect;
    fx.Db->Close();
    second.Close();
  }

  fx.Db->TableDefs = {{"Kopf", true}, {"Fehlt", false}};
  const std::string message = Refusal([&] { fx.Db->Open(); });
  EXPECT_TRUE(StartsWith(message, "Setting table properties: Cannot open table. File not found or access denied: "))
      << message;
  EXPECT_FALSE(fx.Db->Connected());
  EXPECT_EQ(fx.Db->SessionHandle(), 0);
}

TEST(TdbDatabaseSetup, CreateDatabaseMakesAnEmptyDatabaseOnlyWhileDisconnected) {
  toto::test::TempDir dir;
  TTdbDatabase db("Neu");
  db.SetDatabaseType(dbtSingleFile);
  db.SetLocation(dir.File("Neu"));
  db.CreateDatabase();  // ".tdbd" appended
  EXPECT_TRUE(std::filesystem::is_regular_file(dir.File("Neu.tdbd")));
  db.SetDatabaseType(dbtDirectory);  // what the connect finds wins
  db.Open();
  EXPECT_EQ(db.DatabaseType(), dbtSingleFile);
  EXPECT_TRUE(db.GetTableNames().empty());
  EXPECT_EQ(Refusal([&] { db.CreateDatabase(); }), "Cannot create the database while it is open");
  db.Close();

  db.SetDatabaseType(dbtSingleFile);
  const std::string again = Refusal([&] { db.CreateDatabase(); });
  EXPECT_EQ(again, "Creating database \"" + dir.File("Neu") +
                       "\": File already exists, directory not found or no write access. File or directory \"" +
                       dir.File("Neu.tdbd") + "\" already exists");

  TTdbDatabase relative("Relativ");
  relative.SetDatabaseType(dbtSingleFile);
  relative.SetLocation("Relativ.tdbd");
  EXPECT_TRUE(StartsWith(Refusal([&] { relative.CreateDatabase(); }),
                         "Creating database \"Relativ.tdbd\": File already exists, directory not found or no write "
                         "access. Invalid database name \"Relativ.tdbd\""));

  TTdbDatabase folder("Ordner");
  folder.SetLocation(dir.File("Ordner"));
  folder.CreateDatabase();  // a directory database
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("Ordner")));
  folder.Open();
  EXPECT_EQ(folder.DatabaseType(), dbtDirectory);
}

}  // namespace
}  // namespace tdb::test
