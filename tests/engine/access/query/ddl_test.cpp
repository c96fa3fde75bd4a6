// CREATE, ALTER and DROP through statements: the catalog's tables and indexes change,
// records survive ALTER, constraints given in SQL are enforced.
#include "tests/engine/access/query/query_fixture.h"

namespace tdb::test {
namespace {

TEST(Ddl, TablesIndexesAndConstraintsThroughStatements) {
  QueryFixture fx(false);
  // Name is the primary key, so two records may not share a Name, and the CHECK named Positiv
  // keeps Punkte at zero or above; the inserts leave Nr out.
  fx.Exec(u"CREATE TABLE Verein (Nr AUTOINC, Name VARCHAR(20), Punkte INTEGER, "
          u"PRIMARY KEY (Name), CONSTRAINT Positiv CHECK (Punkte >= 0))");
  fx.Exec(u"INSERT INTO Verein (Name, Punkte) VALUES ('Ahlen', 3); INSERT INTO Verein (Name, Punkte) VALUES ('Bonn', 1)");
  // 'Bonn' is already stored, so the primary key refuses this record.
  EXPECT_EQ(ErrorOf([&] { fx.Exec(u"INSERT INTO Verein (Name, Punkte) VALUES ('Bonn', 2)"); }), 30);
  // Every record would break Positiv; the later Select still reads Punkte 3 and 1, so the refused
  // update changed nothing.
  EXPECT_EQ(ErrorOf([&] { fx.Exec(u"UPDATE Verein SET Punkte = -1"); }), 167);

  // The stored Punkte 3 and 1 differ, so the unique index can be built over them.
  fx.Exec(u"CREATE UNIQUE INDEX ixPunkte ON Verein (Punkte DESC)");
  EXPECT_GE(fx.Table(u"Verein").FindIndexByName(u"ixPunkte"), 0);
  // The Name is new but Punkte 3 repeats Ahlen's, and the unique index refuses it with the same
  // code as the repeated Name.
  EXPECT_EQ(ErrorOf([&] { fx.Exec(u"INSERT INTO Verein (Name, Punkte) VALUES ('Celle', 3)"); }), 30);
  fx.Exec(u"UPDATE INDEX Verein.ixPunkte");
  fx.Exec(u"DROP INDEX Verein.ixPunkte");
  EXPECT_LT(fx.Table(u"Verein").FindIndexByName(u"ixPunkte"), 0);
  // The index is already gone, so a second drop fails.
  EXPECT_EQ(ErrorOf([&] { fx.Exec(u"DROP INDEX Verein.ixPunkte"); }), 36);

  fx.Exec(u"ALTER TABLE Verein ADD Ort VARCHAR(10)");
  fx.Exec(u"UPDATE Verein SET Ort = 'Nord' WHERE Name = 'Ahlen'");
  // Bonn was never given an Ort, so the added column reads NULL there while Name and Punkte keep
  // their values.
  EXPECT_EQ(fx.Select(u"SELECT Name, Punkte, Ort FROM Verein ORDER BY Name"),
            (Rows{{"Ahlen", "3", "Nord"}, {"Bonn", "1", "NULL"}}));
  // The check reads Punkte: the column cannot go while it stays, and nothing is lost.
  EXPECT_EQ(ErrorOf([&] { fx.Exec(u"ALTER TABLE Verein DROP Punkte"); }), 50);
  EXPECT_EQ(fx.Select(u"SELECT Punkte FROM Verein").size(), 2u);
  fx.Exec(u"ALTER TABLE Verein DROP CONSTRAINT Positiv");
  // With Positiv dropped no check reads Punkte any more, so this drop goes through.
  fx.Exec(u"ALTER TABLE Verein DROP Punkte");
  EXPECT_EQ(Names(*fx.Catalog().GetAnyRelation(fx.Catalog().OpenTable(u"Verein", {}))),
            (std::vector<std::string>{"Nr", "Name", "Ort"}));

  fx.Exec(u"DROP TABLE Verein");
  EXPECT_EQ(ErrorOf([&] { fx.Select(u"SELECT * FROM Verein"); }), 37);
}

TEST(Ddl, WhatTheEngineCannotKeepIsRefusedClearly) {
  QueryFixture fx(false);
  fx.Exec(u"CREATE TABLE T (A INTEGER, B INTEGER)");
  // T exists already, so the second CREATE TABLE T collides with it.
  const std::vector<std::pair<const char16_t*, int>> cases = {
      {u"CREATE TABLE U (A INTEGER DEFAULT 'x')", 46},
      {u"CREATE FULLTEXTINDEX F ON T (A)", 187},
      {u"ALTER TABLE T RENAME A TO B", 71},
      {u"ALTER TABLE T DROP Unbekannt", 50},
      {u"CREATE TABLE T (A INTEGER)", 35},
      {u"DROP TABLE Nirgends", 37},
      {u"CREATE INDEX I ON T (Unbekannt)", 98},
      // A check is tested per record, where no query can run.
      {u"CREATE TABLE U (A INTEGER, CHECK (A IN (SELECT A FROM T)))", 82},
  };
  for (auto [sql, code] : cases) EXPECT_EQ(fx.StatementError(sql), code) << WideToUtf8(sql);
}

}  // namespace
}  // namespace tdb::test
