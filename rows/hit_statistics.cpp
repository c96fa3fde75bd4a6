/*
 * The lowest non-empty bucket of each histogram is that number's minimum. Neue_Reihe must come
 * before a pass's Buchen calls, and Abschliessen after them.
 */
#include "rows/hit_statistics.h"

namespace toto::rows {

Trefferstatistik::Trefferstatistik(std::vector<int> Stufen, std::size_t Anzahl_Systemreihen)
    : FStufen(std::move(Stufen)),
      FSystemreihen(Anzahl_Systemreihen),
      FZaehler(Anzahl_Systemreihen * FStufen.size(), 0),
      FVerteilung(FStufen.size(), std::vector<uint32_t>{static_cast<uint32_t>(Anzahl_Systemreihen)}),
      FMin(FStufen.size(), 0),
      FMax(FStufen.size(), 0) {}

void Trefferstatistik::Neue_Reihe() {
  // A counter grows by at most one per picked row.
  FVerteilungsanfang.clear();
  // The pointer is taken after push_back because that call can move the buffer, and Buchen writes
  // through it.
  for (auto& verteilung : FVerteilung) {
    verteilung.push_back(0);
    FVerteilungsanfang.push_back(verteilung.data());
  }
}

void Trefferstatistik::Abschliessen() {
  // Counters only grow, so each minimum only moves up, and the scan resumes where the previous
  // pass stopped.
  for (std::size_t j = 0; j < FStufen.size(); ++j) {
    while (FMin[j] + 1 < FVerteilung[j].size() && FVerteilung[j][FMin[j]] == 0) ++FMin[j];
  }
}

}  // namespace toto::rows
