#pragma once
// Statistics over all system rows of how many picked rows reach a number n of correct
// tips on them: the fewest and the most such picked rows for one system row, and the
// number of system rows reached at all. One counter per system row and tracked number;
// a histogram of the counter values per number gives the smallest counter without a scan,
// since counters only grow.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace toto::rows {

class Trefferstatistik {
 public:
  // Stufen: the numbers of correct tips to track, ascending, each 1..14.
  Trefferstatistik(std::vector<int> Stufen, std::size_t Anzahl_Systemreihen);

  // Before the pass of a newly picked row.
  void Neue_Reihe();
  // One system row reached by the newly picked row with this many correct tips.
  void Buchen(std::size_t zeile, int treffer) {
    uint32_t* z = &FZaehler[zeile * FStufen.size()];
    for (std::size_t j = 0; j < FStufen.size() && FStufen[j] <= treffer; ++j) {
      const uint32_t v = ++z[j];
      uint32_t* verteilung = FVerteilungsanfang[j];
      --verteilung[v - 1];
      ++verteilung[v];
      if (v > FMax[j]) FMax[j] = v;
    }
  }
  // After the pass: brings the minima up to date.
  void Abschliessen();

  const std::vector<int>& Stufen() const { return FStufen; }
  int32_t Min(std::size_t stufe) const { return static_cast<int32_t>(FMin[stufe]); }
  int32_t Max(std::size_t stufe) const { return static_cast<int32_t>(FMax[stufe]); }
  // System rows reached by at least one picked row.
  int32_t Anzahl(std::size_t stufe) const {
    return static_cast<int32_t>(FSystemreihen - FVerteilung[stufe][0]);
  }

 private:
  std::vector<int> FStufen;
  std::size_t FSystemreihen;
  std::vector<uint32_t> FZaehler;                 // [zeile * stufen + stufe]
  std::vector<std::vector<uint32_t>> FVerteilung;  // [stufe][counter value] -> system rows
  std::vector<uint32_t*> FVerteilungsanfang;       // FVerteilung[stufe].data() during a pass
  std::vector<uint32_t> FMin, FMax;
};

}  // namespace toto::rows
