/*
 * Ranks a game's three outcomes by tendency. It records, per position, the game number and its
 * ranked outcomes, so that a tip rank can later be read back as an outcome code.
 */
#include "rows/tip_ranking.h"

#include <string>

#include "rows/input_error.h"

namespace toto::rows {

Ausgaenge_nach_Rang Tipp_Rangfolge(std::optional<int32_t> Tendenz_1,
                                   std::optional<int32_t> Tendenz_0,
                                   std::optional<int32_t> Tendenz_2) {
  const uint8_t ausgang[3] = {1, 0, 2};
  // A null tendency counts as 0, so a game with no tendencies keeps the order 1, 0, 2.
  const int64_t tendenz[3] = {Tendenz_1.value_or(0), Tendenz_0.value_or(0),
                              Tendenz_2.value_or(0)};
  // Stable insertion sort of three entries, largest tendency first.
  int folge[3] = {0, 1, 2};
  for (int i = 1; i < 3; ++i) {
    // Strict greater-than keeps tied tendencies in input order; e.g. 40, 20, 40 gives 1, 2, 0,
    // since the tied away win never passes the home win.
    for (int j = i; j > 0 && tendenz[folge[j]] > tendenz[folge[j - 1]]; --j) {
      std::swap(folge[j], folge[j - 1]);
    }
  }
  return {ausgang[folge[0]], ausgang[folge[1]], ausgang[folge[2]]};
}

void Rangfolge::Tipp_Rangfolge(int Spiel, int Position, std::optional<int32_t> Tendenz_1,
                               std::optional<int32_t> Tendenz_0,
                               std::optional<int32_t> Tendenz_2) {
  if (Position < 1 || Position > Max_Positionen) {
    throw Eingabefehler("Position", "must lie between 1 and 14, is " + std::to_string(Position));
  }
  if (Spiel < 1 || Spiel > Max_Spielnummer) {
    throw Eingabefehler("Spiel", "must lie between 1 and 15, is " + std::to_string(Spiel));
  }
  Spiel_an_Position[Position - 1] = static_cast<uint8_t>(Spiel);
  // The rows:: prefix reaches the free function, which the member of the same name would otherwise
  // hide.
  Ausgang[Position - 1] = rows::Tipp_Rangfolge(Tendenz_1, Tendenz_0, Tendenz_2);
}

}  // namespace toto::rows
