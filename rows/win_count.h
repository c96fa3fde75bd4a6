#pragma once
// Correct tips of the stored rows against the results of the week's games.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "rows/limits.h"
#include "rows/stored_row.h"

namespace toto::rows {

// Marks a game without a result.
inline constexpr int16_t Kein_Ergebnis = 100;

// Result per game number 1..14 (index n-1).
using Ergebnistabelle = std::array<int16_t, Max_Positionen>;

struct Spielergebnis {
  int Nr_Spiel_Toto = 0;
  std::optional<int16_t> Totoergebnis;  // null while the result is not known
};

// Results by game number; games without a result, and game numbers outside 1..14 (the
// additional game of a 14-game week), leave the marker.
Ergebnistabelle Ergebnistabelle_aufbauen(std::span<const Spielergebnis> spiele);

// Game numbers 1..14 whose tip (a null tip reads 0) equals the result. The additional
// game column of a 14-game week is not compared.
int16_t Richtige_zaehlen(const Gespeicherte_Reihe& reihe, const Ergebnistabelle& ergebnis);

// Correct tips of the rows from the first on, up to the first blank row: the rows after
// it are left over from an earlier, longer run. The result holds one count per row
// counted.
std::vector<int16_t> Gewinne_ermitteln(std::span<const Gespeicherte_Reihe> reihen,
                                       const Ergebnistabelle& ergebnis);

}  // namespace toto::rows
