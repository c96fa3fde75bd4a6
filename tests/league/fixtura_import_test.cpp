/*
 * Checks TFixtura_Import against league databases written by the fixture. Oeffnen reads the
 * matches in the chosen week's date window into the list table Table_Spiele_FX, the user types
 * game numbers into its Spielnummer, and Uebernahme copies numbered matches into the week's games
 * in Table_Spiele; Schliessen closes the league database. The tests cover which matches are listed
 * and in what order, how tendencies, results and team names are derived, and how duplicate numbers
 * and missing results are handled. They also check that a failing or finished read leaves both the
 * league folder and the Toto database as they were.
 */
#include "league/fixtura_import.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "tests/league/league_fixture.h"
#include "tools/totodb/provision/provision.h"

namespace toto::league::test {
namespace {

// Teams of the examples: 1 and 2 with names, 3 with both names too short, 4 missing.
const std::vector<TMannschaft> kMannschaften = {
    {1, "SV Bergheim", "Bergheim"}, {2, "FC Au", "Au"}, {3, "AB", "CD"}};

class FixturaImportTest : public LeagueTest {
 protected:
  // Reads a column of the current list entry as text.
  std::string Feld(const char* spalte) { return Dm().Table_Spiele_FX.FieldByName(spalte)->AsString(); }
  // The ASSERT only leaves this helper on failure, so callers continue on whatever entry is
  // current.
  void Zur_Spielpaarung(std::int32_t id) {
    ASSERT_TRUE(Dm().Table_Spiele_FX.Locate("ID_Spielpaarung", std::int64_t{id}, 0)) << id;
  }
  // Types a game number into the list entry of a match.
  void Nummer(std::int32_t id, int nr) {
    // Edits and posts the located list entry as typing in the grid would, without taking anything
    // over.
    Zur_Spielpaarung(id);
    Dm().Table_Spiele_FX.Edit();
    Dm().Table_Spiele_FX.FieldByName("Spielnummer")->SetAsInteger(nr);
    Dm().Table_Spiele_FX.Post();
  }
  std::string Spielfeld(int nr, const char* spalte) {
    Gehe_zu_Spiel(nr);
    tdb::TField& f = Dm().Feld(std::string("Table_Spiele") + spalte);
    // NULL comes back as ~ so that empty fields can be compared as strings.
    return f.IsNull() ? "~" : f.AsString();
  }
  // Sets a game of the week as a user would have typed it.
  void Spiel_setzen(int nr, std::vector<std::pair<const char*, tdb::TFieldValue>> werte) {
    // Writes values straight into a game of the week in Table_Spiele.
    Gehe_zu_Spiel(nr);
    Dm().Table_Spiele.Edit();
    for (auto& [spalte, wert] : werte) Dm().Feld(std::string("Table_Spiele") + spalte).SetAsVariant(wert);
    Dm().Table_Spiele.Post();
  }
};

TEST_F(FixturaImportTest, CompetitionsNumberedFirstDivisionsFirstAndOutsideTheWindowLeftOut) {
  // 7 and 8 March 2020 are the Saturday and Sunday that form the window of draw 1.
  const tdb::TTdbDate sa{2020, 3, 7}, so{2020, 3, 8};
  // The match with a Quote set and the handball match share competition 1001 and the Saturday
  // date, yet neither is listed.
  TSpiel ohne_E{1001, sa};
  ohne_E.Quote = "Q";
  TSpiel handball{1001, sa};
  handball.Sportart = 2;
  const auto ids = Liga_schreiben(kMannschaften, {TSpiel(20000, sa),
                                                  TSpiel(1003, so),
                                                  TSpiel(1001, so),
                                                  TSpiel(2002, sa),
                                                  TSpiel(3000, sa),
                                                  TSpiel(1001, sa),
                                                  TSpiel(1001, {2020, 3, 6}),  // Friday: outside
                                                  TSpiel(1001, {2020, 3, 9}),  // Monday: outside
                                                  ohne_E,
                                                  handball});
  TFixtura_Import import(Dm());
  ASSERT_EQ(import.Oeffnen(), TLadeergebnis::Geladen);
  // 1001 by date, then 2002, then 1003 and 20000 in the query's order; nothing of 3000.
  EXPECT_EQ(Liste(), (std::vector<std::pair<int, int>>{
                         {1001, ids[5]}, {1002, ids[2]}, {1003, ids[3]}, {1004, ids[1]}, {1005, ids[0]}}));
  // The query compares Datum against dd.mm.yyyy dates from Saturday to Sunday and orders by
  // competition, then date.
  EXPECT_EQ(import.Abfrage().substr(import.Abfrage().find("Datum >=")),
            "Datum >= '07.03.2020' AND Datum <= '08.03.2020' ORDER BY ID_Wettbewerb, Datum");

  // Draw 2 of the same week reads Tuesday to Thursday.
  Waehle(2020, 10, 2);
  // Of the Monday to Friday matches, only the Tuesday and Thursday ones, IDs 2 and 3, are listed
  // for draw 2.
  Liga_schreiben(kMannschaften, {TSpiel(1001, {2020, 3, 2}), TSpiel(1001, {2020, 3, 3}), TSpiel(1001, {2020, 3, 5}),
                                 TSpiel(1001, {2020, 3, 6})});
  ASSERT_EQ(import.Oeffnen(), TLadeergebnis::Geladen);
  EXPECT_EQ(Liste(), (std::vector<std::pair<int, int>>{{1001, 2}, {1002, 3}}));
  EXPECT_NE(import.Abfrage().find("Datum >= '03.03.2020' AND Datum <= '05.03.2020'"), std::string::npos);
}

TEST_F(FixturaImportTest, TendenciesResultsAndNamesOfTheListEntries) {
  const tdb::TTdbDate sa{2020, 3, 7};
  // Worked numbers: estimates 47.5/26.5/26.0 become 48/26/26, no estimates give 40/30/30, and a
  // missing home estimate gives 0/0/0. Goals 2:2 give result 0, 1:0 gives 1, and no goals leave
  // the result empty.
  const auto ids = Liga_schreiben(kMannschaften, {TSpiel(1001, sa, 1, 2).Tore(2, 2).Schaetzung(47.5, 26.5, 26.0),
                                                  TSpiel(1001, sa, 3, 4),
                                                  TSpiel(1001, sa, 2, 1).Tore(1, 0).Schaetzung(std::nullopt, 30, 30)});
  TFixtura_Import import(Dm());
  ASSERT_EQ(import.Oeffnen(), TLadeergebnis::Geladen);

  struct Erwartet {
    const char *Heim, *Ausw, *T1, *T0, *T2, *Ergebnis;
  };
  // Names: team 1's short name; team 2's full name because Au is too short; and Mannschaft where
  // both names are too short (team 3) or the team is missing (team 4).
  const Erwartet erwartet[] = {{"Bergheim", "FC Au", "48", "26", "26", "0"},
                               {"Mannschaft", "Mannschaft", "40", "30", "30", ""},
                               {"FC Au", "Bergheim", "0", "0", "0", "1"}};
  for (std::size_t i = 0; i < ids.size(); ++i) {
    Zur_Spielpaarung(ids[i]);
    EXPECT_EQ(Feld("Heimmannschaft"), erwartet[i].Heim) << i;
    EXPECT_EQ(Feld("Auswmannschaft"), erwartet[i].Ausw) << i;
    EXPECT_EQ(Feld("Trennstrich"), "-");
    EXPECT_EQ(Feld("Tendenz_1") + "/" + Feld("Tendenz_0") + "/" + Feld("Tendenz_2"),
              std::string(erwartet[i].T1) + "/" + erwartet[i].T0 + "/" + erwartet[i].T2)
        << i;
    EXPECT_EQ(Feld("Totoergebnis"), erwartet[i].Ergebnis) << i;
    // Opening leaves every list entry unnumbered and shows the date as dd.mm.yyyy.
    EXPECT_TRUE(Dm().Table_Spiele_FX.FieldByName("Spielnummer")->IsNull());
    EXPECT_EQ(Feld("Datum"), "07.03.2020");
  }
}

TEST_F(FixturaImportTest, TakeOverCopiesNumberedMatchesFirstOfADuplicateNumberAndClearsMissingResults) {
  const tdb::TTdbDate sa{2020, 3, 7};
  const auto ids = Liga_schreiben(kMannschaften, {TSpiel(1001, sa, 1, 2).Tore(2, 2).Schaetzung(47.5, 26.5, 26.0),
                                                  TSpiel(1001, sa, 2, 1).Schaetzung(50.0, 25.0, 25.0),
                                                  TSpiel(1002, sa, 3, 1).Tore(1, 0).Schaetzung(30.0, 30.0, 40.0)});
  // Game 2 holds a typed result and home name, and game 7 only a home name, to show what take-over
  // overwrites.
  Spiel_setzen(2, {{"Totoergebnis", std::int64_t{1}}, {"Heimmannschaft", std::string("alt")}});
  Spiel_setzen(7, {{"Heimmannschaft", std::string("bleibt")}});
  TFixtura_Import import(Dm());
  ASSERT_EQ(import.Oeffnen(), TLadeergebnis::Geladen);
  // Two entries numbered 5, the later one in the list typed first: the one listed
  // first wins.
  Nummer(ids[2], 5);
  Nummer(ids[0], 5);
  Nummer(ids[1], 2);
  import.Uebernahme(true);

  // Game 5 receives the first-listed ids[0], with the short name, tendencies 48/26/26 and result 0
  // for its 2:2.
  EXPECT_EQ(Spielfeld(5, "ID_Spielpaarung"), std::to_string(ids[0]));
  EXPECT_EQ(Spielfeld(5, "Heimmannschaft"), "Bergheim");
  EXPECT_EQ(Spielfeld(5, "Tendenz_1") + Spielfeld(5, "Tendenz_0") + Spielfeld(5, "Tendenz_2"), "482626");
  EXPECT_EQ(Spielfeld(5, "Totoergebnis"), "0");  // 2:2
  // No goals: the result typed into the week is cleared.
  EXPECT_EQ(Spielfeld(2, "ID_Spielpaarung"), std::to_string(ids[1]));
  EXPECT_EQ(Spielfeld(2, "Totoergebnis"), "~");
  EXPECT_EQ(Spielfeld(2, "Heimmannschaft"), "FC Au");
  // Games without a numbered match keep what they hold.
  EXPECT_EQ(Spielfeld(7, "Heimmannschaft"), "bleibt");
  // Game 1 had no numbered match and stays without a match ID.
  EXPECT_EQ(Spielfeld(1, "ID_Spielpaarung"), "~");
}

TEST_F(FixturaImportTest, WithoutTendenciesTheWeekKeepsItsOwnAndReopeningPreNumbers) {
  const tdb::TTdbDate sa{2020, 3, 7};
  const auto ids = Liga_schreiben(kMannschaften, {TSpiel(1001, sa, 1, 2).Tore(3, 1).Schaetzung(47.5, 26.5, 26.0),
                                                  TSpiel(1001, sa, 2, 1).Schaetzung(50.0, 25.0, 25.0)});
  // Game 3's own tendencies are 10/20/70 before the import.
  Spiel_setzen(3, {{"Tendenz_1", std::int64_t{10}}, {"Tendenz_0", std::int64_t{20}}, {"Tendenz_2", std::int64_t{70}}});
  TFixtura_Import import(Dm());
  ASSERT_EQ(import.Oeffnen(), TLadeergebnis::Geladen);
  Nummer(ids[0], 3);
  Nummer(ids[1], 4);
  import.Uebernahme(false);
  // Take-over without tendencies keeps 10/20/70 but still writes the home name and the result 1
  // for 3:1.
  EXPECT_EQ(Spielfeld(3, "Tendenz_1") + "/" + Spielfeld(3, "Tendenz_0") + "/" + Spielfeld(3, "Tendenz_2"), "10/20/70");
  EXPECT_EQ(Spielfeld(3, "Heimmannschaft") + Spielfeld(3, "Totoergebnis"), "Bergheim1");
  import.Schliessen();

  // Reopened: the week's matches come first with their game numbers; the week's own
  // tendencies replace the estimates where the week has some (game 3), not where its
  // home tendency is 0 (game 4).
  ASSERT_EQ(import.Oeffnen(), TLadeergebnis::Geladen);
  // After Schliessen, reopening lists the week's matches first, numbered with their game numbers.
  EXPECT_EQ(Liste(), (std::vector<std::pair<int, int>>{{3, ids[0]}, {4, ids[1]}}));
  Zur_Spielpaarung(ids[0]);
  EXPECT_EQ(Feld("Spielnummer") + ":" + Feld("Tendenz_1") + "/" + Feld("Tendenz_0"), "3:10/20");
  Zur_Spielpaarung(ids[1]);
  // Game 4's home tendency is 0, so its list entry keeps the estimate 50.
  EXPECT_EQ(Feld("Spielnummer") + ":" + Feld("Tendenz_1"), "4:50");
}

TEST_F(FixturaImportTest, NoEstimatedMatchInTheWindowEmptiesTheList) {
  const auto ids = Liga_schreiben(kMannschaften, {TSpiel(1001, {2020, 3, 7})});
  TFixtura_Import import(Dm());
  ASSERT_EQ(import.Oeffnen(), TLadeergebnis::Geladen);
  // Week 11 has no estimated match in its window, so the second Oeffnen reports Keine_Estimations
  // and empties the list the first one filled.
  Waehle(2020, 11, 1);
  EXPECT_EQ(import.Oeffnen(), TLadeergebnis::Keine_Estimations);
  EXPECT_TRUE(Liste().empty());
}

// The league database belongs to the league program: reading the week and closing
// again leaves its folder as it was, byte for byte (no scratch index, no lock file left).
TEST_F(FixturaImportTest, ReadingTheWeekLeavesTheLeagueFolderAsItWas) {
  Liga_schreiben(kMannschaften, {TSpiel(1001, {2020, 3, 7}), TSpiel(1002, {2020, 3, 8})});
  // Maps each file name in the league folder to its full contents, so any changed, added or
  // left-over file makes the maps differ.
  const auto abbild = [&] {
    std::map<std::string, std::string> dateien;
    for (const auto& e : std::filesystem::directory_iterator(Ligaverzeichnis())) {
      std::ifstream in(e.path(), std::ios::binary);
      dateien[e.path().filename().string()].assign(std::istreambuf_iterator<char>(in), {});
    }
    return dateien;
  };
  const auto vorher = abbild();
  // The folder starts with exactly one file, the league database.
  ASSERT_EQ(vorher.size(), 1u);
  TFixtura_Import import(Dm());
  // Opening and closing twice with the same import object shows that a reopen leaves nothing
  // behind either.
  for (int mal = 0; mal < 2; ++mal) {
    ASSERT_EQ(import.Oeffnen(), TLadeergebnis::Geladen);
    EXPECT_EQ(Liste().size(), 2u);
    import.Schliessen();
    EXPECT_TRUE(abbild() == vorher) << "after opening " << mal + 1 << " time(s)";
  }
}

// A league database the import cannot use raises, and the Toto database keeps what it
// held (the list included); a usable directory afterwards works again.
TEST_F(FixturaImportTest, UnusableLeagueDatabaseChangesNothing) {
  const auto ids = Liga_schreiben(kMannschaften, {TSpiel(1001, {2020, 3, 7})});
  TFixtura_Import import(Dm());
  ASSERT_EQ(import.Oeffnen(), TLadeergebnis::Geladen);
  Nummer(ids[0], 4);
  // The Toto database is captured after a number was typed into the list.
  const std::string vorher = Abbild_Toto();

  const std::string leer = FDir.File("leer/"), kaputt = FDir.File("kaputt/");
  std::filesystem::create_directories(leer);
  std::filesystem::create_directories(kaputt);
  // The league database cut off in the middle of its tables.
  const std::string kopie = kaputt + provision::kLeagueDatabaseFile;
  std::filesystem::copy_file(Ligaverzeichnis() + provision::kLeagueDatabaseFile, kopie);
  std::filesystem::resize_file(kopie, std::filesystem::file_size(kopie) / 2);
  // Posts a league directory into Table_Wahl as the directory dialog would.
  const auto mit_verzeichnis = [&](const std::string& verzeichnis) {
    Dm().Table_Wahl.Edit();
    Dm().Feld("Table_WahlVerzeichnis_FX").SetAsString(verzeichnis);
    Dm().Table_Wahl.Post();
  };
  struct Fall {
    const char* Name;
    std::string Verzeichnis, Passwort;
  };
  // Four failures: a folder without the database, the half-length copy, an empty directory entry,
  // and the right folder with a wrong team password.
  const Fall faelle[] = {{"no DB_Fixtura", leer, Dm().Passwort_Mannschaft},
                         {"damaged", kaputt, Dm().Passwort_Mannschaft},
                         {"empty directory", "", Dm().Passwort_Mannschaft},
                         {"wrong team password", Ligaverzeichnis(), "falsch"}};
  for (const Fall& f : faelle) {
    mit_verzeichnis(f.Verzeichnis);
    Dm().Passwort_Mannschaft = f.Passwort;
    // Each case must throw; after Schliessen and restoring the directory, the Toto database must
    // equal its earlier snapshot.
    EXPECT_ANY_THROW(import.Oeffnen()) << f.Name;
    import.Schliessen();
    mit_verzeichnis(Ligaverzeichnis());
    EXPECT_EQ(Abbild_Toto(), vorher) << f.Name;
  }
  // With the password restored the import opens again. The list is rebuilt from the league
  // database, so the number 4, never taken over, no longer shows.
  Dm().Passwort_Mannschaft = faelle[0].Passwort;
  EXPECT_EQ(import.Oeffnen(), TLadeergebnis::Geladen);
  EXPECT_EQ(Liste(), (std::vector<std::pair<int, int>>{{1001, ids[0]}}));
}

}  // namespace
}  // namespace toto::league::test
