#pragma once
// Ranking of a game's three outcomes by tendency, and the per-position table that turns
// a tip rank back into an outcome code and a position into a game number.
#include <array>
#include <cstdint>
#include <optional>

#include "rows/limits.h"

namespace toto::rows {

// Outcome codes: 1 = home win, 0 = draw, 2 = away win.
// Index r-1 holds the outcome that has tip rank r.
using Ausgaenge_nach_Rang = std::array<uint8_t, 3>;

// Sorts the outcomes 1, 0, 2 by tendency, largest first; ties keep the order 1, 0, 2.
// A missing tendency counts as 0.
Ausgaenge_nach_Rang Tipp_Rangfolge(std::optional<int32_t> Tendenz_1,
                                   std::optional<int32_t> Tendenz_0,
                                   std::optional<int32_t> Tendenz_2);

// Ranking and game number per position. Starts zeroed; a position that is not set up
// keeps what it held.
struct Rangfolge {
  std::array<Ausgaenge_nach_Rang, Max_Positionen> Ausgang{};  // [position-1][rank-1]
  std::array<uint8_t, Max_Positionen> Spiel_an_Position{};    // [position-1]

  // Sets up one position (1..14) for the game (1..15) placed there.
  // Throws Eingabefehler for a position or game number out of range.
  void Tipp_Rangfolge(int Spiel, int Position, std::optional<int32_t> Tendenz_1,
                      std::optional<int32_t> Tendenz_0, std::optional<int32_t> Tendenz_2);
};

}  // namespace toto::rows
