/*
 * Turns a system's per-group bounds into merged count conditions and checks complete rows against
 * them. The constructor walks each group's positions in order and files every bound under the set
 * of the group's positions seen so far. It then prunes the list and flags any condition no row can
 * meet. Zulaessig checks a row against each kept condition.
 */
#include "rows/admissibility.h"

#include <algorithm>
#include <bit>

namespace toto::rows {
namespace {
// Mask of nibble bit Rang-1 for every position in the set.
uint64_t Rangmaske(uint16_t positionen, int rang) {
  uint64_t m = 0;
  for (int p = 1; p <= Max_Positionen; ++p) {
    if (positionen & (1u << (p - 1))) m |= Rang_Bits(rang, p);
  }
  return m;
}
}  // namespace

Zulaessigkeit::Zulaessigkeit(const Systemdefinition& system) {
  for (int g = 1; g <= Max_Gruppen; ++g) {
    const int32_t von = system.Gruppe_von[g - 1];
    const int32_t bis = system.Gruppe_bis[g - 1];
    uint16_t bisher = 0;  // positions of the group up to p
    for (int p = 1; p <= Max_Positionen; ++p) {
      // Example: for group 3..5, a minimum of 2 entered at position 4 becomes "at least 2 basic
      // tips among positions 3 and 4".
      if (von <= p && p <= bis) bisher |= static_cast<uint16_t>(1u << (p - 1));
      for (int art = 1; art <= 3; ++art) {
        const int32_t wert = system.Systemgrenzen[g - 1][p - 1][art - 1];
        if (wert < 0) continue;
        auto it = std::find_if(FBedingungen.begin(), FBedingungen.end(), [&](const auto& b) {
          return b.Positionen == bisher && b.Rang == art;
        });
        if (it == FBedingungen.end()) {
          FBedingungen.push_back({bisher, static_cast<uint8_t>(art), 0, Max_Positionen});
          it = FBedingungen.end() - 1;
        }
        // Rank-1 bounds are minimums and the other ranks' bounds are maximums, so merging keeps
        // the largest minimum and the smallest maximum.
        if (art == Grundtipp) {
          it->Mindestens = std::max(it->Mindestens, wert);
        } else {
          it->Hoechstens = std::min(it->Hoechstens, wert);
        }
      }
    }
  }
  // Keep only conditions that some row can break; note those that every row breaks.
  std::erase_if(FBedingungen, [&](const Zaehlbedingung& b) {
    const int groesse = std::popcount(b.Positionen);
    // An unsatisfiable condition has a minimum above 0, so it is never dropped by the test below.
    if (b.Mindestens > groesse || b.Mindestens > b.Hoechstens) FUnerfuellbar = true;
    return b.Mindestens <= 0 && b.Hoechstens >= groesse;
  });
}

bool Zulaessigkeit::Zulaessig(Reihenwort w) const {
  if (FUnerfuellbar) return false;
  for (const auto& b : FBedingungen) {
    const int n = Belegte_Positionen(w & Rangmaske(b.Positionen, b.Rang));
    if (n < b.Mindestens || n > b.Hoechstens) return false;
  }
  return true;
}

}  // namespace toto::rows
