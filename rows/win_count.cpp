/*
 * Builds a result table by game number and counts, for each stored row, how many tip columns match
 * it.
 */
#include "rows/win_count.h"

namespace toto::rows {

Ergebnistabelle Ergebnistabelle_aufbauen(std::span<const Spielergebnis> spiele) {
  Ergebnistabelle ergebnis;
  ergebnis.fill(Kein_Ergebnis);
  for (const Spielergebnis& s : spiele) {
    if (s.Totoergebnis && s.Nr_Spiel_Toto >= 1 && s.Nr_Spiel_Toto <= Max_Positionen) {
      ergebnis[s.Nr_Spiel_Toto - 1] = *s.Totoergebnis;
    }
  }
  return ergebnis;
}

int16_t Richtige_zaehlen(const Gespeicherte_Reihe& reihe, const Ergebnistabelle& ergebnis) {
  int16_t richtige = 0;
  for (int n = 0; n < Max_Positionen; ++n) {
    if (reihe.Tipp_Spiel[n].value_or(0) == ergebnis[n]) ++richtige;
  }
  return richtige;
}

std::vector<int16_t> Gewinne_ermitteln(std::span<const Gespeicherte_Reihe> reihen,
                                       const Ergebnistabelle& ergebnis) {
  std::vector<int16_t> richtige;
  for (const Gespeicherte_Reihe& reihe : reihen) {
    // break, not continue: rows after the first blank row get no entry, so the result can be
    // shorter than reihen.
    if (reihe.Leer()) break;
    richtige.push_back(Richtige_zaehlen(reihe, ergebnis));
  }
  return richtige;
}

}  // namespace toto::rows
