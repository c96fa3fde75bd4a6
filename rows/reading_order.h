#pragma once
// The order in which the reduction reads the system rows, the key of the index
// "Index_Anzahl" of the scratch table of system rows: most basic tips first, then most
// second tips, then by row number, so that the most likely rows come first. The
// database definition of that index takes its key from Index_Anzahl_Schluessel.
#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "rows/expansion.h"

namespace toto::rows {

struct Indexspalte {
  const char* Name;
  bool Absteigend;
};

inline constexpr const char* Index_Anzahl_Name = "Index_Anzahl";
inline constexpr std::array<Indexspalte, 3> Index_Anzahl_Schluessel = {{
    {"Anzahl_Grundtipp", true},
    {"Anzahl_2_Tipp", true},
    {"Reihe", false},
}};

// True when a comes before b in the order of "Index_Anzahl".
constexpr bool Vor_in_Index_Anzahl(const Systemreihe& a, const Systemreihe& b) {
  if (a.Anzahl_Grundtipp != b.Anzahl_Grundtipp) return a.Anzahl_Grundtipp > b.Anzahl_Grundtipp;
  if (a.Anzahl_2_Tipp != b.Anzahl_2_Tipp) return a.Anzahl_2_Tipp > b.Anzahl_2_Tipp;
  return a.Reihe < b.Reihe;
}

// The rows in the order of "Index_Anzahl".
std::vector<Systemreihe> In_Lesefolge(std::span<const Systemreihe> reihen);

}  // namespace toto::rows
