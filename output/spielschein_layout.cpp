#include "output/spielschein_layout.h"

#include <algorithm>
#include <array>
#include <optional>

namespace toto::output {
namespace {

constexpr int kSpalten = 15;
constexpr int kZeilen = 15;
constexpr int kKeine = -1;  // position of a column or line that is not printed

// Offset of an outcome's box from the row column's edge; none for a value that is no
// outcome code, so a damaged tip never lands in a wrong box.
std::optional<int> Kastenversatz(int tipp, const Toto_Einstellungen& e) {
  const int abstand = e.Abstand_102.value_or(0);
  const bool folge_102 = e.Folge_102 == "t";
  switch (tipp) {
    case 1: return 0;
    case 0: return (folge_102 ? 1 : 2) * abstand;
    case 2: return (folge_102 ? 2 : 1) * abstand;
    default: return std::nullopt;
  }
}

// Lines whose distance is null are not printed. A set distance after a null one is
// counted from -1, as the layouts stored so far were measured with that rule.
std::array<int, kZeilen> Zeilenpositionen(const Toto_Einstellungen& e) {
  std::array<int, kZeilen> y;
  y.fill(kKeine);
  for (int g = 0; g < kZeilen; ++g) {
    if (!e.Tipp_Ab_oben[g]) continue;
    y[g] = (g == 0 ? 0 : y[g - 1]) + *e.Tipp_Ab_oben[g];
  }
  return y;
}

void Zusatzmarke(const Wert16& links, const Wert16& oben, std::vector<Marke>& marken) {
  if (links && oben && *links >= 0 && *oben >= 0) marken.push_back({*links, *oben});
}

}  // namespace

std::vector<Gespeicherte_Reihe> Reihen_des_Spielscheins(
    const std::vector<Gespeicherte_Reihe>& reihen, int von, int reihen_pro_spielschein) {
  std::vector<Gespeicherte_Reihe> ergebnis;
  auto it = std::find_if(reihen.begin(), reihen.end(),
                         [von](const Gespeicherte_Reihe& r) { return r.Reihe == von; });
  for (; it != reihen.end() && !it->Leer() &&
         static_cast<int>(ergebnis.size()) < reihen_pro_spielschein;
       ++it) {
    ergebnis.push_back(*it);
  }
  return ergebnis;
}

Spielschein_Seite Spielschein_Seite_berechnen(const Toto_Einstellungen& e,
                                              std::span<const Gespeicherte_Reihe> reihen) {
  const int anzahl = std::min<int>(static_cast<int>(reihen.size()), kSpalten);
  const std::array<int, kZeilen> y = Zeilenpositionen(e);

  Spielschein_Seite seite;
  seite.Schriftgroesse = e.Schriftgroesse.value_or(0);
  for (int g = 0; g < kZeilen; ++g) {
    int kante = 0;  // left edge of row column r
    for (int r = 0; r < anzahl; ++r) {
      kante += e.Reihe_Ab_links[r].value_or(0);
      const Wert16& tipp = g < 14 ? reihen[r].Tipp_Spiel[g] : reihen[r].Zusatzspiel;
      const std::optional<int> versatz = Kastenversatz(tipp.value_or(0), e);
      if (!versatz) continue;
      const int x = kante + *versatz;
      if (x >= 0 && y[g] >= 0) seite.Marken.push_back({x, y[g]});
    }
  }
  Zusatzmarke(e.S77_Ab_links, e.S77_Ab_oben, seite.Marken);
  Zusatzmarke(e.S6_Ab_links, e.S6_Ab_oben, seite.Marken);
  return seite;
}

}  // namespace toto::output
