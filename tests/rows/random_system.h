#pragma once
// Random systems for the agreement tests and the benchmark, from a fixed seed.
#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>

#include "rows/system_definition.h"
#include "rows/tip_ranking.h"

namespace toto::rows::test {

// A system of N games with a few random groups and bounds. With feste_Grundtipps k > 0
// the first k positions form a group that must hold only basic tips, which keeps the
// system small (at most 3^(N-k) rows).
inline Systemdefinition Zufallssystem(std::mt19937& zufall, int N, int feste_Grundtipps) {
  auto wuerfel = [&](int von, int bis) { return std::uniform_int_distribution<int>(von, bis)(zufall); };
  Systemdefinition s;
  s.Anzahl_Spiele = N;
  int gruppe = 1;
  if (feste_Grundtipps > 0) {
    s.Gruppe_setzen(gruppe, 1, feste_Grundtipps);
    s.Grenze_setzen(gruppe, feste_Grundtipps, Grenze::Tipp_1_Min, feste_Grundtipps);
    ++gruppe;
  }
  const int gruppen = wuerfel(0, 3);
  for (int i = 0; i < gruppen && gruppe <= Max_Gruppen; ++i, ++gruppe) {
    // Mostly a proper range; sometimes none, or one reaching past the games.
    const int art = wuerfel(0, 9);
    if (art == 0) {
      // no range: the group counts nothing
    } else if (art == 1) {
      s.Gruppe_setzen(gruppe, wuerfel(1, 14), 14);
    } else {
      const int von = wuerfel(1, N);
      s.Gruppe_setzen(gruppe, von, wuerfel(von, N));
    }
    const int grenzen = wuerfel(1, 3);
    for (int j = 0; j < grenzen; ++j) {
      const int p = wuerfel(1, 14);
      const auto g = static_cast<Grenze>(wuerfel(1, 3));
      const int wert = g == Grenze::Tipp_1_Min ? wuerfel(0, 6) : wuerfel(0, 5);
      s.Grenze_setzen(gruppe, p, g, wert);
    }
  }
  return s;
}

// Random tendencies and a random order of the games 1..N over the positions.
inline Rangfolge Zufallsrangfolge(std::mt19937& zufall, int N) {
  Rangfolge r;
  int spiele[Max_Positionen];
  std::iota(spiele, spiele + N, 1);
  std::shuffle(spiele, spiele + N, zufall);
  std::uniform_int_distribution<int> tendenz(0, 5);  // small range: ties are common
  for (int p = 1; p <= N; ++p) {
    r.Tipp_Rangfolge(spiele[p - 1], p, tendenz(zufall) * 10, tendenz(zufall) * 10, tendenz(zufall) * 10);
  }
  return r;
}

}  // namespace toto::rows::test
