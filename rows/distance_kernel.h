#pragma once
// The inner loop of the reduction: equal positions of every system row with a newly
// picked row, and each row's smallest distance to the picked rows brought up to date.
#include <cstddef>
#include <cstdint>

#include "rows/row_word.h"

namespace toto::rows {

// worte: rows restricted to positions 1..N; treffer may be null when not needed.
void Treffer_und_Abstand(const Reihenwort* worte, std::size_t anzahl, Reihenwort gewaehlt,
                         int Anzahl_Spiele, uint8_t* treffer, uint8_t* abstand);

}  // namespace toto::rows
