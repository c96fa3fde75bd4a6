// For random systems (fixed seeds) the tables `Reihen` and `Sicherheit` after the row
// command hold exactly what the command totorows computes for the same system.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>

#include <nlohmann/json.hpp>

#include "app/data/data_module_toto.h"
#include "app/form_toto.h"
#include "app/row_command.h"
#include "tests/app/program_fixture.h"
#include "tests/app/rowcommand/row_fixture.h"

namespace toto::app::test {
namespace {

using nlohmann::json;

const std::string kTotorows = std::string(TOTO_BINARY_DIR) + "/tools/rows/totorows";

// A system of N games: at least N-5 .. N-2 basic tips and at most 0 .. 2 third tips
// overall, at most 0 .. 2 second tips in a random range up to a random position, and
// sometimes a group reaching past the games with a basic-tip minimum after its range.
rows::Systemdefinition Zufallssystem(std::mt19937& zufall, int N) {
  // Both bounds are inclusive: wuerfel(0, 2) yields 0, 1 or 2.
  const auto wuerfel = [&](int von, int bis) { return std::uniform_int_distribution<int>(von, bis)(zufall); };
  rows::Systemdefinition s;
  s.Anzahl_Spiele = N;
  s.Gruppe_setzen(1, 1, N);
  // The basic-tip minimum sits at the last position of group 1, so it counts over all games; for N
  // = 13 it is drawn from 8 to 11.
  s.Grenze_setzen(1, N, rows::Grenze::Tipp_1_Min, wuerfel(N - 5, N - 2));
  s.Grenze_setzen(1, N, rows::Grenze::Tipp_3_Max, wuerfel(0, 2));
  // Keeping von at most N - 3 makes von + 2 at most N - 1, so the range for bis is never empty and
  // group 2 spans at least three games.
  const int von = wuerfel(1, N - 3), bis = wuerfel(von + 2, N);
  s.Gruppe_setzen(2, von, bis);
  s.Grenze_setzen(2, wuerfel(von, bis), rows::Grenze::Tipp_2_Max, wuerfel(0, 2));
  if (wuerfel(0, 1)) {
    // Group 3 always ends at 14, which lies past the games when N is 12 or 13.
    s.Gruppe_setzen(3, wuerfel(1, 4), 14);
    s.Grenze_setzen(3, 14, rows::Grenze::Tipp_1_Min, wuerfel(1, 3));
  }
  return s;
}

// A negative bound means unset and becomes JSON null.
json Null_oder(std::int32_t wert) { return wert < 0 ? json(nullptr) : json(wert); }

json Als_Json(const rows::Systemdefinition& s, const std::vector<TPosition>& positionen, const TEinstellungen& e) {
  json p = json::array();
  for (const TPosition& q : positionen)
    p.push_back({{"Spiel", q.Spiel}, {"Tendenz_1", q.Tendenz_1}, {"Tendenz_0", q.Tendenz_0}, {"Tendenz_2", q.Tendenz_2}});
  json gruppen = json::array();
  for (int g = 1; g <= rows::Max_Gruppen; ++g) {
    json grenzen = json::array();
    for (int pos = 1; pos <= rows::Max_Positionen; ++pos) {
      const auto& b = s.Systemgrenzen[g - 1][pos - 1];
      // Positions with all three bounds unset are left out of the group's list.
      if (b[0] < 0 && b[1] < 0 && b[2] < 0) continue;
      grenzen.push_back({{"Nr_Reihenfolge", pos},
                         {"Tipp_1_Min", Null_oder(b[0])},
                         {"Tipp_2_Max", Null_oder(b[1])},
                         {"Tipp_3_Max", Null_oder(b[2])}});
    }
    // A group with no range and no bounds is omitted entirely.
    if (s.Gruppe_von[g - 1] < 0 && s.Gruppe_bis[g - 1] < 0 && grenzen.empty()) continue;
    gruppen.push_back({{"ID_Gruppe", g},
                       {"Gruppe_von_Spiel", Null_oder(s.Gruppe_von[g - 1])},
                       {"Gruppe_bis_Spiel", Null_oder(s.Gruppe_bis[g - 1])},
                       {"Grenzen", grenzen}});
  }
  json rang = json::array();
  // Ranks of zero or below become null.
  for (int r : e.Rang) rang.push_back(r > 0 ? json(r) : json(nullptr));
  return {{"Anzahl_Spiele", e.Anzahl_Spiele}, {"Zusatzspiel", e.Zusatzspiel}, {"Positionen", p},
          {"Gruppen", gruppen}, {"Reihenbegrenzung", e.Reihenbegrenzung}, {"Sicherheit", e.Sicherheit},
          {"Rang", rang}};
}

// totorows on the system; its rows in the form the tables are read in.
std::vector<TGespeichert> Totorows(const std::string& dir, const json& eingabe, std::int64_t& anzahl) {
  { std::ofstream(dir + "/system.json") << eingabe.dump(); }
  // The tool writes its result to rows.json and its diagnostics to err.txt in the same directory,
  // both read or kept after the call.
  const std::string befehl = kTotorows + " " + dir + "/system.json >" + dir + "/rows.json 2>" + dir + "/err.txt";
  const int status = std::system(befehl.c_str());
  // A crash or a nonzero exit fails the case, but parsing still follows and throws if rows.json is
  // unusable.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << befehl;
  std::ifstream aus(dir + "/rows.json");
  const json ergebnis = json::parse(aus);
  anzahl = ergebnis.at("Anzahl_Reihen").get<std::int64_t>();
  std::vector<TGespeichert> reihen;
  const auto zahl = [](const json& j) { return j.is_null() ? std::nullopt : std::optional<std::int64_t>(j.get<std::int64_t>()); };
  // A null security value becomes -1.0, the value blanked stored rows carry in those columns.
  const auto wert = [](const json& j) { return j.is_null() ? -1.0 : j.get<double>(); };
  for (const json& r : ergebnis.at("Reihen")) {
    TGespeichert g;
    for (const json& t : r.at("Tipp_Spiel")) g.Tipps.push_back(zahl(t));
    // The additional game follows the main tips, then the correct-tips slot, which the tool never
    // fills, so the layout matches a stored row.
    g.Tipps.push_back(zahl(r.at("Zusatzspiel")));
    g.Tipps.push_back(std::nullopt);  // Richtige
    for (const json& s : r.at("Sicherheit"))
      g.Sicherheit.push_back({wert(s.at("Rang")), wert(s.at("Sicherheit")), wert(s.at("Treffer_Min")),
                              wert(s.at("Treffer_Max"))});
    reihen.push_back(g);
  }
  return reihen;
}

TEST(RowCommandAgreement, RandomSystemsStoreWhatTotorowsComputes) {
  if (!std::ifstream(kTotorows)) GTEST_SKIP() << kTotorows << " is not built";
  Reset(QDateTime(QDate(2026, 12, 10), QTime(12, 0)));
  TProgramRun run(tdb::TTdbDate{2026, 12, 10});
  ASSERT_TRUE(run.Start());
  TForm_Toto& main = run.Main();
  data::TDataModule_Toto& dm = run.Program().Data();
  TRow_Command* befehl = main.findChild<TRow_Command*>();
  // Every question is confirmed and Escape is never reported, so each reduction runs to the end
  // without user input.
  befehl->Frage = [](const QString&) { return true; };
  befehl->Escape_gedrueckt = [] { return false; };
  main.Checkbox_Sortierung_Spiele->setChecked(true);

  struct Fall {
    unsigned seed;
    int verband;      // 3: 13 games and an additional one, 4: 12 and one, 5: 13 without
    std::int32_t limit;
    bool sicherheit;
  };
  // Each case fixes the seed, association, row limit and whether security is computed; the seed
  // drives both the system and the ranking.
  const Fall faelle[] = {
      {11, 3, 100, true}, {12, 4, 40, true},  // 2148 and 5832 system rows
      {13, 5, 750, true},                     // 261 rows, fewer picked than the limit
      {14, 3, 25, false}, {17, 5, 60, true},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE("seed " + std::to_string(f.seed));
    // A reduction leaves the rows view showing, so the next case switches back to the matches
    // before it changes the association.
    if (!main.MatchViewVisible()) main.SpeedButton_Spielpaarungen_ReihenClick();
    dm.Table_Wahl.Edit();
    dm.Feld("Table_WahlID_Verband").SetAsInteger(f.verband);
    dm.Table_Wahl.Post();
    // The settings are read after the association is posted, so Anzahl_Spiele already reflects the
    // chosen association.
    TEinstellungen e = Einstellungen_lesen(dm);
    e.Reihenbegrenzung = f.limit;
    e.Sicherheit = f.sicherheit;
    Einstellungen_schreiben(dm, e);

    std::mt19937 zufall(f.seed);
    const rows::Systemdefinition system = Zufallssystem(zufall, e.Anzahl_Spiele);
    const std::vector<TPosition> positionen = Positionen(e.Anzahl_Spiele, f.seed);
    Rangfolge_setzen(dm, positionen);
    System_schreiben(dm, system);
    // The first press counts the system, the second reduces it.
    main.BitBtn_ReihenkuerzungClick();
    main.BitBtn_ReihenkuerzungClick();
    ASSERT_EQ(dm.Fehleranzahl, 0) << dm.Letzter_Fehler;

    std::int64_t anzahl = 0;
    // The same system, ranking and settings go to the tool, so both sides compute from identical
    // input.
    const auto erwartet = Totorows(run.Dir(), Als_Json(system, positionen, e), anzahl);
    EXPECT_EQ(Anzahl_Reihen(dm), anzahl);
    // The picked rows, then the blanked rows of longer earlier runs of this selection.
    const auto gespeichert = Gespeicherte_Reihen(dm);
    // An earlier case on the same selection that stored more rows leaves its surplus rows in
    // place, blanked, so stored may outnumber expected.
    ASSERT_GE(gespeichert.size(), erwartet.size());
    EXPECT_GT(erwartet.size(), 1u) << "a system that picks rows";
    for (std::size_t i = 0; i < gespeichert.size(); ++i) {
      TGespeichert soll;
      if (i < erwartet.size()) {
        soll = erwartet[i];
      } else {
        // A blanked row has all 16 tips empty.
        soll.Tipps.assign(16, std::nullopt);
        // Only the rank column survives blanking; the other three security values read as -1.
        for (const auto& s : gespeichert[i].Sicherheit) soll.Sicherheit.push_back({s[0], -1, -1, -1});
      }
      // The first differing row stops the case and prints both rows side by side.
      ASSERT_EQ(gespeichert[i], soll) << "row " << i + 1 << "\n stored   " << Beschreiben(gespeichert[i])
                                      << "\n totorows " << Beschreiben(soll);
    }
  }
}

}  // namespace
}  // namespace toto::app::test
