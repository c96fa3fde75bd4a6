#include "rows/reading_order.h"

#include <algorithm>

namespace toto::rows {

std::vector<Systemreihe> In_Lesefolge(std::span<const Systemreihe> reihen) {
  std::vector<Systemreihe> folge(reihen.begin(), reihen.end());
  // Rows straight from the expansion are ascending by number; a stable bucket sort by
  // the two counts then gives the index order in linear time.
  const bool aufsteigend =
      std::is_sorted(folge.begin(), folge.end(),
                     [](const auto& a, const auto& b) { return a.Reihe < b.Reihe; }) &&
      std::all_of(folge.begin(), folge.end(), [](const auto& r) {
        return r.Anzahl_Grundtipp <= Max_Positionen && r.Anzahl_2_Tipp <= Max_Positionen;
      });
  if (!aufsteigend) {
    std::sort(folge.begin(), folge.end(), Vor_in_Index_Anzahl);
    return folge;
  }
  constexpr int K = Max_Positionen + 1;
  auto fach = [](const Systemreihe& r) {
    // Bucket 0 holds the most basic tips, and within them the most second tips.
    return (Max_Positionen - r.Anzahl_Grundtipp) * K + (Max_Positionen - r.Anzahl_2_Tipp);
  };
  std::array<std::size_t, K * K + 1> beginn{};
  for (const auto& r : folge) ++beginn[fach(r) + 1];
  for (int i = 1; i <= K * K; ++i) beginn[i] += beginn[i - 1];
  std::vector<Systemreihe> sortiert(folge.size());
  for (const auto& r : folge) sortiert[beginn[fach(r)]++] = r;
  return sortiert;
}

}  // namespace toto::rows
