// Sessions through the handle interface: locations, handles, API codes, tables in a
// container shared by two sessions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/access/session/api.h"
#include "engine/access/session/session.h"
#include "engine/storage/types/data_type.h"
#include "tests/support/temp_dir.h"

namespace tdb::test {
namespace {

// Reihen_Ku: Reihe Integer (primary key), Tipp_Spiel_01 … 03 SmallInt.
TTdbTableDefinition ReihenKu() {
  // Reihen_Ku has four columns, with Reihe first; Row below writes only into cols[0], so it
  // depends on that order.
  TTdbTableDefinition def;
  def.Name = u"Reihen_Ku";
  def.Defs.ColumnDefs.push_back(NewColumnDef(u"Reihe", GetDataType(ctInteger, false, 6)));
  for (const char16_t* n : {u"Tipp_Spiel_01", u"Tipp_Spiel_02", u"Tipp_Spiel_03"})
    def.Defs.ColumnDefs.push_back(NewColumnDef(n, GetDataType(ctSmallInt, true, 6)));
  // This key entry on Reihe alone makes a second row with an existing Reihe fail, which the
  // duplicate append in TablesInAContainer relies on.
  def.Defs.KeyDefs.push_back({true, u"", u"Reihe"});
  return def;
}

// This RAII holder ties a session handle to a C++ scope. The constructor creates the handle, and
// the destructor deletes it when a block or test ends. If creation fails, EXPECT_EQ records the
// failure but the test continues with Hdl 0.
struct Session {
  int Hdl = 0;
  Session() { EXPECT_EQ(TdbSessionCreate(Hdl), 0); }
  ~Session() { TdbSessionDelete(Hdl); }
  // Each call queries the engine again, so code and message come from whatever API call on this
  // session ran last. Several tests call it twice in a row for the same error.
  std::pair<std::int16_t, std::string> LastError() const {
    std::int16_t code = 0;
    std::string message;
    TdbGetLastError(Hdl, code, message);
    return {code, message};
  }
};

// Builds one record buffer sized by the relation's record size. The engine initialises the buffer
// first, so every column except Reihe keeps its initialised value. Reihe is then written at the
// byte offset the engine reports for column 0.
std::vector<std::uint8_t> Row(int relHdl, std::int32_t reihe) {
  std::vector<TdbColumnInfo> cols;
  TdbRelationGetColumns(relHdl, cols);
  std::int32_t size = 0, count = 0;
  TdbRelationGetInfo(relHdl, size, count);
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(size));
  TdbRelationInitRecord(relHdl, rec.data(), rec.size());
  // The type here matches Reihe's definition in ReihenKu (integer, not nullable, 6), so the bytes
  // written are laid out as the column expects.
  GetDataType(ctInteger, false, 6)->SetInteger(rec.data() + cols[0].Position, reihe);
  return rec;
}

// A database created under the bare name "Toto" is stored as Toto.tdbd. Opening it by full or bare
// name reports type 1; opening a plain directory reports type 0.
TEST(Session, LocationsOpenAsContainerOrDirectory) {
  toto::test::TempDir dir;
  TTdbLocalSession::CreateDatabase(dir.File("Toto"), true);
  ASSERT_TRUE(std::filesystem::exists(dir.File("Toto.tdbd")));
  struct Case {
    std::string location;
    int type;
  };
  // The directory must already exist, because the open below is expected to succeed and treat it
  // as a directory database.
  std::filesystem::create_directory(dir.File("Verzeichnis"));
  for (const Case& c : {Case{dir.File("Toto.tdbd"), 1}, Case{dir.File("Toto"), 1},
                        Case{dir.File("Verzeichnis"), 0}}) {
    SCOPED_TRACE(c.location);
    Session s;
    ASSERT_EQ(TdbDatabaseOpen(s.Hdl, c.location, 0, u"", 4096), 0) << s.LastError().second;
    int type = -1;
    EXPECT_EQ(TdbDatabaseGetType(s.Hdl, type), 0);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(TdbDatabaseClose(s.Hdl), 0);
  }
  // Opening the directory left a control file inside it, named after the directory; its exact text
  // is checked.
  std::ifstream control(dir.File("Verzeichnis/Verzeichnis.tdbd"));
  std::string text((std::istreambuf_iterator<char>(control)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, kDirectoryControlFileText);
  // The container file itself, not a directory, was opened: nothing was made beside it.
  EXPECT_FALSE(std::filesystem::exists(dir.File("Toto")));
}

// A relative or empty location fails with API -53 and engine code 191. A missing file fails with
// -58 and 37, with or without the extension.
TEST(Session, LocationErrors) {
  toto::test::TempDir dir;
  struct Case {
    std::string location;
    TdbResult api;
    std::int16_t engine;
  };
  const Case cases[] = {
      {"relativ/Toto.tdbd", -53, 191},
      {"", -53, 191},
      {dir.File("Fehlt.tdbd"), -58, 37},
      {dir.File("Fehlt"), -58, 37},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    Session s;
    EXPECT_EQ(TdbDatabaseOpen(s.Hdl, c.location, 0, u"", 4096), c.api);
    EXPECT_EQ(s.LastError().first, c.engine) << s.LastError().second;
    int type = 0;
    // After each failed open the session has no database, so asking for its type fails.
    EXPECT_LT(TdbDatabaseGetType(s.Hdl, type), 0);  // no database open
  }
  Session s;
  TdbDatabaseOpen(s.Hdl, "relativ", 0, u"", 4096);
  EXPECT_EQ(s.LastError().second, "Invalid database name \"relativ\". Using a relative file path is not allowed");
  // None of the failed opens created any file or folder in the temporary directory.
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

// No session is created in this test, so each handle passed is unknown. Each handle kind has its
// own error code: session -105, relation -17, cursor -101, statement -104.
TEST(Session, InvalidHandles) {
  int rel = 0;
  std::int16_t code = 0;
  std::string message;
  EXPECT_EQ(TdbGetLastError(0, code, message), -105);
  EXPECT_EQ(TdbGetLastError(101, code, message), -105);
  EXPECT_EQ(TdbRelationOpen(77, u"Wahl", u"", kTdbAllRights, rel), -105);
  EXPECT_EQ(TdbRelationDelete(5, 1), -17);
  EXPECT_EQ(TdbRelationClose(-3), -17);
  EXPECT_EQ(TdbCursorClose(1), -101);
  EXPECT_EQ(TdbStatementClose(1), -104);
  EXPECT_STREQ(TdbApiMessage(-101), "The table handle is invalid");
  EXPECT_STREQ(TdbApiMessage(-9999), "Unknown error");
}

TEST(Session, TablesInAContainer) {
  toto::test::TempDir dir;
  TTdbLocalSession::CreateDatabase(dir.File("Toto.tdbd"), true);
  {
    Session s;
    ASSERT_EQ(TdbDatabaseOpen(s.Hdl, dir.File("Toto.tdbd"), 0, u"", 4096), 0);
    TTdbTableDefinition def = ReihenKu();
    ASSERT_EQ(TdbTableCreate(s.Hdl, def), 0) << s.LastError().second;
    int rel = 0;
    ASSERT_EQ(TdbRelationOpen(s.Hdl, u"Reihen_Ku", u"", kTdbAllRights, rel), 0) << s.LastError().second;
    // The relation handle encodes its session: (Hdl-1)*256+1. For session handle 1 this gives 1;
    // for handle 2 it gives 257.
    EXPECT_EQ(rel, (s.Hdl - 1) * 256 + 1);
    std::int32_t recNo = 0;
    // Rows with Reihe 1 to 100 are appended, so the later reopen expects a count of 100.
    for (int i = 1; i <= 100; ++i) {
      auto rec = Row(rel, i);
      ASSERT_EQ(TdbRelationAppend(rel, rec.data(), rec.size(), recNo), 0);
    }
    auto dup = Row(rel, 7);
    // Reihe 7 already exists. The API returns -25, and the last error carries engine code 30 and
    // names the key column.
    EXPECT_EQ(TdbRelationAppend(rel, dup.data(), dup.size(), recNo), -25);
    EXPECT_EQ(s.LastError().first, 30);
    EXPECT_EQ(s.LastError().second, "Records must be unique with respect to \"Reihe\"");
    // A buffer of 3 bytes, shorter than the record size, is refused with -103.
    EXPECT_EQ(TdbRelationAppend(rel, dup.data(), 3, recNo), -103);
    int index = -1;
    // The primary index resolves under the name sys_primary; an unknown index name gives -16.
    EXPECT_EQ(TdbRelationResolveIndex(rel, u"sys_primary", index), 0);
    EXPECT_EQ(TdbRelationResolveIndex(rel, u"Index_Anzahl", index), -16);
    std::u16string names;
    EXPECT_EQ(TdbDatabaseGetTableNames(s.Hdl, names), 0);
    EXPECT_EQ(names, u"Reihen_Ku");
    std::vector<std::vector<std::u16string>> rows;
    EXPECT_EQ(TdbSystemTableRows(s.Hdl, u"sys_UserTables", rows), 0);
    EXPECT_EQ(rows.size(), 1u);
    EXPECT_EQ(TdbRelationClose(rel), 0);
    // A second close of the same handle gives -17, the same code as a handle that never existed.
    EXPECT_EQ(TdbRelationClose(rel), -17);
  }
  // Only the container (and no lock file left behind) lies in the directory.
  std::vector<std::string> files;
  // The session above has already been destroyed here, so this listing checks what remains after
  // close.
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) files.push_back(e.path().filename());
  EXPECT_EQ(files, std::vector<std::string>{"Toto.tdbd"});
  Session s;
  // Reopening by the bare name finds the container, and the 100 appended rows are still there.
  ASSERT_EQ(TdbDatabaseOpen(s.Hdl, dir.File("Toto"), 0, u"", 4096), 0);
  int rel = 0;
  ASSERT_EQ(TdbRelationOpen(s.Hdl, u"Reihen_Ku", u"", kTdbAllRights, rel), 0);
  std::int32_t size = 0, count = 0;
  TdbRelationGetInfo(rel, size, count);
  EXPECT_EQ(count, 100);
  // Record 500 lies beyond the 100 rows and gives API -20 with engine code 19.
  EXPECT_EQ(TdbRelationDelete(rel, 500), -20);
  EXPECT_EQ(s.LastError().first, 19);
}

TEST(Session, WrongTablePasswordGivesMinus12) {
  toto::test::TempDir dir;
  TTdbLocalSession::CreateDatabase(dir.File("Toto.tdbd"), true);
  {
    Session s;
    ASSERT_EQ(TdbDatabaseOpen(s.Hdl, dir.File("Toto.tdbd"), 0, u"", 4096), 0);
    TTdbTableDefinition def = ReihenKu();
    // With its own encryption and password, the table can only be opened with that password.
    def.OwnEncryption = true;
    def.Method = emRijndael;
    def.Password = u"Geheim";
    ASSERT_EQ(TdbTableCreate(s.Hdl, def), 0) << s.LastError().second;
  }
  // The container's bytes are read before the failing opens so they can be compared afterwards.
  std::ifstream in(dir.File("Toto.tdbd"), std::ios::binary);
  const std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  {
    Session s;
    ASSERT_EQ(TdbDatabaseOpen(s.Hdl, dir.File("Toto.tdbd"), 0, u"", 4096), 0);
    int rel = 0;
    // A wrong password gives -12 with engine code 38, and the out-parameter rel stays 0.
    EXPECT_EQ(TdbRelationOpen(s.Hdl, u"Reihen_Ku", u"Falsch", kTdbAllRights, rel), -12);
    EXPECT_EQ(rel, 0);
    EXPECT_EQ(s.LastError().first, 38);
    EXPECT_STREQ(TdbApiMessage(-12), "Wrong password");
    // An empty password is also refused with -12, not treated as "no password".
    EXPECT_EQ(TdbRelationOpen(s.Hdl, u"Reihen_Ku", u"", kTdbAllRights, rel), -12);
    // A table name containing "../" gives -1 with engine code 58.
    EXPECT_EQ(TdbRelationOpen(s.Hdl, u"../Reihen_Ku", u"Geheim", kTdbAllRights, rel), -1);
    EXPECT_EQ(s.LastError().first, 58);
  }
  std::ifstream again(dir.File("Toto.tdbd"), std::ios::binary);
  const std::string after((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
  // Byte-for-byte equality shows the refused opens wrote nothing to the container.
  EXPECT_EQ(after, before);
  Session s;
  ASSERT_EQ(TdbDatabaseOpen(s.Hdl, dir.File("Toto.tdbd"), 0, u"", 4096), 0);
  int rel = 0;
  EXPECT_EQ(TdbRelationOpen(s.Hdl, u"Reihen_Ku", u"Geheim", kTdbAllRights, rel), 0);
}

// Two sessions open the same container without the exclusive flag, and each sees the other's
// changes after a refresh. Record locks taken by one session block the other.
TEST(Session, TwoSessionsShareAContainer) {
  toto::test::TempDir dir;
  TTdbLocalSession::CreateDatabase(dir.File("Toto.tdbd"), true);
  Session a, b;
  ASSERT_EQ(TdbDatabaseOpen(a.Hdl, dir.File("Toto.tdbd"), 0, u"", 4096), 0);
  TTdbTableDefinition def = ReihenKu();
  ASSERT_EQ(TdbTableCreate(a.Hdl, def), 0);
  ASSERT_EQ(TdbDatabaseOpen(b.Hdl, dir.File("Toto.tdbd"), 0, u"", 4096), 0);
  Session c;
  // An exclusive open is refused (-53, engine code 130) while other sessions hold the container
  // shared.
  EXPECT_EQ(TdbDatabaseOpen(c.Hdl, dir.File("Toto.tdbd"), kTdbOpenExclusive, u"", 4096), -53);
  EXPECT_EQ(c.LastError().first, 130);
  {
    // And no session shares a container that one holds exclusively.
    toto::test::TempDir other;
    TTdbLocalSession::CreateDatabase(other.File("Allein.tdbd"), true);
    Session x, y;
    ASSERT_EQ(TdbDatabaseOpen(x.Hdl, other.File("Allein.tdbd"), kTdbOpenExclusive, u"", 4096), 0);
    EXPECT_EQ(TdbDatabaseOpen(y.Hdl, other.File("Allein.tdbd"), 0, u"", 4096), -53);
    EXPECT_EQ(y.LastError().second, "The file is in use by another user");
  }
  // Limits how long session b may wait for a lock, so the blocked lock on record 2 below ends with
  // -31.
  TdbSessionSettings quick;
  quick.LockTimeoutMs = 200;
  TdbSessionSetSettings(b.Hdl, quick);
  int ra = 0, rb = 0;
  ASSERT_EQ(TdbRelationOpen(a.Hdl, u"Reihen_Ku", u"", kTdbAllRights, ra), 0);
  ASSERT_EQ(TdbRelationOpen(b.Hdl, u"Reihen_Ku", u"", kTdbAllRights, rb), 0);
  std::int32_t recNo = 0;
  for (int i = 1; i <= 3; ++i) {
    auto rec = Row(ra, i);
    ASSERT_EQ(TdbRelationAppend(ra, rec.data(), rec.size(), recNo), 0);
  }
  bool changed = false;
  // b sees a's three appends only after Refresh, which reports that the data changed.
  EXPECT_EQ(TdbDatabaseRefresh(b.Hdl, changed), 0);
  EXPECT_TRUE(changed);
  std::int32_t size = 0, count = 0;
  TdbRelationGetInfo(rb, size, count);
  EXPECT_EQ(count, 3);
  // a holds record 2, so b is refused that record but can lock record 3. Once a unlocks record 2,
  // b can lock it.
  ASSERT_EQ(TdbRelationLockRecord(ra, 2), 0);
  EXPECT_EQ(TdbRelationLockRecord(rb, 2), -31);
  EXPECT_EQ(b.LastError().second, "Record is being edited by another user");
  EXPECT_EQ(TdbRelationLockRecord(rb, 3), 0);
  EXPECT_EQ(TdbRelationUnlockRecord(rb, 3), 0);
  EXPECT_EQ(TdbRelationUnlockRecord(ra, 2), 0);
  EXPECT_EQ(TdbRelationLockRecord(rb, 2), 0);
}

}  // namespace
}  // namespace tdb::test
