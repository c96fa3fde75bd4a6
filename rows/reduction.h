#pragma once
// The row reduction: picks rows from the system rows, read in the order of
// "Index_Anzahl", at decreasing distance from the rows picked so far, and with the
// security option on measures after every picked row the security per prize rank.
//
// Passes for the thresholds 6, 5, ..., 1 each walk through all system rows; a row is
// picked when its smallest distance to the rows picked so far (differing positions
// among 1..N) equals the threshold exactly, and the very first row is always picked.
// The run ends after the last pass, when the row limit is reached or when the progress
// callback cancels.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "rows/coverage.h"
#include "rows/expansion.h"
#include "rows/limits.h"
#include "rows/progress.h"
#include "rows/security.h"

namespace toto::rows {

struct Kuerzungseinstellungen {
  int Anzahl_Spiele = Max_Spiele;   // 11..14
  int64_t Reihenbegrenzung = 0;     // most rows to pick; a null limit reads 0 (one row)
  bool Sicherheit = false;          // compute the security per rank
  // Correct tips that prize ranks 1..7 need; 0 or less = the rank is not in use.
  std::array<int32_t, Anzahl_Raenge> Rang{};
};

struct Gewaehlte_Reihe {
  int32_t Nummer = 0;       // 1, 2, ... in picking order
  int32_t Systemreihe = 0;  // the picked system row's number
  Reihenwort Tipps = Alle_Grundtipps;
  // One entry per rank in use, in rank order; values null with the option off.
  std::vector<Sicherheitswert> Sicherheit;
};

struct Kuerzungsergebnis {
  std::vector<Gewaehlte_Reihe> Reihen;
  bool Abgebrochen = false;  // the progress callback cancelled the run
  // With the security option on and at least one picked row: the coverage of every
  // system row, in the order the rows were given. Empty otherwise, which means the
  // coverage columns stay null.
  std::vector<Abdeckung_Systemreihe> Abdeckung;
};

// systemreihen: in the order of "Index_Anzahl" (see reading_order.h). Throws Eingabefehler
// for a game count outside 11..14 or a row with a tip rank other than 1, 2 or 3.
Kuerzungsergebnis Reihenkuerzung_berechnen(std::span<const Systemreihe> systemreihen,
                                           const Kuerzungseinstellungen& einstellungen,
                                           const Fortschritt& fortschritt = {});

}  // namespace toto::rows
