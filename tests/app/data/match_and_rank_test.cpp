// The handlers of the match list, the system group and the rows view's rank filter,
// against a provisioned database.
#include <gtest/gtest.h>

#include "tests/app/data/data_module_fixture.h"

namespace toto::data::test {
namespace {

using tdb::TFieldValue;
// Fields in TPool order: association, year, week, draw, group.
constexpr TPool kPool{3, 2030, 5, 1, 1};  // Deutschland: 13 games and an additional game

// An empty wert clears the field, so a case can leave a tendency null.
void Setze(TDataModule_Toto& dm, const std::string& feld, std::optional<int> wert) {
  if (wert) dm.Feld(feld).SetAsInteger(*wert);
  else dm.Feld(feld).Clear();
}

// Each case writes a game's tendencies and names, posts, and checks the derived fields. The sort
// key is the largest tendency, and the tips are the outcomes ranked by tendency with ties kept as
// 1, 0, 2; e.g. 30, 40, 40 gives 0, 2, 1. Game 14, the additional game of this 13-game pool, gets
// sort key 0 whatever its tendencies.
TEST_F(DataModuleTest, MatchesGetTheirSortKeyTheRankedTipsAndTheSeparator) {
  Waehle(Dm(), kPool);
  struct Fall {
    int spiel;
    std::optional<int> t1, t0, t2;
    const char* heim;
    int sortierung;
    std::optional<int> g, t2nd, t3rd;
    const char* trennstrich;
  };
  const Fall faelle[] = {
      {1, 50, 30, 20, "A", 50, 1, 0, 2, "-"},
      {2, 20, 30, 50, "A", 50, 2, 0, 1, "-"},
      {3, 40, 20, 40, "A", 40, 1, 2, 0, "-"},
      {4, 30, 40, 40, "A", 40, 0, 2, 1, "-"},
      {5, 33, 33, 33, "A", 33, 1, 0, 2, "-"},
      {6, std::nullopt, 30, 20, "", 30, std::nullopt, std::nullopt, std::nullopt, ""},  // one name missing
      {14, 60, 30, 10, "A", 0, 1, 0, 2, "-"},  // the additional game sorts last
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.spiel);
    ASSERT_TRUE(Dm().Table_Spiele.Locate("Nr_Spiel_Toto", std::int64_t{f.spiel}, 0));
    Dm().Table_Spiele.Edit();
    Setze(Dm(), "Table_SpieleTendenz_1", f.t1);
    Setze(Dm(), "Table_SpieleTendenz_0", f.t0);
    Setze(Dm(), "Table_SpieleTendenz_2", f.t2);
    // The home team is written only when the case names one, so case 6 keeps it empty.
    if (*f.heim) Dm().Feld("Table_SpieleHeimmannschaft").SetAsString(f.heim);
    Dm().Feld("Table_SpieleAuswmannschaft").SetAsString("B");
    Dm().Table_Spiele.Post();

    EXPECT_EQ(Dm().Feld("Table_SpieleTendenz_Sortierung").AsInteger(), f.sortierung);
    EXPECT_EQ(Dm().Feld("Table_SpieleTrennstrich").AsString(), f.trennstrich);
    const char* tipps[] = {"Table_SpieleToto_1_Tipp", "Table_SpieleToto_2_Tipp", "Table_SpieleToto_3_Tipp"};
    const std::optional<int> erwartet[] = {f.g, f.t2nd, f.t3rd};
    for (int i = 0; i < 3; ++i) {
      tdb::TField& tipp = Dm().Feld(tipps[i]);
      // A null tip field becomes nullopt, so cases with no ranking check that the field stayed
      // null.
      EXPECT_EQ(tipp.IsNull() ? std::nullopt : std::optional<int>(tipp.AsInteger()), erwartet[i]) << tipps[i];
    }
  }
}

// Counted rows (Anzahl_Reihen set, shown) and the grids' binding as the hooks saw it.
struct Reihenstand {
  // Data sources the rows grids were last bound to, as reported through the hook; null until the
  // hook runs.
  tdb::TDataSource* reihen = nullptr;
  tdb::TDataSource* sicherheit = nullptr;
  // reihenkuerzung starts true, so a later EXPECT_FALSE passes only when the hook reported false.
  bool reihenkuerzung = true, systemreihen = false;

  void Anbinden(TDataModule_Toto& dm) {
    // The hooks capture this and write into this object; TearDown clears them before the test's
    // locals go away.
    dm.Hooks.Reihen_Gitter_binden = [this](tdb::TDataSource* r, tdb::TDataSource* s) {
      reihen = r;
      sicherheit = s;
    };
    dm.Hooks.Reihenkuerzung_freigeben = [this](bool b) { reihenkuerzung = b; };
    dm.Hooks.Systemreihen_freigeben = [this](bool b) { systemreihen = b; };
  }
  // Puts the rows into the counted state (a count set, display "t") that editing a match or the
  // system may outdate.
  static void Zaehlen(TDataModule_Toto& dm) {
    dm.Table_Anzahl.Edit();
    dm.Feld("Table_AnzahlAnzahl_Reihen").SetAsInteger(729);
    dm.Feld("Table_AnzahlAnzeige_Reihen").SetAsString("t");
    dm.Table_Anzahl.Post();
  }
};

// No value changes in any case; the edit is started and cancelled. A match edit outdates counted
// rows only while the matches are not sorted, and a system edit only in system mode. Outdated rows
// read "f" and unbind both grids to DataSource_Dummy.
TEST_F(DataModuleTest, EditingAMatchOrTheSystemOutdatesCountedRows) {
  Waehle(Dm(), kPool);
  Reihenstand stand;
  stand.Anbinden(Dm());
  struct Fall {
    const char* was;
    bool sortiert;
    bool systemmodus;
    bool system_bearbeiten;
    bool veraltet;
  };
  const Fall faelle[] = {
      {"match, unsorted", false, false, false, true},
      {"match, sorted", true, true, false, false},
      {"system, system mode", true, true, true, true},
      {"system, outside the system mode", false, false, true, false},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.was);
    Reihenstand::Zaehlen(Dm());
    ASSERT_TRUE(Dm().Reihen_gezaehlt());
    // Clears what the previous case recorded, so a hook that does not fire leaves null pointers.
    stand = {};
    stand.Anbinden(Dm());
    Dm().Hooks.Sortierung_Spiele = [sortiert = f.sortiert] { return sortiert; };
    Dm().Systemmodus = f.systemmodus;
    tdb::TTdbTable& tabelle = f.system_bearbeiten ? Dm().Table_System : Dm().Table_Spiele;
    tabelle.First();
    tabelle.Edit();
    tabelle.Cancel();
    // Switched off again so the next case and the final count start outside system mode.
    Dm().Systemmodus = false;

    EXPECT_EQ(Dm().Reihen_gezaehlt(), !f.veraltet);
    EXPECT_EQ(Dm().Feld("Table_AnzahlAnzeige_Reihen").AsString(), f.veraltet ? "f" : "t");
    EXPECT_EQ(stand.reihen, f.veraltet ? &Dm().DataSource_Dummy : nullptr);
    EXPECT_EQ(stand.sicherheit, f.veraltet ? &Dm().DataSource_Dummy : nullptr);
    if (f.system_bearbeiten) {
      // In the system cases, Systemreihen_freigeben ends as sortiert and Reihenkuerzung_freigeben
      // as false.
      EXPECT_EQ(stand.systemreihen, f.sortiert);
      EXPECT_FALSE(stand.reihenkuerzung);
    }
  }
  // Counting again after the last case binds the grids back to the real rows and security sources.
  Reihenstand::Zaehlen(Dm());
  EXPECT_TRUE(Dm().Reihen_anzeigen());
  EXPECT_EQ(stand.reihen, &Dm().DataSource_Reihen);
  EXPECT_EQ(stand.sicherheit, &Dm().DataSource_Sicherheit);
}

// Outdating the rows of a selection that has none yet creates its Anzahl record with
// the selection's key.
TEST_F(DataModuleTest, OutdatingRowsCreatesTheMissingAnzahlRecord) {
  Waehle(Dm(), kPool);
  auto schluessel = Poolschluessel(kPool);
  schluessel["ID_Tendenz"] = 1;
  schluessel["ID_Allgorithmus"] = 1;
  ASSERT_TRUE(Datensaetze("Anzahl", schluessel).empty());
  // Called twice: the first call creates the Anzahl record, and the second must find it instead of
  // adding another, as the size check shows.
  Dm().Reihenstand_zuruecksetzen();
  Dm().Reihenstand_zuruecksetzen();
  const auto anzahl = Datensaetze("Anzahl", schluessel);
  ASSERT_EQ(anzahl.size(), 1u);
  EXPECT_FALSE(Zahl(anzahl[0], "Anzahl_Reihen"));
  EXPECT_EQ(Text(anzahl[0], "Anzeige_Reihen"), "f");
  EXPECT_FALSE(Dm().Reihen_anzeigen());
}

// A settings record started by a data control (an option grid moving below its row) is
// cancelled at once; only the selection handler creates one.
TEST_F(DataModuleTest, AControlNeverAddsASettingsRecord) {
  Waehle(Dm(), kPool);
  // The append is undone at once, so the table is back in browse mode and the association still
  // has one Toto record with its game count of 13.
  Dm().Table_Toto.Append();
  EXPECT_EQ(Dm().Table_Toto.State(), tdb::dsBrowse);
  EXPECT_EQ(Datensaetze("Toto", {{"ID_Verband", kPool.Verband}}).size(), 1u);
  EXPECT_EQ(Dm().Feld("Table_TotoAnzahl_Spiele").AsInteger(), 13);
}

TEST_F(DataModuleTest, TheGroupRangeFiltersTheSystem) {
  Waehle(Dm(), kPool);
  Dm().Systemmodus = true;
  struct Fall {
    int von, bis, sichtbar;
  };
  for (const Fall& f : {Fall{11, 13, 3}, Fall{5, 3, 0}, Fall{0, 20, 13}, Fall{1, 13, 13}, Fall{2, 2, 1}}) {
    SCOPED_TRACE(testing::Message() << f.von << ".." << f.bis);
    Dm().Table_System_Gr.Edit();
    Dm().Feld("Table_System_GrGruppe_von_Spiel").SetAsInteger(f.von);
    Dm().Feld("Table_System_GrGruppe_bis_Spiel").SetAsInteger(f.bis);
    Dm().Table_System_Gr.Post();
    EXPECT_EQ(Dm().Table_System.RecordCount(), f.sichtbar);
  }
}

TEST_F(DataModuleTest, TheRankFilterShowsTheRowsOfTheChosenPrizeRank) {
  Waehle(Dm(), kPool);
  // Rows 1..6 get correct tips 13, 12, 10, 12, 0 and null; with no rank chosen the filter keeps
  // rows 5 and 6.
  const std::optional<int> richtige[] = {13, 12, 10, 12, 0, std::nullopt};
  for (int reihe = 1; reihe <= 6; ++reihe) {
    Dm().Table_Reihen.Append();
    Dm().Feld("Table_ReihenReihe").SetAsInteger(reihe);
    Dm().Feld("Table_ReihenTipp_Spiel_01").SetAsInteger(1);
    Setze(Dm(), "Table_ReihenRichtige", richtige[reihe - 1]);
    Dm().Table_Reihen.Post();
  }
  bool fokus = false;
  // The data module asks this hook when the winnings table moves; only with focus does the rank
  // filter follow it.
  Dm().Hooks.DBGrid_Gewinn_hat_Fokus = [&] { return fokus; };
  // Entering the winnings grid switches the filter on; the rank follows the grid.
  Dm().Table_Reihen.SetFiltered(true);
  EXPECT_EQ(Dm().Table_Reihen.RecordCount(), 2) << "no rank chosen yet: 0 or null correct tips";
  fokus = true;
  struct Fall {
    const char* rang;
    int filter, zeilen;
  };
  // Here rank 1. means 13 correct tips, 2. means 12 and 4. means 10, matching 1, 2 and 1 of the
  // rows.
  for (const Fall& f : {Fall{"2.", 12, 2}, Fall{"1.", 13, 1}, Fall{"4.", 10, 1}}) {
    ASSERT_TRUE(Dm().Table_Gewinn.Locate("Rang", std::string(f.rang), 0)) << f.rang;
    EXPECT_EQ(Dm().Table_ReihenFilter_Rang, f.filter) << f.rang;
    EXPECT_EQ(Dm().Table_Reihen.RecordCount(), f.zeilen) << f.rang;
  }
  fokus = false;
  ASSERT_TRUE(Dm().Table_Gewinn.Locate("Rang", std::string("2."), 0));
  // The filter keeps 10, the value set for rank 4. while the focus was on.
  EXPECT_EQ(Dm().Table_ReihenFilter_Rang, 10) << "without the focus the rank stays";
  Dm().Table_Reihen.SetFiltered(false);
  // With the filter off, all six rows show again.
  EXPECT_EQ(Dm().Table_Reihen.RecordCount(), 6);

  // "x" between the number of wins and the prize, only when a number is entered.
  Dm().Table_Gewinn.Edit();
  Dm().Feld("Table_GewinnAnzahl").SetAsInteger(3);
  Dm().Table_Gewinn.Post();
  EXPECT_EQ(Dm().Feld("Table_GewinnMal").AsString(), "x");
  // Rank 3. has no number of wins entered, so Mal stays empty.
  ASSERT_TRUE(Dm().Table_Gewinn.Locate("Rang", std::string("3."), 0));
  EXPECT_EQ(Dm().Feld("Table_GewinnMal").AsString(), "");
}

// The system queries read their tables as declared, and with the parameterised text the
// system expansion gives them; Datenbank_Close_7 closes them.
TEST_F(DataModuleTest, TheSystemQueriesReadTheSystemTables) {
  Waehle(Dm(), kPool);
  // With its declared text the query reads every System record, compared against a direct table
  // read.
  Dm().Query_System.Open();
  EXPECT_EQ(Dm().Query_System.RecordCount(), static_cast<int>(Datensaetze("System").size()));
  Dm().Query_System.Close();
  Dm().Query_System.SQL().Clear();
  // Parameterised text as the system expansion gives it; this pool and group have 13 records.
  Dm().Query_System.SQL().Add(
      "SELECT * FROM System WHERE ID_Verband = :V AND Jahr = :J AND Woche = :W AND ID_Gruppe = 1");
  Dm().Query_System.ParamByName("V").SetAsInteger(kPool.Verband);
  Dm().Query_System.ParamByName("J").SetAsInteger(kPool.Jahr);
  Dm().Query_System.ParamByName("W").SetAsInteger(kPool.Woche);
  Dm().Query_System.Open();
  EXPECT_EQ(Dm().Query_System.RecordCount(), 13);
  Dm().Query_System_Gr.Open();
  EXPECT_EQ(Dm().Query_System_Gr.RecordCount(), static_cast<int>(Datensaetze("System_Gr").size()));
  // Both queries are still open here, so Datenbank_Close_7 must close them.
  Dm().Datenbank_Close_7();
  EXPECT_FALSE(Dm().Query_System.Active());
  EXPECT_FALSE(Dm().Query_System_Gr.Active());
}

}  // namespace
}  // namespace toto::data::test
