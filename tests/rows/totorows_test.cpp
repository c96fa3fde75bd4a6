// The command totorows, run as a process on files. Skipped when the command has not
// been built in this build tree.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/temp_dir.h"

namespace {

// Path of the built command in the build tree; each test skips when the file is absent.
const std::string Programm = std::string(TOTO_BINARY_DIR) + "/tools/rows/totorows";

// Exit code of one run (-1 when the process did not exit normally), with its standard output and
// standard error.
struct Lauf {
  int code;
  std::string ausgabe;
  std::string fehler;
};

std::string Lesen(const std::string& pfad) {
  std::ifstream datei(pfad);
  return {std::istreambuf_iterator<char>(datei), {}};
}

Lauf Ausfuehren(const toto::test::TempDir& dir, const std::string& eingabe) {
  {
    // The inner scope closes the stream, so the whole input is on disk before the command reads
    // it.
    std::ofstream datei(dir.File("in.json"));
    datei << eingabe;
  }
  // The shell redirects output and errors into files of the test directory, which overwrites those
  // of the previous run.
  const std::string befehl = Programm + " " + dir.File("in.json") + " >" + dir.File("out") + " 2>" +
                             dir.File("err");
  const int status = std::system(befehl.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Lesen(dir.File("out")), Lesen(dir.File("err"))};
}

// Thirteen games where position p holds game 14 - p. Each has tendencies 20/40/40, so the draw
// ranks first. Games 1 to 7 form one group, at most 3 rows are written, and the Rang entry for the
// third rank is null.
nlohmann::json System13() {
  nlohmann::json positionen = nlohmann::json::array();
  for (int p = 1; p <= 13; ++p) {
    positionen.push_back({{"Spiel", 14 - p}, {"Tendenz_1", 20}, {"Tendenz_0", 40}, {"Tendenz_2", 40}});
  }
  return {{"Anzahl_Spiele", 13},
          {"Zusatzspiel", true},
          {"Positionen", positionen},
          {"Gruppen",
           {{{"ID_Gruppe", 1},
             {"Gruppe_von_Spiel", 1},
             {"Gruppe_bis_Spiel", 7},
             {"Grenzen", {{{"Nr_Reihenfolge", 7}, {"Tipp_1_Min", 7}}}}}}},
          {"Reihenbegrenzung", 3},
          {"Sicherheit", true},
          {"Rang", {13, 12, nullptr, 10}}};
}

TEST(Totorows, ReducesASystemAndWritesRowsAndSecurity) {
  if (!std::filesystem::exists(Programm)) GTEST_SKIP() << Programm << " not built";
  toto::test::TempDir dir;
  const Lauf lauf = Ausfuehren(dir, System13().dump());
  ASSERT_EQ(lauf.code, 0) << lauf.fehler;
  const auto aus = nlohmann::json::parse(lauf.ausgabe);
  // 729 = 3^6: the group limit leaves its 7 games a single choice and the other 6 games three
  // each, against 3^13 without any group.
  EXPECT_EQ(aus["Anzahl_Reihen"], 729);
  EXPECT_EQ(aus["Abgebrochen"], false);
  ASSERT_EQ(aus["Reihen"].size(), 3u);
  const auto& erste = aus["Reihen"][0];
  EXPECT_EQ(erste["Reihe"], 1);
  EXPECT_EQ(erste["Tipps"], nlohmann::json(std::vector<int>(13, 1)));
  // Basic tip of every game is the draw (ties 0 before 2); game 14, the additional
  // game, holds no position and is stored as 0 after the last regular game.
  EXPECT_EQ(erste["Tipp_Spiel"], nlohmann::json(std::vector<int>(14, 0)));
  EXPECT_TRUE(erste["Zusatzspiel"].is_null());
  // The null Rang entry gets no security entry, so the three entries belong to ranks 1, 2 and 4.
  ASSERT_EQ(erste["Sicherheit"].size(), 3u);
  EXPECT_EQ(erste["Sicherheit"][0], (nlohmann::json{{"Rang", 1}, {"Richtige", 13}, {"Sicherheit", 0},
                                                     {"Treffer_Min", 0}, {"Treffer_Max", 1}}));
  EXPECT_EQ(erste["Sicherheit"][2]["Rang"], 4);
}

TEST(Totorows, BadInputNamesTheFieldAndExitsWith2) {
  if (!std::filesystem::exists(Programm)) GTEST_SKIP() << Programm << " not built";
  toto::test::TempDir dir;
  // Builds a fresh System13, applies one change to it and returns it as JSON text.
  auto mit = [](auto aendern) {
    auto s = System13();
    aendern(s);
    return s.dump();
  };
  struct Fall {
    std::string eingabe;
    std::string feld;
  };
  // Position 4 holds game 9, so setting it to 13 repeats the game of position 0. A broken or
  // non-object document is reported as (input).
  const Fall faelle[] = {
      {"{\"Anzahl_Spiele\": 13,", "(input)"},
      {"[1, 2]", "(input)"},
      {mit([](auto& s) { s["Anzahl_Spiele"] = 15; }), "Anzahl_Spiele"},
      {mit([](auto& s) { s.erase("Anzahl_Spiele"); }), "Anzahl_Spiele"},
      {mit([](auto& s) { s["Anzahl_Spiele"] = 12; }), "Positionen"},
      {mit([](auto& s) { s["Positionen"][4]["Tendenz_0"] = "viel"; }), "Positionen[4].Tendenz_0"},
      {mit([](auto& s) { s["Positionen"][4]["Tendenz_0"] = 101; }), "Positionen[4].Tendenz_0"},
      {mit([](auto& s) { s["Positionen"][4]["Spiel"] = 13; }), "Positionen[4].Spiel"},
      {mit([](auto& s) { s["Gruppen"][0]["ID_Gruppe"] = 11; }), "Gruppen[0].ID_Gruppe"},
      {mit([](auto& s) { s["Gruppen"][0]["Grenzen"][0]["Tipp_3_Max"] = 20; }), "Gruppen[0].Grenzen[0].Tipp_3_Max"},
      {mit([](auto& s) { s["Gruppen"][0]["Grenzen"][0]["Nr_Reihenfolge"] = 0; }),
       "Gruppen[0].Grenzen[0].Nr_Reihenfolge"},
      {mit([](auto& s) { s["Reihenbegrenzung"] = 1e3; }), "Reihenbegrenzung"},
      {mit([](auto& s) { s["Sicherheit"] = "t"; }), "Sicherheit"},
      {mit([](auto& s) { s["Rang"] = {1, 2, 3, 4, 5, 6, 7, 8}; }), "Rang"},
      {mit([](auto& s) { s["Rang"][1] = -2; }), "Rang[1]"},
      {mit([](auto& s) { s["Raenge"] = 1; }), "Raenge"},
      {mit([](auto& s) { s["Modus"] = "alles"; }), "Modus"},
  };
  // Each case must exit with 2, name its field after the command name on standard error and write
  // nothing to standard output.
  for (const auto& f : faelle) {
    const Lauf lauf = Ausfuehren(dir, f.eingabe);
    EXPECT_EQ(lauf.code, 2) << f.feld << ": " << lauf.fehler;
    EXPECT_NE(lauf.fehler.find("totorows: " + f.feld + ":"), std::string::npos) << lauf.fehler;
    EXPECT_TRUE(lauf.ausgabe.empty()) << f.feld;
  }
}

TEST(Totorows, CountsOnlyAndRefusesToReduceLargeSystems) {
  if (!std::filesystem::exists(Programm)) GTEST_SKIP() << Programm << " not built";
  toto::test::TempDir dir;
  auto s = System13();
  s["Gruppen"] = nlohmann::json::array();
  s["Modus"] = "zaehlen";
  Lauf lauf = Ausfuehren(dir, s.dump());
  ASSERT_EQ(lauf.code, 0) << lauf.fehler;
  // Without groups all 3^13 = 1594323 rows remain; count mode only reports that number, while
  // reduce mode refuses it with exit code 1.
  EXPECT_EQ(nlohmann::json::parse(lauf.ausgabe), (nlohmann::json{{"Anzahl_Reihen", 1594323}}));
  s["Modus"] = "kuerzen";
  lauf = Ausfuehren(dir, s.dump());
  EXPECT_EQ(lauf.code, 1);
  EXPECT_NE(lauf.fehler.find("System auf <= 50000 Reihen reduzieren!"), std::string::npos) << lauf.fehler;
}

}  // namespace
