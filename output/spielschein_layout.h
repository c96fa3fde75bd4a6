#pragma once
// Where the crosses of one betting slip go. All positions are half-millimetres of an A4
// page (420 × 594 units), measured from the top-left corner of the printable page.
//
// Row column k (1 … 15) starts at the sum of Reihe_01_Ab_links … Reihe_k_Ab_links;
// game line g (1 … 15) lies at the running sum of Tipp_01_Ab_oben … Tipp_g_Ab_oben.
// Within a row column the three boxes of a game are Abstand_102 apart: home win at the
// column's edge, then draw and away win in the order Folge_102 gives. Line g carries
// Tipp_Spiel_g (g ≤ 14) or Zusatzspiel (g = 15); a null tip is a draw.
//
// Example: Reihe_01_Ab_links = 40, Reihe_02_Ab_links = 30, Abstand_102 = 8,
// Folge_102 = "t", Tipp_01_Ab_oben = 100, Tipp_02_Ab_oben = 9: the second row with an
// away win in game 2 gets its cross at (40 + 30 + 2 × 8, 100 + 9) = (86, 109).
#include <span>
#include <vector>

#include "output/ausgabe_quelle.h"

namespace toto::output {

// One "x", its top-left corner in half-millimetres.
struct Marke {
  int X = 0;
  int Y = 0;
  bool operator==(const Marke&) const = default;
};

struct Spielschein_Seite {
  std::vector<Marke> Marken;  // game lines top to bottom, rows left to right, then S77, S6
  int Schriftgroesse = 0;     // points, as configured
};

// The rows that belong on the slip starting at row `von`: that row and the records
// after it, at most `reihen_pro_spielschein`, ending before the first empty row. Empty
// when row `von` does not exist or is empty (the slip cannot be printed).
std::vector<Gespeicherte_Reihe> Reihen_des_Spielscheins(
    const std::vector<Gespeicherte_Reihe>& reihen, int von, int reihen_pro_spielschein);

// The crosses of the given rows (row r of the span goes into row column r) plus the
// "Spiel 77" and "Super 6" crosses when both their coordinates are set and not
// negative. At most 15 rows are used.
Spielschein_Seite Spielschein_Seite_berechnen(const Toto_Einstellungen& einstellungen,
                                              std::span<const Gespeicherte_Reihe> reihen);

}  // namespace toto::output
