/*
 * Pure functions implement the pool rules on plain values. None of them reads a table, so the
 * handlers pass field values in. The game-count check (11 to 14) gates both the match count and
 * the options test.
 */
#include "app/data/pool_rules.h"

namespace toto::data {

bool Spielanzahl_gueltig(int anzahl_Spiele) { return anzahl_Spiele >= 11 && anzahl_Spiele <= 14; }

int Anzahl_Spielpaarungen(int anzahl_Spiele, const std::string& zusatzspiel) {
  if (!Spielanzahl_gueltig(anzahl_Spiele)) return 0;
  // For example, 13 games with "t" give 14 records, and with any other text 13.
  return anzahl_Spiele + (zusatzspiel == "t" ? 1 : 0);
}

std::string Gewinn_Rang_Text(int rang) {
  return std::to_string(rang) + (rang >= 5 ? ".R" : ".");
}

int Rang_aus_Text(const std::string& rang) {
  // Only two-character labels match, so "5.R" yields 0.
  if (rang.size() == 2 && rang[1] == '.' && rang[0] >= '1' && rang[0] <= '7') return rang[0] - '0';
  return 0;
}

TGruppenbereich Erster_Gruppenbereich(int anzahl_Spiele, int gruppe) {
  // Example: 13 games, group 3 gives positions 11 to 13.
  return {gruppe == 1 ? 1 : anzahl_Spiele - gruppe + 1, anzahl_Spiele};
}

bool Position_in_Gruppe(const TGruppenbereich& bereich, int nr_Reihenfolge) {
  const auto ausserhalb = [](int p) { return p < 1 || p > 14; };
  // The default range {0, 0} therefore accepts every position.
  if (ausserhalb(bereich.Von) || ausserhalb(bereich.Bis)) return true;
  return bereich.Von <= nr_Reihenfolge && nr_Reihenfolge <= bereich.Bis;
}

bool Optionen_vollstaendig(int anzahl_Spiele, const std::array<int, 3>& rang_1_bis_3) {
  if (!Spielanzahl_gueltig(anzahl_Spiele)) return false;
  for (int r : rang_1_bis_3)
    if (r < 1) return false;
  return true;
}

bool Verband_angeboten(int id_Verband) { return id_Verband >= 3 && id_Verband <= 50; }

}  // namespace toto::data
