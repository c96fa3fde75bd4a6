#pragma once
// Translation of a picked row from tip ranks by position into outcome codes by game
// number, laid out in the tip columns of a stored row.
#include <array>
#include <cstdint>
#include <optional>

#include "rows/limits.h"
#include "rows/row_word.h"
#include "rows/tip_ranking.h"

namespace toto::rows {

struct Gespeicherte_Reihe {
  std::array<std::optional<int16_t>, Max_Positionen> Tipp_Spiel;  // games 1..14
  std::optional<int16_t> Zusatzspiel;                             // game 15
  // A row whose first tip is null is a blank row.
  bool Leer() const { return !Tipp_Spiel[0].has_value(); }
};

// Outcome code per game number (index 1..15; index 0 unused): 0 for every game that no
// position 1..N maps to. Throws Eingabefehler when a position 1..N has no game number in
// 1..15 or two positions have the same one.
std::array<uint8_t, Max_Spielnummer + 1> Tipps_umsetzen(Reihenwort tipps, const Rangfolge& rangfolge,
                                                        int Anzahl_Spiele);

// The stored row: the tips of games 1..T with T = N, plus 1 with an additional game.
// The additional game of an 11- to 13-game week takes the tip column after the last
// regular game, that of a 14-game week the column Zusatzspiel; the rest is null.
Gespeicherte_Reihe Reihe_umsetzen(Reihenwort tipps, const Rangfolge& rangfolge,
                                  int Anzahl_Spiele, bool Zusatzspiel);

}  // namespace toto::rows
