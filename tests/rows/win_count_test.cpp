/*
 * Checks win evaluation. Ergebnistabelle_aufbauen turns game results into a table indexed by game
 * number minus 1, and Richtige_zaehlen counts a row's tip columns that equal that table.
 * Gewinne_ermitteln applies the count to a list of rows up to the first blank row. Games without a
 * result stay Kein_Ergebnis and match no tip.
 */
#include <gtest/gtest.h>

#include "rows/win_count.h"

namespace toto::rows {
namespace {

// Fills the leading tip columns in order; later columns keep their default.
Gespeicherte_Reihe Reihe(std::initializer_list<int> tipps, std::optional<int16_t> zusatz = {}) {
  Gespeicherte_Reihe r;
  int i = 0;
  for (int t : tipps) r.Tipp_Spiel[i++] = static_cast<int16_t>(t);
  r.Zusatzspiel = zusatz;
  return r;
}

TEST(Gewinnermittlung, NoResultsGiveZero) {
  const Ergebnistabelle ergebnis = Ergebnistabelle_aufbauen({});
  for (int16_t e : ergebnis) EXPECT_EQ(e, Kein_Ergebnis);
  const std::vector<Gespeicherte_Reihe> reihen = {Reihe({1, 0, 2, 1, 0, 2, 1, 0, 2, 1, 0, 2, 1}),
                                                 Reihe({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})};
  EXPECT_EQ(Gewinne_ermitteln(reihen, ergebnis), (std::vector<int16_t>{0, 0}));
}

TEST(Gewinnermittlung, ComparesByGameNumber) {
  std::vector<Spielergebnis> spiele;
  const int16_t res[] = {1, 0, 2, 1, 0, 2, 1, 0, 2, 1, 0, 2, 1};
  for (int n = 1; n <= 13; ++n) spiele.push_back({n, res[n - 1]});
  const auto ergebnis13 = Ergebnistabelle_aufbauen(spiele);
  // Index 13 is game 14, which has no result here.
  EXPECT_EQ(ergebnis13[13], Kein_Ergebnis);

  // 11 games with an additional game: column 12 is compared with game 12; a stored 0
  // counts when that game ends in a draw.
  std::vector<Spielergebnis> elf;
  for (int n = 1; n <= 11; ++n) elf.push_back({n, 1});
  elf.push_back({12, 0});
  elf.push_back({13, std::nullopt});
  elf.push_back({15, 2});  // a game number above 14 is not evaluated
  elf.push_back({0, 1});
  // Game 13's null result leaves index 12 at Kein_Ergebnis, and game 15 finds no slot.
  const auto ergebnis11 = Ergebnistabelle_aufbauen(elf);
  EXPECT_EQ(ergebnis11[11], 0);
  EXPECT_EQ(ergebnis11[12], Kein_Ergebnis);

  struct Fall {
    const char* name;
    Gespeicherte_Reihe reihe;
    const Ergebnistabelle* ergebnis;
    int16_t erwartet;
  };
  const Fall faelle[] = {
      {"equal to the results", Reihe({1, 0, 2, 1, 0, 2, 1, 0, 2, 1, 0, 2, 1}), &ergebnis13, 13},
      {"one wrong", Reihe({1, 0, 2, 1, 0, 2, 1, 0, 2, 1, 0, 2, 2}), &ergebnis13, 12},
      {"additional game column is not compared", Reihe({1, 0, 2, 1, 0, 2, 1, 0, 2, 1, 0, 2, 1, 0}, 0),
       &ergebnis13, 13},
      {"additional game of 11 is a draw", Reihe({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}), &ergebnis11, 12},
      {"additional game of 11 missed", Reihe({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2}), &ergebnis11, 11},
  };
  for (const auto& f : faelle) EXPECT_EQ(Richtige_zaehlen(f.reihe, *f.ergebnis), f.erwartet) << f.name;
}

TEST(Gewinnermittlung, StopsAtTheFirstBlankRow) {
  const auto ergebnis = Ergebnistabelle_aufbauen(std::vector<Spielergebnis>{{1, 0}, {2, 0}, {3, 0}});
  std::vector<Gespeicherte_Reihe> reihen(20);
  // The results are draws for games 1 to 3 only, so each row matches 2 of them. Rows 8 to 11 stay
  // blank and end the count at 8.
  for (int i = 0; i < 8; ++i) reihen[i] = Reihe({0, 0, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2});
  reihen[12] = Reihe({0, 0, 0});  // behind the blank rows: left over, not counted
  EXPECT_EQ(Gewinne_ermitteln(reihen, ergebnis), std::vector<int16_t>(8, 2));
  // A blank first row gets no count, although its null tips read as draws.
  std::vector<Gespeicherte_Reihe> leer(3);
  EXPECT_TRUE(Gewinne_ermitteln(leer, ergebnis).empty());
}

}  // namespace
}  // namespace toto::rows
