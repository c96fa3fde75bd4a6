// Column features of CREATE and ALTER TABLE through statements: DEFAULT values, ENUM,
// LINK and RELATION columns, renaming columns (RENAME, MODIFY with another name) and
// rebuilding indexes with UPDATE INDEX.
#include "engine/storage/index/index_file.h"
#include "tests/engine/access/query/query_fixture.h"

namespace tdb::test {
namespace {

// Whether a table of that name exists in the database (open or not).
bool TableExists(QueryFixture& fx, const std::u16string& name) {
  return ErrorOf([&] { fx.Table(name); }) == 0;
}

// Each statement fails with its engine error and leaves no table "U" behind.
void ExpectRefusedLeavingNoTableU(QueryFixture& fx, const std::vector<std::pair<const char16_t*, int>>& cases) {
  for (auto [sql, code] : cases) {
    EXPECT_EQ(fx.StatementError(sql), code) << WideToUtf8(sql);
    EXPECT_FALSE(TableExists(fx, u"U")) << WideToUtf8(sql);
  }
}

// Closes a table, so the next use reads its definitions from its file again.
void Reopen(QueryFixture& fx, const std::u16string& name) {
  if (const int idx = fx.Catalog().FindRltnIdx(name); idx != 0) fx.Catalog().CloseRelation(idx);
}

TEST(ColumnDefault, NewRecordsAndAddedColumnsTakeTheDefault) {
  QueryFixture fx(false);
  fx.Exec(u"CREATE TABLE Verein (Nr AUTOINC, Name VARCHAR(10) DEFAULT 'neu', Punkte INTEGER DEFAULT 3 + 4, "
          u"Tag DATE DEFAULT '07.03.2020', Frei INTEGER)");
  fx.Exec(u"INSERT INTO Verein (Frei) VALUES (1)");
  // A value given, NULL included, wins over the default.
  fx.Exec(u"INSERT INTO Verein (Name, Punkte) VALUES ('Ahlen', NULL)");
  const Rows expected = {{"neu", "7", "2020-03-07", "1"}, {"Ahlen", "NULL", "2020-03-07", "NULL"}};
  EXPECT_EQ(fx.Select(u"SELECT Name, Punkte, Tag, Frei FROM Verein"), expected);

  // Existing records get the default of an added column; the table read again from
  // its file still gives defaults to new records.
  fx.Exec(u"ALTER TABLE Verein ADD Bonus SMALLINT DEFAULT 5");
  Reopen(fx, u"Verein");
  fx.Exec(u"INSERT INTO Verein (Frei) VALUES (2)");
  EXPECT_EQ(Column(fx.Select(u"SELECT Bonus, Name FROM Verein"), 0),
            (std::vector<std::string>{"5", "5", "5"}));
  EXPECT_EQ(Column(fx.Select(u"SELECT Name FROM Verein"), 0),
            (std::vector<std::string>{"neu", "Ahlen", "neu"}));

  // A default that cannot be kept fails when it is given, and no table is left.
  const std::vector<std::pair<const char16_t*, int>> refused = {
      {u"CREATE TABLE U (A INTEGER, B INTEGER DEFAULT A)", 50},
      {u"CREATE TABLE U (A INTEGER DEFAULT 'abc')", 46},
      {u"CREATE TABLE U (A DATE DEFAULT '31.02.2020')", 137},
      {u"CREATE TABLE U (A INTEGER DEFAULT :P)", 50},
      {u"ALTER TABLE Verein ADD D DATE DEFAULT 5", 44},
  };
  ExpectRefusedLeavingNoTableU(fx, refused);
  EXPECT_EQ(fx.Select(u"SELECT * FROM Verein").size(), 3u);
}

TEST(ColumnKinds, EnumLinkAndRelationColumns) {
  QueryFixture fx(false);
  fx.Exec(u"CREATE TABLE Spiel (Nr AUTOINC, Ort VARCHAR(10))");
  fx.Exec(u"CREATE TABLE Team (Nr AUTOINC, Farbe ENUM('Rot', 'Blau'), Partner LINK(Team), "
          u"Spiele RELATION(Spiel))");
  fx.Exec(u"INSERT INTO Team (Farbe) VALUES ('Blau'); INSERT INTO Team (Farbe) VALUES ('rot')");
  EXPECT_EQ(Column(fx.Select(u"SELECT Farbe FROM Team"), 0), (std::vector<std::string>{"Blau", "Rot"}));
  // The items are kept with the table: read again from its file they still convert.
  Reopen(fx, u"Team");
  EXPECT_EQ(Column(fx.Select(u"SELECT Nr FROM Team WHERE Farbe = 'Blau'"), 0), (std::vector<std::string>{"1"}));
  EXPECT_EQ(fx.StatementError(u"INSERT INTO Team (Farbe) VALUES ('Gelb')"), 135);

  // The relation column's pairs live in a table of their own, which follows the
  // column through RENAME and DROP, and goes with its table.
  EXPECT_EQ(Names(fx.Table(u"Team!rel_Spiele")), (std::vector<std::string>{"Id", "Source", "Target"}));
  fx.Exec(u"ALTER TABLE Team RENAME Spiele TO Partien");
  EXPECT_FALSE(TableExists(fx, u"Team!rel_Spiele"));
  EXPECT_TRUE(TableExists(fx, u"Team!rel_Partien"));
  fx.Exec(u"ALTER TABLE Team ADD Heim RELATION(Spiel)");
  EXPECT_TRUE(TableExists(fx, u"Team!rel_Heim"));
  fx.Exec(u"ALTER TABLE Team DROP Partien");
  EXPECT_FALSE(TableExists(fx, u"Team!rel_Partien"));
  EXPECT_EQ(Column(fx.Select(u"SELECT Farbe FROM Team"), 0), (std::vector<std::string>{"Blau", "Rot"}));
  fx.Exec(u"DROP TABLE Team");
  EXPECT_FALSE(TableExists(fx, u"Team!rel_Heim"));

  const std::vector<std::pair<const char16_t*, int>> refused = {
      // Link and relation columns stand for record ids: the table needs its own.
      {u"CREATE TABLE U (A INTEGER, L LINK(Spiel))", 64},
      {u"CREATE TABLE U (A INTEGER, R RELATION(Spiel))", 64},
      {u"CREATE TABLE U (A ENUM('a,b'))", 25},
  };
  ExpectRefusedLeavingNoTableU(fx, refused);
}

TEST(AlterColumnName, RenameAndModifyCarryTheValues) {
  QueryFixture fx(false);
  fx.Exec(u"CREATE TABLE V (Name VARCHAR(10), Punkte INTEGER, PRIMARY KEY (Name))");
  fx.Exec(u"CREATE INDEX ixPunkte ON V (Punkte DESC)");
  fx.Exec(u"INSERT INTO V VALUES ('Ahlen', 3); INSERT INTO V VALUES ('Bonn', 1)");
  struct Case {
    const char16_t* Alter;
    const char16_t* Select;
  };
  const std::vector<Case> cases = {
      {u"ALTER TABLE V RENAME Punkte TO Zaehler", u"SELECT Name, Zaehler FROM V ORDER BY Name"},
      {u"ALTER TABLE V MODIFY Zaehler Stand SMALLINT", u"SELECT Name, Stand FROM V ORDER BY Name"},
      // Renamed twice in one statement: the values come from the first name.
      {u"ALTER TABLE V RENAME Name TO N1, RENAME N1 TO Verein", u"SELECT Verein, Stand FROM V ORDER BY Verein"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.Alter));
    fx.Exec(c.Alter);
    EXPECT_EQ(fx.Select(c.Select), (Rows{{"Ahlen", "3"}, {"Bonn", "1"}}));
  }
  // The key and the index follow the renamed columns.
  EXPECT_EQ(fx.StatementError(u"INSERT INTO V VALUES ('Bonn', 7)"), 30);
  TTdbBaseTable& v = fx.Table(u"V");
  const int ix = v.FindIndexByName(u"ixPunkte");
  ASSERT_GE(ix, 0);
  EXPECT_EQ(WideToUtf8(v.IndexText(ix)), "-Stand");
  Reopen(fx, u"V");

  const std::vector<std::pair<const char16_t*, int>> refused = {
      {u"ALTER TABLE V RENAME Stand TO Verein", 71},
      {u"ALTER TABLE V RENAME Unbekannt TO X", 50},
      {u"ALTER TABLE V MODIFY Stand Verein INTEGER", 71},
  };
  for (auto [sql, code] : refused) EXPECT_EQ(fx.StatementError(sql), code) << WideToUtf8(sql);
  EXPECT_EQ(fx.Select(u"SELECT Verein, Stand FROM V ORDER BY Verein"), (Rows{{"Ahlen", "3"}, {"Bonn", "1"}}));
}

TEST(UpdateIndex, RebuildsUserPrimaryAndSystemIndexes) {
  QueryFixture fx(false);
  fx.Exec(u"CREATE TABLE W (Nr AUTOINC, Name VARCHAR(10), PRIMARY KEY (Name), UNIQUE (Nr))");
  fx.Exec(u"CREATE INDEX ixName ON W (Name DESC)");
  for (const char16_t* n : {u"'Celle'", u"'Ahlen'", u"'Bonn'"})
    fx.Exec(std::u16string(u"INSERT INTO W (Name) VALUES (") + n + u")");
  for (const char16_t* index : {u"ixName", u"sys_Primary", u"sys_Unique1"}) {
    SCOPED_TRACE(WideToUtf8(index));
    fx.Exec(std::u16string(u"UPDATE INDEX W.") + index);
    TTdbBaseTable& w = fx.Table(u"W");
    const int no = fx.Catalog().ResolveIndexName(fx.Catalog().FindRltnIdx(u"W"), index);
    std::int64_t items = 0, wrong = 0;
    w.GetIndex(no).File()->Check(items, wrong);
    EXPECT_EQ(items, 3);
    EXPECT_EQ(wrong, 0);
  }
  // The primary key still refuses a second record of a name, through its index.
  EXPECT_EQ(fx.StatementError(u"INSERT INTO W (Name) VALUES ('Bonn')"), 30);
  EXPECT_EQ(fx.Select(u"SELECT Name FROM W WHERE Name = 'Bonn'").size(), 1u);
  EXPECT_EQ(fx.StatementError(u"UPDATE INDEX W.Unbekannt"), 36);
}

}  // namespace
}  // namespace tdb::test
