#pragma once
// Coverage of one system row by the picked rows: the columns Richtige_07 .. Richtige_14,
// Richtige_Max and Tipp_Abdeckung of the scratch table of system rows after a reduction
// with the security option on.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "rows/limits.h"
#include "rows/row_word.h"

namespace toto::rows {

struct Abdeckung_Systemreihe {
  int32_t Reihe = 0;  // the system row's number
  // Picked rows with at least 7 .. 14 correct tips on this system row (index n-7).
  std::array<int32_t, Max_Richtige_Spalte - Min_Richtige_Spalte + 1> Richtige{};
  int16_t Richtige_Max = 0;    // most correct tips of any picked row
  int32_t Tipp_Abdeckung = 0;  // sum of the correct tips of all picked rows

  // The column values as they stand in the table: a count column is only ever written
  // by adding 1 and so stays null while 0; Richtige_Max likewise stays null while every
  // picked row has 0; Tipp_Abdeckung is written by every pass.
  std::optional<int32_t> Richtige_Spalte(int n) const {
    const int32_t v = Richtige[n - Min_Richtige_Spalte];
    return v > 0 ? std::optional<int32_t>(v) : std::nullopt;
  }
  std::optional<int16_t> Richtige_Max_Spalte() const {
    return Richtige_Max > 0 ? std::optional<int16_t>(Richtige_Max) : std::nullopt;
  }
};

// Coverage of every system row (words in table order, numbers alongside) by the picked
// rows, counting equal ranks over positions 1..N.
std::vector<Abdeckung_Systemreihe> Abdeckung_berechnen(std::span<const Reihenwort> systemreihen,
                                           std::span<const int32_t> nummern,
                                           std::span<const Reihenwort> gewaehlt,
                                           int Anzahl_Spiele);

}  // namespace toto::rows
