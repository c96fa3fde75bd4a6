#include "rows/expansion.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "rows/admissibility.h"

namespace toto::rows {
namespace {

// Depth-first walk over the positions in nested-loop order. Every condition keeps the
// number of its positions holding its rank so far and the number still open; a branch is
// cut as soon as a maximum is exceeded or a minimum can no longer be reached. Once no
// condition involves a later position, every completion is admissible.
class Expansion {
 public:
  explicit Expansion(const Systemdefinition& system)
      : FN(system.Anzahl_Spiele), FRegeln(system) {
    const auto& b = FRegeln.Bedingungen();
    for (std::size_t i = 0; i < b.size(); ++i) {
      FZaehler[i] = 0;
      FOffen[i] = 0;
      for (int p = 0; p < Max_Positionen; ++p) {
        if (b[i].Positionen & (1u << p)) {
          FJePosition[p].push_back(static_cast<int>(i));
          ++FOffen[i];
          FLetzte = std::max(FLetzte, p + 1);
        }
      }
    }
    FDreiHoch[0] = 1;
    for (int i = 1; i <= Max_Positionen; ++i) FDreiHoch[i] = FDreiHoch[i - 1] * 3;
  }

  int64_t Zaehlen() {
    if (FRegeln.Unerfuellbar()) return 0;
    int64_t anzahl = 0;
    auto ohne_ausgabe = [](Reihenwort) {};  // counting ends at the last constrained position
    Gehen<true>(0, 0, ohne_ausgabe, anzahl);
    return anzahl;
  }

  template <typename Ausgabe>
  void Aufzaehlen(Ausgabe&& ausgabe) {
    if (FRegeln.Unerfuellbar()) return;
    int64_t unbenutzt = 0;
    Gehen<false>(0, 0, ausgabe, unbenutzt);
  }

 private:
  // Applies (or with undo, takes back) rank r at position p; false when a condition
  // can no longer be met.
  bool Setzen(int p, int r) {
    const auto& b = FRegeln.Bedingungen();
    bool gut = true;
    for (int i : FJePosition[p]) {
      --FOffen[i];
      if (b[i].Rang == r) ++FZaehler[i];
      gut &= FZaehler[i] <= b[i].Hoechstens && FZaehler[i] + FOffen[i] >= b[i].Mindestens;
    }
    return gut;
  }
  void Zuruecknehmen(int p, int r) {
    const auto& b = FRegeln.Bedingungen();
    for (int i : FJePosition[p]) {
      ++FOffen[i];
      if (b[i].Rang == r) --FZaehler[i];
    }
  }

  template <bool NurZaehlen, typename Ausgabe>
  void Gehen(int p, Reihenwort w, Ausgabe& ausgabe, int64_t& anzahl) {
    if (NurZaehlen && p >= FLetzte) {
      anzahl += FDreiHoch[std::max(0, FN - p)];
      return;
    }
    if (p == Max_Positionen) {
      ausgabe(w);
      return;
    }
    const int letzter_rang = p < FN ? 3 : 1;
    for (int r = 1; r <= letzter_rang; ++r) {
      if (Setzen(p, r)) Gehen<NurZaehlen>(p + 1, w | Rang_Bits(r, p + 1), ausgabe, anzahl);
      Zuruecknehmen(p, r);
    }
  }

  int FN;
  Zulaessigkeit FRegeln;
  std::array<std::vector<int>, Max_Positionen> FJePosition;
  std::array<int32_t, Max_Gruppen * Max_Positionen * 3> FZaehler{};
  std::array<int32_t, Max_Gruppen * Max_Positionen * 3> FOffen{};
  std::array<int64_t, Max_Positionen + 1> FDreiHoch{};
  int FLetzte = 0;  // last position that any condition involves
};

}  // namespace

Systemreihe Systemreihe_bilden(Reihenwort tipps, int32_t reihe, int Anzahl_Spiele) {
  const uint64_t maske = Positionsmaske(Anzahl_Spiele);
  return {tipps, reihe, static_cast<uint8_t>(Anzahl_Rang(tipps, Grundtipp, maske)),
          static_cast<uint8_t>(Anzahl_Rang(tipps, Zweiter_Tipp, maske))};
}

int32_t Systemreihen_zaehlen(const Systemdefinition& system) {
  system.Pruefen();
  return static_cast<int32_t>(Expansion(system).Zaehlen());
}

std::vector<Systemreihe> Systemreihen_ermitteln(const Systemdefinition& system) {
  system.Pruefen();
  std::vector<Systemreihe> reihen;
  int32_t nummer = 0;
  const int n = system.Anzahl_Spiele;
  Expansion(system).Aufzaehlen(
      [&](Reihenwort w) { reihen.push_back(Systemreihe_bilden(w, ++nummer, n)); });
  return reihen;
}

}  // namespace toto::rows
