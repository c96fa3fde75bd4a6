#pragma once
// A system as the expansion sees it: the game count, the tip bounds per group and
// position, and the position range of each group.
#include <array>
#include <cstdint>

#include "rows/limits.h"

namespace toto::rows {

struct Systemdefinition {
  // Games of the week without the additional game (11..14).
  int Anzahl_Spiele = Max_Spiele;
  // [group-1][position-1][kind-1]; kind 1 = least basic tips, 2 = most second tips,
  // 3 = most third tips. A value below 0 is no bound.
  std::array<std::array<std::array<int32_t, 3>, Max_Positionen>, Max_Gruppen> Systemgrenzen;
  // First and last position of each group; -1 = not defined. A position p belongs to
  // group g when Gruppe_von[g-1] <= p <= Gruppe_bis[g-1], so a group with an undefined
  // range holds no position.
  std::array<int32_t, Max_Gruppen> Gruppe_von;
  std::array<int32_t, Max_Gruppen> Gruppe_bis;

  Systemdefinition();

  // Group 1..10, position 1..14; throw Eingabefehler when out of range.
  void Grenze_setzen(int Gruppe, int Position, Grenze Art, int32_t Wert);
  int32_t Grenze_lesen(int Gruppe, int Position, Grenze Art) const;
  void Gruppe_setzen(int Gruppe, int32_t von, int32_t bis);

  // Throws Eingabefehler unless the game count lies in 11..14.
  void Pruefen() const;
};

}  // namespace toto::rows
