/*
 * Keeps a system's tip bounds in a table indexed by group, position and bound kind. The setters
 * and the getter validate group and position before using them as 1-based indices, and the game
 * count is checked on its own.
 */
#include "rows/system_definition.h"

#include <string>

#include "rows/input_error.h"

namespace toto::rows {
namespace {
// Shared check for 1-based indices: 0 or anything above bis throws with the field name, so no
// array access out of bounds follows.
void Bereich_pruefen(const char* feld, int wert, int bis) {
  if (wert < 1 || wert > bis) {
    throw Eingabefehler(feld, "must lie between 1 and " + std::to_string(bis) + ", is " +
                                  std::to_string(wert));
  }
}
}  // namespace

// Every bound and both group ends start at Keine_Grenze, so an untouched entry reads as no bound
// and an untouched group holds no position.
Systemdefinition::Systemdefinition() {
  for (auto& gruppe : Systemgrenzen) {
    for (auto& position : gruppe) position.fill(Keine_Grenze);
  }
  Gruppe_von.fill(Keine_Grenze);
  Gruppe_bis.fill(Keine_Grenze);
}

void Systemdefinition::Grenze_setzen(int Gruppe, int Position, Grenze Art, int32_t Wert) {
  Bereich_pruefen("ID_Gruppe", Gruppe, Max_Gruppen);
  Bereich_pruefen("Nr_Reihenfolge", Position, Max_Positionen);
  // The kind is numbered from 1, so kind 1 lands in slot 0.
  Systemgrenzen[Gruppe - 1][Position - 1][static_cast<int>(Art) - 1] = Wert;
}

int32_t Systemdefinition::Grenze_lesen(int Gruppe, int Position, Grenze Art) const {
  Bereich_pruefen("ID_Gruppe", Gruppe, Max_Gruppen);
  Bereich_pruefen("Nr_Reihenfolge", Position, Max_Positionen);
  return Systemgrenzen[Gruppe - 1][Position - 1][static_cast<int>(Art) - 1];
}

void Systemdefinition::Gruppe_setzen(int Gruppe, int32_t von, int32_t bis) {
  Bereich_pruefen("ID_Gruppe", Gruppe, Max_Gruppen);
  // von and bis are stored unchecked; a range with von above bis holds no position.
  Gruppe_von[Gruppe - 1] = von;
  Gruppe_bis[Gruppe - 1] = bis;
}

void Systemdefinition::Pruefen() const {
  if (Anzahl_Spiele < Min_Spiele || Anzahl_Spiele > Max_Spiele) {
    throw Eingabefehler("Anzahl_Spiele",
                        "must lie between 11 and 14, is " + std::to_string(Anzahl_Spiele));
  }
}

}  // namespace toto::rows
