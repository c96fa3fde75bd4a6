/*
 * Turns a picked row's packed tip ranks into outcome codes placed by game number. Tipps_umsetzen
 * walks positions 1..N, checks each position's game number against a bit set of games already
 * placed, and looks the outcome up in that position's ranking. Reihe_umsetzen then copies those
 * codes into the stored row's columns.
 */
#include "rows/stored_row.h"

#include <string>

#include "rows/input_error.h"

namespace toto::rows {

std::array<uint8_t, Max_Spielnummer + 1> Tipps_umsetzen(Reihenwort tipps, const Rangfolge& rangfolge,
                                                        int Anzahl_Spiele) {
  if (Anzahl_Spiele < Min_Spiele || Anzahl_Spiele > Max_Spiele) {
    throw Eingabefehler("Anzahl_Spiele",
                        "must lie between 11 and 14, is " + std::to_string(Anzahl_Spiele));
  }
  std::array<uint8_t, Max_Spielnummer + 1> tipps_spiel{};
  // Bit s is set once game s has been placed; game numbers go up to 15, so a 32-bit word holds all
  // of them.
  uint32_t belegt = 0;
  for (int p = 1; p <= Anzahl_Spiele; ++p) {
    const int spiel = rangfolge.Spiel_an_Position[p - 1];
    const std::string feld = "Spiel_an_Position[" + std::to_string(p) + "]";
    if (spiel < 1 || spiel > Max_Spielnummer) {
      throw Eingabefehler(feld, "must lie between 1 and 15, is " + std::to_string(spiel));
    }
    if (belegt & (1u << spiel)) {
      throw Eingabefehler(feld, "game " + std::to_string(spiel) + " is at two positions");
    }
    belegt |= 1u << spiel;
    // Rank r reads entry r-1 of the position's outcomes; e.g. rank 2 at a position ranked {1, 0,
    // 2} yields 0.
    tipps_spiel[spiel] = rangfolge.Ausgang[p - 1][Rang_an(tipps, p) - 1];
  }
  return tipps_spiel;
}

Gespeicherte_Reihe Reihe_umsetzen(Reihenwort tipps, const Rangfolge& rangfolge,
                                  int Anzahl_Spiele, bool Zusatzspiel) {
  const auto tipps_spiel = Tipps_umsetzen(tipps, rangfolge, Anzahl_Spiele);
  const int gesamt = Anzahl_Spiele + (Zusatzspiel ? 1 : 0);
  Gespeicherte_Reihe reihe;
  // Games above 14 have no tip column. For N = 14 with the additional game, gesamt is 15, so the
  // loop stops at 14 and the next line fills Zusatzspiel. For N = 13 with it, game 14 lands in the
  // fourteenth column.
  for (int spiel = 1; spiel <= std::min(gesamt, Max_Positionen); ++spiel) {
    reihe.Tipp_Spiel[spiel - 1] = tipps_spiel[spiel];
  }
  if (gesamt == Max_Spielnummer) reihe.Zusatzspiel = tipps_spiel[Max_Spielnummer];
  return reihe;
}

}  // namespace toto::rows
