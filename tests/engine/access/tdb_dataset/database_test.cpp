// TTdbDatabase: names, location, automatic databases, the password loop and refreshing
// after changes by another connection.
#include "engine/access/errors/access_exceptions.h"
#include "tests/engine/access/tdb_dataset/tdb_fixture.h"

namespace tdb::test {
namespace {

TEST(TdbDatabase, ComponentRulesAndTheirMessages) {
  TdbFixture fx;
  // Same location, and a name that differs only in case.
  TTdbDatabase twin("TOTO");  // names compare without case
  twin.SetLocation(fx.Location);
  fx.Db->Open();
  EXPECT_EQ(fx.Db->DatabaseType(), dbtSingleFile);
  const struct {
    const char* Name;
    std::function<void()> Action;
    std::string Message;
  } cases[] = {
      {"second connect of one name", [&] { twin.Open(); }, "Duplicate database name: \"TOTO\""},
      {"location while connected", [&] { fx.Db->SetLocation(fx.Dir.File("Anders.tdbd")); },
       "Cannot change location while database is open"},
      {"name while connected", [&] { fx.Db->SetDatabaseName("Neu"); },
       "Cannot change the database name when connected"},
      {"dataset of an ambiguous name",
       [&] {
         // "toto" matches both TOTO and the fixture's name when case is ignored, so the dataset
         // cannot pick a database.
         auto t = fx.Table("Kopf", false);
         t->SetDatabaseName("toto");
         t->Open();
       },
       "Database name \"toto\" is not unique"},
      {"refresh while disconnected", [&] { twin.RefreshDataSets(); },
       "Cannot perform this action on a disconnected database"},
      {"cached tables while disconnected", [&] { twin.CloseCachedTables(); },
       "Cannot perform this action on a disconnected database"},
  };
  // Every action is refused. The checks that follow show that none of them changed the location or
  // connected twin.
  for (const auto& c : cases) EXPECT_EQ(Refusal(c.Action), c.Message) << c.Name;
  EXPECT_EQ(fx.Db->Location(), fx.Location);
  EXPECT_FALSE(twin.Connected());
  fx.Db->Close();
  // Once the fixture's database is closed its location can be set again, and twin can connect
  // because no connected database holds the name any more.
  fx.Db->SetLocation(fx.Location);  // the application disconnects first
  twin.Open();
  EXPECT_TRUE(twin.Connected());
}

TEST(TdbDatabase, DisconnectClosesItsDatasetsAndFailedConnectsLeaveNoSession) {
  TdbFixture fx;
  auto kopf = fx.Table("Kopf");
  auto pos = fx.Table("Pos");
  // DataSets counts the open datasets attached to this database.
  EXPECT_EQ(fx.Db->DataSets().size(), 2u);
  fx.Db->Close();
  EXPECT_FALSE(kopf->Active());
  EXPECT_FALSE(pos->Active());
  EXPECT_TRUE(fx.Db->DataSets().empty());
  kopf->Open();  // opening a dataset connects its database
  EXPECT_TRUE(fx.Db->Connected());
  EXPECT_EQ(fx.Db->GetTableNames(), (std::vector<std::string>{"Kopf", "Pos"}));

  TTdbDatabase missing("Fehlt");
  missing.SetLocation(fx.Dir.File("fehlt.xyz"));
  const std::string message = Refusal([&] { missing.Open(); });
  // rfind with start position 0 can only match at the beginning, so this checks that the message
  // starts with the text.
  EXPECT_EQ(message.rfind("Opening database \"" + fx.Dir.File("fehlt.xyz") + "\": Database not found. ", 0), 0u)
      << message;
  EXPECT_FALSE(missing.Connected());
  // After the failed connect no session is kept, and the handle reads 0.
  EXPECT_EQ(missing.SessionHandle(), 0);
}

TEST(TdbDatabase, ADatasetWithoutComponentGetsAnAutomaticDatabase) {
  TdbFixture fx;
  // Removes the fixture's component, so the dataset has to resolve its path by itself.
  fx.Db.reset();
  TTdbTable kopf;
  kopf.SetDatabaseName(fx.Location + "/");  // the trailing separator is dropped
  kopf.SetTableName("Kopf");
  kopf.Open();
  EXPECT_EQ(kopf.DatabaseName(), fx.Location);
  TTdbDatabase& db = kopf.Database();
  EXPECT_TRUE(db.IsAutomatic());
  EXPECT_EQ(db.Location(), fx.Location);
  EXPECT_TRUE(db.Connected());
  // The values follow Kopf's columns: the record id, then an integer and a string.
  kopf.AppendRecord({Unassigned, std::int64_t{1}, std::string("Eins")});
  kopf.Close();  // the automatic database goes with its last dataset
  kopf.Open();
  // After reopening, the count of 1 shows the appended record was stored.
  EXPECT_EQ(kopf.RecordCount(), 1);
}

TEST(TdbDatabase, WrongTablePasswordAsksTheHandlerUntilItGivesUp) {
  TdbFixture fx(u"Geheim1");
  std::vector<std::string> offered{"falsch", "Geheim1"};
  int asked = 0;
  // Called at each failed open. Trace: call 1 offers "falsch" and the open fails again; call 2
  // offers "Geheim1" and the open succeeds, so asked stops at 2 without a third call.
  fx.Db->OnPassword = [&](TTdbDatabase&, const std::string& table, std::string& password, bool& retry) {
    EXPECT_EQ(table, "Kopf");
    if (asked < static_cast<int>(offered.size())) {
      password = offered[static_cast<std::size_t>(asked)];
      retry = true;
    }
    ++asked;
  };
  auto kopf = fx.Table("Kopf");
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(kopf->Password, "Geheim1");
  kopf->Close();
  fx.Db->Close();  // the table closes with the session

  // Without a handler, the wrong password makes the open fail at once.
  fx.Db->OnPassword = nullptr;
  auto again = fx.Table("Kopf", false);
  const std::string message = Refusal([&] { again->Open(); });
  EXPECT_EQ(message.rfind("Opening table \"Kopf\": Wrong password", 0), 0u) << message;
}

// A table of the fixture's database opened through a connection (session) of its own.
struct OtherConnection {
  // A database component of its own gives a separate session. Db is declared first, so it is built
  // before Table and destroyed after it.
  OtherConnection(const std::string& location, const std::string& table) {
    Db.SetLocation(location);
    Table.SetDatabaseName("Andere");
    Table.SetTableName(table);
    Table.Open();
  }
  TTdbDatabase Db{"Andere"};
  TTdbTable Table;
};

TEST(TdbDatabase, RefreshDataSetsShowsChangesOfAnotherConnection) {
  TdbFixture fx;
  fx.Fill();
  auto pos = fx.Table("Pos");
  pos->Last();
  OtherConnection other(fx.Location, "Pos");
  // The record id is left to the table, followed by the values of Pos's two integer columns.
  other.Table.AppendRecord({Unassigned, std::int64_t{2}, std::int64_t{60}});
  other.Table.Close();
  // The refresh shows the sixth record while pos keeps its current record.
  fx.Db->RefreshDataSets();
  EXPECT_EQ(pos->FieldByName("Wert")->AsInteger(), 40);  // still on its record
  EXPECT_EQ(pos->RecordCount(), 6);
  EXPECT_EQ(Column(*pos, "Wert"), (Ints{30, 10, 20, 50, 40, 60}));
}

// A scan keeps the records ahead it read; another connection's post must show on them.
TEST(TdbDatabase, AScanShowsWhatAnotherConnectionPostedOnTheRecordsAhead) {
  TdbFixture fx;
  fx.Fill();
  auto scan = fx.Table("Pos");
  scan->First();  // (1,30)
  OtherConnection other(fx.Location, "Pos");
  // The other connection changes 20 to 21 after the scan has already started.
  ASSERT_TRUE(other.Table.Locate("Wert", std::int64_t{20}, 0));
  other.Table.Edit();
  other.Table.FieldByName("Wert")->SetAsInteger(21);
  other.Table.Post();
  other.Table.Close();
  Ints seen;
  for (scan->Next(); !scan->Eof(); scan->Next()) seen.push_back(scan->FieldByName("Wert")->AsInteger());
  // The scan shows 21 for the edited record, not the 20 it had before.
  EXPECT_EQ(seen, (Ints{10, 21, 50, 40}));
}

}  // namespace
}  // namespace tdb::test
