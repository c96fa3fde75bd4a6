/*
 * For each system row, counts the picked rows by how many positions 1..N they share with it, then
 * walks those counts from 14 down to 0 to fill the cumulative columns, the weighted sum and the
 * maximum.
 */
#include "rows/coverage.h"

namespace toto::rows {

std::vector<Abdeckung_Systemreihe> Abdeckung_berechnen(std::span<const Reihenwort> systemreihen,
                                           std::span<const int32_t> nummern,
                                           std::span<const Reihenwort> gewaehlt,
                                           int Anzahl_Spiele) {
  const uint64_t maske = Positionsmaske(Anzahl_Spiele);
  std::vector<Abdeckung_Systemreihe> abdeckung(systemreihen.size());
  for (std::size_t c = 0; c < systemreihen.size(); ++c) {
    const Reihenwort w = systemreihen[c] & maske;
    std::array<int32_t, Max_Positionen + 1> je_treffer{};
    for (Reihenwort k : gewaehlt) ++je_treffer[Treffer(w, k, maske)];
    Abdeckung_Systemreihe& a = abdeckung[c];
    a.Reihe = nummern[c];
    int32_t ab_n = 0;  // picked rows with at least n correct tips
    // Example: picked rows with 12, 9 and 9 hits give Richtige_Max 12, Tipp_Abdeckung 30, 1 for
    // columns 10..12 and 3 for columns 7..9.
    for (int n = Max_Positionen; n >= 0; --n) {
      ab_n += je_treffer[n];
      a.Tipp_Abdeckung += n * je_treffer[n];
      if (a.Richtige_Max == 0 && je_treffer[n] > 0) a.Richtige_Max = static_cast<int16_t>(n);
      if (n >= Min_Richtige_Spalte) a.Richtige[n - Min_Richtige_Spalte] = ab_n;
    }
  }
  return abdeckung;
}

}  // namespace toto::rows
