// The selection against a provisioned database: the start-up rule across restarts,
// the records a newly chosen pool gets, the repair of a partly missing system, the
// association filter and storing pending edits when the database is closed.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/app/data/data_module_fixture.h"
#include "tools/totodb/provision/provision.h"

namespace toto::data::test {
namespace {

using namespace std::chrono;

// Reads year, week and draw from the Wahl record's fields, so a comparison after a restart checks
// what was stored.
TAuswahl_Woche Gespeichert(TDataModule_Toto& dm) {
  return {dm.Feld("Table_WahlJahr_aktuell").AsInteger(), dm.Feld("Table_WahlWoche_aktuell").AsInteger(),
          dm.Feld("Table_WahlID_Ziehung").AsInteger()};
}

TEST_F(DataModuleTest, StartSelectionOf2020SurvivesARestartAndAnyOtherMovesToToday) {
  struct Fall {
    TPool gespeichert;
    year_month_day heute;
    TAuswahl_Woche erwartet;
  };
  // Only year 2020, week 8, draw 1 is kept. A different draw, year or week moves the selection to
  // today's calendar year and ISO week: 6 March 2024 is in week 10, and 11 March 2024 is in week
  // 11.
  const Fall faelle[] = {
      {{3, 2020, 8, 1}, 2024y / March / 6, {2020, 8, 1}},
      {{3, 2020, 8, 2}, 2024y / March / 6, {2024, 10, 2}},   // Wednesday: draw 2
      {{3, 2021, 8, 1}, 2024y / March / 7, {2024, 10, 1}},   // Thursday: draw 1
      {{3, 2020, 9, 1}, 2024y / March / 11, {2024, 11, 2}},  // Monday: draw 2
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(testing::Message() << f.gespeichert.Jahr << "/" << f.gespeichert.Woche << "/"
                                    << f.gespeichert.Ziehung);
    Waehle(Dm(), f.gespeichert);
    // The first restart takes the given day as today and applies the start-up rule to the
    // selection stored by Waehle.
    Neustart(f.heute).Startauswahl();
    EXPECT_EQ(Gespeichert(Dm()), f.erwartet);
    // A plain restart without Startauswahl, so the second check sees what the first restart wrote
    // to the database.
    Neustart();
    EXPECT_EQ(Gespeichert(Dm()), f.erwartet) << "the selection is stored";
  }
  // The new week was completed once, for the week chosen, not for the year written
  // before the week and draw.
  EXPECT_EQ(Datensaetze("Spiele", Poolschluessel({3, 2024, 11, 2})).size(), 14u);
  // The fourth case stored week 9, draw 1. No 2024 records exist for that week, so the stored week
  // was not joined with today's year.
  EXPECT_TRUE(Datensaetze("Spiele", Poolschluessel({3, 2024, 9, 1})).empty());
}

TEST_F(DataModuleTest, FirstVisitOfAPoolCreatesExactlyItsRecordsAndARevisitNothing) {
  // Deutschland: 13 games with an additional game, ranks 13, 12, 11, 10.
  for (const int gruppe : {1, 3}) {
    SCOPED_TRACE(gruppe);
    // Association 3, year 2030, week 5, draw 1. The week is unused elsewhere in this test, so the
    // first Waehle is the pool's first visit.
    const TPool pool{3, 2030, 5, 1, gruppe};
    Waehle(Dm(), pool);
    const auto spiele = Datensaetze("Spiele", Poolschluessel(pool));
    // 14 is the 13 games plus the additional game. Each record carries only its number, 1 to 14 in
    // order, and every other listed column is null.
    ASSERT_EQ(spiele.size(), 14u);
    for (std::size_t i = 0; i < spiele.size(); ++i) {
      EXPECT_EQ(Zahl(spiele[i], "Nr_Spiel_Toto"), std::int64_t(i + 1));
      for (const char* leer : {"Nr_Reihenfolge", "ID_Spielpaarung", "Tendenz_1", "Tendenz_0", "Tendenz_2",
                               "Totoergebnis", "Heimmannschaft", "Auswmannschaft"})
        EXPECT_TRUE(std::holds_alternative<std::monostate>(spiele[i].at(leer))) << leer;
    }

    auto system_schluessel = Poolschluessel(pool);
    system_schluessel["ID_Tendenz"] = 1;
    system_schluessel["ID_Gruppe"] = gruppe;
    const auto system = Datensaetze("System", system_schluessel);
    // The system has one position per game, 13 without the additional game. Order and game number
    // both run 1 to 13, and the tip bounds start empty.
    ASSERT_EQ(system.size(), 13u);
    for (std::size_t i = 0; i < system.size(); ++i) {
      EXPECT_EQ(Zahl(system[i], "Nr_Reihenfolge"), std::int64_t(i + 1));
      EXPECT_EQ(Zahl(system[i], "Nr_Spiel_Toto"), std::int64_t(i + 1));
      for (const char* leer : {"Tipp_1_Min", "Tipp_2_Max", "Tipp_3_Max"})
        EXPECT_FALSE(Zahl(system[i], leer)) << leer;
    }
    const auto gruppen = Datensaetze("System_Gr", system_schluessel);
    ASSERT_EQ(gruppen.size(), 1u);
    // The group record follows Erster_Gruppenbereich for 13 games: group 1 covers 1..13 and group
    // 3 covers 11..13.
    EXPECT_EQ(Zahl(gruppen[0], "Gruppe_von_Spiel"), gruppe == 1 ? 1 : 11);
    EXPECT_EQ(Zahl(gruppen[0], "Gruppe_bis_Spiel"), 13);

    std::vector<std::string> raenge;
    for (const auto& g : Datensaetze("Gewinn", Poolschluessel(pool))) raenge.push_back(Text(g, "Rang"));
    // One prize record per option rank, four here, labelled in order.
    EXPECT_EQ(raenge, (std::vector<std::string>{"1.", "2.", "3.", "4."}));

    // The module shows the pool's matches and the group's positions.
    EXPECT_EQ(Dm().Table_Spiele.RecordCount(), 14);
    // Table_System is filtered to the chosen group's range, so group 3 shows only positions 11, 12
    // and 13.
    EXPECT_EQ(Dm().Table_System.RecordCount(), gruppe == 1 ? 13 : 3);
  }
  // Record counts after both groups exist. Revisiting either group, also across a restart, must
  // not append anything, and no error may be counted.
  const std::size_t alle_spiele = Datensaetze("Spiele").size(), alle_system = Datensaetze("System").size(),
                    alle_gewinne = Datensaetze("Gewinn").size(), alle_gruppen = Datensaetze("System_Gr").size();
  Waehle(Dm(), {3, 2030, 5, 1, 3});
  Neustart();
  Waehle(Dm(), {3, 2030, 5, 1, 1});
  EXPECT_EQ(Datensaetze("Spiele").size(), alle_spiele);
  EXPECT_EQ(Datensaetze("System").size(), alle_system);
  EXPECT_EQ(Datensaetze("Gewinn").size(), alle_gewinne);
  EXPECT_EQ(Datensaetze("System_Gr").size(), alle_gruppen);
  EXPECT_EQ(Dm().Fehleranzahl, 0) << Dm().Letzter_Fehler;
}

TEST_F(DataModuleTest, AnAssociationWithoutAValidGameCountGetsOnlyItsSettings) {
  // Starts true, so a false after the loop proves the module called the hook to lock the work
  // area.
  bool freigegeben = true;
  Dm().Hooks.Arbeitsbereich_freigeben = [&](bool b) { freigegeben = b; };
  // Italien has no settings yet; Spanien gets 10 and 15 games with ranks.
  struct Fall {
    int verband;
    std::optional<int> spiele;
  };
  // Association 7 has no settings. Association 6 gets 10 and then 15 games, both outside the
  // counts the pool rules accept.
  for (const Fall& f : {Fall{7, std::nullopt}, Fall{6, 10}, Fall{6, 15}}) {
    SCOPED_TRACE(f.verband);
    const TPool pool{f.verband, 2031, 7, 2, 1};
    if (f.spiele) {
      // Visiting another week of the same association first makes the Toto settings record exist,
      // so it can be edited before the pool under test is chosen.
      Waehle(Dm(), {f.verband, 2031, 6, 2, 1});  // creates the settings record
      Dm().Table_Toto.Edit();
      Dm().Feld("Table_TotoAnzahl_Spiele").SetAsInteger(*f.spiele);
      // Ranks are set to count, count−1 and count−2, so only the game count makes the options
      // incomplete.
      for (int r = 1; r <= 3; ++r) Dm().Feld("Table_TotoRang_" + std::to_string(r)).SetAsInteger(*f.spiele - r + 1);
      Dm().Table_Toto.Post();
    }
    Waehle(Dm(), pool);
    EXPECT_EQ(Datensaetze("Toto", {{"ID_Verband", f.verband}}).size(), 1u);
    EXPECT_TRUE(Datensaetze("Spiele", Poolschluessel(pool)).empty());
    EXPECT_TRUE(Datensaetze("System", Poolschluessel(pool)).empty());
    EXPECT_TRUE(Datensaetze("System_Gr", Poolschluessel(pool)).empty());
    // Prize records are still created for a set of ranks, three of them, while matches, system and
    // groups stay empty.
    EXPECT_EQ(Datensaetze("Gewinn", Poolschluessel(pool)).size(), f.spiele ? 3u : 0u);
    EXPECT_FALSE(Dm().Optionen_gepflegt());
    EXPECT_FALSE(freigegeben);
  }
  // Choosing association 3 again must unlock the work area and report its 13 games.
  Waehle(Dm(), {3, 2031, 7, 2, 1});
  EXPECT_TRUE(Dm().Optionen_gepflegt());
  EXPECT_TRUE(freigegeben);
  EXPECT_EQ(Dm().Statustext_Spiele(), "13 Spiele");
}

TEST_F(DataModuleTest, MissingSystemPositionsAreRepairedAndPresentOnesKept) {
  // The group filter covers all 13 positions because group 1 is chosen.
  const TPool pool{5, 2030, 9, 2, 1};  // Schweiz: 13 games
  Waehle(Dm(), pool);
  tdb::TTdbTable& system = Dm().Table_System;
  ASSERT_EQ(system.RecordCount(), 13);
  // Three positions are deleted, and position 1 gets a tip value. This shows that repair adds only
  // the gaps and leaves existing records untouched.
  for (const int position : {4, 9, 13}) {
    ASSERT_TRUE(system.Locate("Nr_Reihenfolge", std::int64_t{position}, 0));
    system.Delete();
  }
  ASSERT_TRUE(system.Locate("Nr_Reihenfolge", std::int64_t{1}, 0));
  system.Edit();
  Dm().Feld("Table_SystemTipp_1_Min").SetAsInteger(2);
  system.Post();
  ASSERT_EQ(system.RecordCount(), 10);

  // Posting the selection without changes is enough to run the completion again; the failure test
  // below relies on the same step.
  Dm().Table_Wahl.Edit();
  Dm().Table_Wahl.Post();

  auto schluessel = Poolschluessel(pool);
  schluessel["ID_Gruppe"] = 1;
  const auto zeilen = Datensaetze("System", schluessel);
  std::vector<std::int64_t> positionen;
  for (const auto& z : zeilen) {
    positionen.push_back(*Zahl(z, "Nr_Reihenfolge"));
    // Only position 1 keeps its value of 2. The recreated positions 4, 9 and 13 start with an
    // empty bound, like all others.
    EXPECT_EQ(Zahl(z, "Tipp_1_Min"), positionen.back() == 1 ? std::optional<std::int64_t>(2) : std::nullopt);
  }
  std::sort(positionen.begin(), positionen.end());
  EXPECT_EQ(positionen, (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
  EXPECT_EQ(system.RecordCount(), 13);
  EXPECT_TRUE(system.Filtered()) << "the group filter is on again";
}

// When appending a system position fails, the failure is recorded and the system table
// is linked, filtered and shown again all the same.
TEST_F(DataModuleTest, AFailedSystemCompletionStillRestoresTheLinkAndTheGrid) {
  tdb::TDataSource* gitter = nullptr;
  // The hook records the data source the module hands to the system grid, so the rebinding after
  // the failure can be checked.
  Dm().Hooks.DBGrid_System_binden = [&](tdb::TDataSource* s) { gitter = s; };
  // Every post to the system table throws, so each position the completion tries to append fails.
  Dm().Table_System.BeforePost = [](tdb::TDataSet&) { throw std::runtime_error("Datenträger voll"); };
  Waehle(Dm(), {3, 2032, 3, 1, 1});
  EXPECT_GT(Dm().Fehleranzahl, 0);
  EXPECT_NE(Dm().Letzter_Fehler.find("Datenträger voll"), std::string::npos) << Dm().Letzter_Fehler;
  EXPECT_EQ(gitter, &Dm().DataSource_System);
  EXPECT_EQ(Dm().Table_System.MasterSource(), &Dm().DataSource_Wahl);
  EXPECT_TRUE(Dm().Table_System.Filtered());
  EXPECT_TRUE(Dm().Table_System.Active());
  // None of the 13 positions got in, yet the table stays open and filtered to the selection.
  EXPECT_EQ(Dm().Table_System.RecordCount(), 0) << "only the selection's positions are visible";

  // Without the throwing handler, the next post of the selection appends all 13 positions.
  Dm().Table_System.BeforePost = nullptr;
  Dm().Table_Wahl.Edit();
  Dm().Table_Wahl.Post();
  EXPECT_EQ(Dm().Table_System.RecordCount(), 13) << "the next selection change completes it";
}

TEST_F(DataModuleTest, AssociationsOneAndTwoAreNeverOffered) {
  std::vector<int> angeboten;
  // Walks the visible associations in table order. Eighteen stored records against sixteen visible
  // ones show that ids 1 and 2 are filtered out.
  for (Dm().Table_Verband.First(); !Dm().Table_Verband.Eof(); Dm().Table_Verband.Next())
    angeboten.push_back(Dm().Feld("Table_VerbandID_Verband").AsInteger());
  std::vector<int> erwartet;
  for (int id = 3; id <= 18; ++id) erwartet.push_back(id);
  EXPECT_EQ(angeboten, erwartet);
  EXPECT_EQ(Dm().Table_Verband.RecordCount(), 16);
  EXPECT_EQ(Datensaetze("Verband").size(), 18u);
}

TEST_F(DataModuleTest, ClosingStoresPendingEditsAndEmptiesTheScratchTables) {
  const TPool pool{3, 2030, 11, 1, 1};
  Waehle(Dm(), pool);
  // One row in each scratch table, so emptying on close can be observed.
  Dm().Table_Reihen_Wo.AppendRecord({std::int64_t{1}, std::int64_t{13}, std::int64_t{0}});
  Dm().Table_Reihen_Ku.AppendRecord({std::int64_t{1}});

  ASSERT_TRUE(Dm().Table_Spiele.Locate("Nr_Spiel_Toto", std::int64_t{2}, 0));
  Dm().Table_Spiele.Edit();
  Dm().Feld("Table_SpieleHeimmannschaft").SetAsString("Werder Bremen");
  Dm().Feld("Table_SpieleTendenz_1").SetAsInteger(47);
  // Both the Spiele edit and this one stay unposted by the test. Only closing the module during
  // Neustart can store them.
  Dm().Table_Wahl.Edit();  // the window keeps the selection in edit state
  Dm().Feld("Table_WahlVerzeichnis_FX").SetAsString("/anderswo/");

  Neustart();
  const Zeile spiel = Gespeichertes_Spiel(pool, 2);
  EXPECT_EQ(Text(spiel, "Heimmannschaft"), "Werder Bremen");
  EXPECT_EQ(Zahl(spiel, "Tendenz_Sortierung"), 47) << "posted through its BeforePost handler";
  EXPECT_EQ(Dm().Feld("Table_WahlVerzeichnis_FX").AsString(), "/anderswo/");
  EXPECT_TRUE(Datensaetze("Reihen_Wo").empty());
  EXPECT_TRUE(Datensaetze("Reihen_Ku").empty());
}

}  // namespace
}  // namespace toto::data::test

namespace toto::data::test {
namespace {

// A missing database or a wrong table password stops the opening with the engine's
// error; the module can still be closed and opened again afterwards.
TEST(Datenbank_Open_7, MissingDatabaseOrWrongPasswordFailsWithTheEnginesError) {
  toto::test::TempDir dir;
  TDataModule_Toto dm;
  // The program directory is an empty temporary folder, so no database exists there for the first
  // open.
  dm.Programmverzeichnis = dir.Path() + "/";
  EXPECT_THROW(dm.Datenbank_Open_7(), std::exception);
  EXPECT_NO_THROW(dm.Datenbank_Close_7());

  provision::TotoOptions optionen;
  optionen.Today = tdb::TTdbDate{2026, 12, 10};
  provision::CreateTotoDatabase(dir.Path(), optionen);
  // The database now exists, and only the Wahl table password is wrong. The failed open must leave
  // Wahl inactive and still allow a close.
  dm.Passwort_Wahl = "falsch";
  EXPECT_THROW(dm.Datenbank_Open_7(), std::exception);
  EXPECT_FALSE(dm.Table_Wahl.Active());
  EXPECT_NO_THROW(dm.Datenbank_Close_7());

  dm.Passwort_Wahl.clear();
  // The provisioned password is UTF-16 and is copied one code unit per char into the module's
  // narrow string.
  for (char16_t c : provision::WahlPassword()) dm.Passwort_Wahl.push_back(static_cast<char>(c));
  ASSERT_NO_THROW(dm.Datenbank_Open_7());
  // System_Gr is checked as one of the tables a successful open makes active.
  EXPECT_TRUE(dm.Table_System_Gr.Active());
  dm.Datenbank_Close_7();
}

}  // namespace
}  // namespace toto::data::test
