#pragma once
// Expansion of a system into its system rows: every combination of tip ranks over the
// positions, in nested-loop order (position 1 outermost, ranks ascending), that meets
// every bound. Rows are numbered 1, 2, ... in that order.
#include <cstdint>
#include <vector>

#include "rows/row_word.h"
#include "rows/system_definition.h"

namespace toto::rows {

struct Systemreihe {
  Reihenwort Tipps = Alle_Grundtipps;  // positions above the game count hold rank 1
  int32_t Reihe = 0;
  uint8_t Anzahl_Grundtipp = 0;        // positions 1..N holding rank 1
  uint8_t Anzahl_2_Tipp = 0;           // positions 1..N holding rank 2
};

// Number of admissible rows. Throws Eingabefehler for a game count outside 11..14.
int32_t Systemreihen_zaehlen(const Systemdefinition& system);

// The admissible rows in nested-loop order. Same validation as counting.
std::vector<Systemreihe> Systemreihen_ermitteln(const Systemdefinition& system);

// Row of a given word with its basic and second tips counted over positions 1..N.
Systemreihe Systemreihe_bilden(Reihenwort tipps, int32_t reihe, int Anzahl_Spiele);

}  // namespace toto::rows
