#pragma once
// The bounds of a system turned into count conditions. A bound of group g entered at
// position p limits the number of positions of g up to p that hold one rank; so each
// bound is a condition "positions of set S holding rank r: at least lo, at most hi".
// Bounds on the same set and rank are merged, and conditions that every row meets are
// dropped, which leaves the few conditions the expansion checks and prunes with.
#include <cstdint>
#include <vector>

#include "rows/row_word.h"
#include "rows/system_definition.h"

namespace toto::rows {

struct Zaehlbedingung {
  uint16_t Positionen = 0;  // bit p-1 for position p
  uint8_t Rang = 0;         // 1..3
  int32_t Mindestens = 0;
  int32_t Hoechstens = Max_Positionen;
};

class Zulaessigkeit {
 public:
  explicit Zulaessigkeit(const Systemdefinition& system);

  // True when some condition can be met by no row at all.
  bool Unerfuellbar() const { return FUnerfuellbar; }
  const std::vector<Zaehlbedingung>& Bedingungen() const { return FBedingungen; }

  // Admissibility of one complete row (positions above the game count hold rank 1).
  bool Zulaessig(Reihenwort w) const;

 private:
  std::vector<Zaehlbedingung> FBedingungen;
  bool FUnerfuellbar = false;
};

}  // namespace toto::rows
