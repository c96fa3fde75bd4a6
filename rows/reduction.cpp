/*
 * Picks system rows greedily. Each pick lowers every row's smallest distance to the picked set,
 * where distance is the number of positions 1..N that differ. A later row is picked when its
 * distance equals a threshold that falls from 6 to 1. With the security option, the statistics are
 * updated after each pick to report, per prize rank, the share of system rows reached. After the
 * walk, coverage is computed per system row. A cancelled progress callback or the row limit ends
 * the walk early.
 */
#include "rows/reduction.h"

#include <algorithm>
#include <bit>
#include <string>

#include "rows/distance_kernel.h"
#include "rows/hit_statistics.h"
#include "rows/input_error.h"

namespace toto::rows {
namespace {

constexpr int Erste_Schwelle = 6;

void Pruefen(std::span<const Systemreihe> systemreihen, const Kuerzungseinstellungen& e) {
  if (e.Anzahl_Spiele < Min_Spiele || e.Anzahl_Spiele > Max_Spiele) {
    throw Eingabefehler("Anzahl_Spiele",
                        "must lie between 11 and 14, is " + std::to_string(e.Anzahl_Spiele));
  }
  // Positions above the game count must hold a rank too, since all 14 nibbles are required to be
  // occupied.
  for (const Systemreihe& r : systemreihen) {
    // Every nibble holds exactly one of the bits 0..2.
    const bool gueltig = (r.Tipps >> (4 * Max_Positionen)) == 0 &&
                         (r.Tipps & (Nibble_Einsen << 3)) == 0 &&
                         std::popcount(r.Tipps) == Max_Positionen &&
                         Belegte_Positionen(r.Tipps) == Max_Positionen;
    if (!gueltig) {
      throw Eingabefehler("Tipp_Spiel", "system row " + std::to_string(r.Reihe) +
                                            " holds a tip rank other than 1, 2 or 3");
    }
  }
}

struct Rang_in_Benutzung {
  int Rang;
  int Richtige;
  int Stufe;  // index into the tracked numbers, -1 when the number is never reached
};

}  // namespace

Kuerzungsergebnis Reihenkuerzung_berechnen(std::span<const Systemreihe> systemreihen,
                                           const Kuerzungseinstellungen& e,
                                           const Fortschritt& fortschritt) {
  Pruefen(systemreihen, e);
  const int n_spiele = e.Anzahl_Spiele;
  const uint64_t maske = Positionsmaske(n_spiele);
  const std::size_t anzahl = systemreihen.size();

  // Flat arrays: the rows restricted to positions 1..N, and each row's smallest
  // distance to the rows picked so far (above any real distance while none is picked).
  std::vector<Reihenwort> worte(anzahl);
  std::vector<int32_t> nummern(anzahl);
  for (std::size_t c = 0; c < anzahl; ++c) {
    worte[c] = systemreihen[c].Tipps & maske;
    nummern[c] = systemreihen[c].Reihe;
  }
  // uint8_t suffices because distances and hit counts never exceed 14.
  std::vector<uint8_t> abstand(anzahl, Max_Positionen + 1);
  // Hit counts feed only the statistics, so without security the kernel gets null and skips them.
  std::vector<uint8_t> treffer(e.Sicherheit ? anzahl : 0);

  // A rank whose number of correct tips exceeds the game count is never reached; it is
  // not tracked and shows 0 % with minimum and maximum 0.
  std::vector<Rang_in_Benutzung> raenge;
  std::vector<int> stufen;
  for (int r = 1; r <= Anzahl_Raenge; ++r) {
    const int32_t richtige = e.Rang[r - 1];
    // A rank set to 0 or less is unused and gets no Sicherheitswert.
    if (richtige <= 0) continue;
    raenge.push_back({r, richtige, -1});
    if (richtige <= n_spiele) stufen.push_back(richtige);
  }
  // Several ranks may share one number, so the numbers are deduplicated. Sorting matters because
  // Buchen stops at the first tracked number above the hit count.
  std::sort(stufen.begin(), stufen.end());
  stufen.erase(std::unique(stufen.begin(), stufen.end()), stufen.end());
  for (auto& rang : raenge) {
    auto it = std::find(stufen.begin(), stufen.end(), rang.Richtige);
    if (it != stufen.end()) rang.Stufe = static_cast<int>(it - stufen.begin());
  }
  // Rows with fewer correct tips than the smallest tracked number change no statistic.
  const int kleinste_Stufe = stufen.empty() ? Max_Positionen + 1 : stufen.front();
  Trefferstatistik statistik(e.Sicherheit ? stufen : std::vector<int>{},
                             e.Sicherheit ? anzahl : 0);

  Kuerzungsergebnis ergebnis;
  std::vector<Reihenwort> gewaehlt;
  // The picked row's own distance drops to 0, because all its N positions are equal, so no
  // threshold of 1 or more picks it again.
  for (int schwelle = Erste_Schwelle; schwelle >= 1; --schwelle) {
    for (std::size_t i = 0; i < anzahl; ++i) {
      // The first row of the given order is always picked. After that, a row is picked only if its
      // distance equals the threshold when it is reached. Distances change right after each pick,
      // so a pick can exclude later rows in the same pass.
      if (!gewaehlt.empty() && abstand[i] != schwelle) continue;
      const Reihenwort k = worte[i];
      gewaehlt.push_back(k);
      Treffer_und_Abstand(worte.data(), anzahl, k, n_spiele,
                          e.Sicherheit ? treffer.data() : nullptr, abstand.data());
      if (e.Sicherheit) {
        statistik.Neue_Reihe();
        for (std::size_t c = 0; c < anzahl; ++c) {
          // Example: with tracked numbers 7, 10 and 11, a row with 10 hits raises the counters for
          // 7 and 10 but not for 11.
          if (treffer[c] >= kleinste_Stufe) statistik.Buchen(c, treffer[c]);
        }
        statistik.Abschliessen();
      }

      Gewaehlte_Reihe reihe;
      // Nummer is the 1-based pick order.
      reihe.Nummer = static_cast<int32_t>(gewaehlt.size());
      reihe.Systemreihe = systemreihen[i].Reihe;
      reihe.Tipps = systemreihen[i].Tipps;
      for (const auto& rang : raenge) {
        // Without security the three values stay null, and only the rank and its number are
        // filled.
        Sicherheitswert wert{rang.Rang, rang.Richtige, std::nullopt, std::nullopt, std::nullopt};
        if (e.Sicherheit) {
          const bool erreichbar = rang.Stufe >= 0;
          const int32_t erreicht = erreichbar ? statistik.Anzahl(rang.Stufe) : 0;
          wert.Sicherheit = Sicherheit_Prozent(erreicht, static_cast<int64_t>(anzahl));
          wert.Treffer_Min = erreichbar ? statistik.Min(rang.Stufe) : 0;
          wert.Treffer_Max = erreichbar ? statistik.Max(rang.Stufe) : 0;
        }
        reihe.Sicherheit.push_back(wert);
      }
      ergebnis.Reihen.push_back(std::move(reihe));

      // Example: with Reihenbegrenzung 10, the walk stops after the tenth pick, when naechste is
      // 11. A limit below 1 still lets the first row through, because the test follows the pick.
      const int64_t naechste = static_cast<int64_t>(gewaehlt.size()) + 1;
      // The row just picked is already in the result, so a cancelled run keeps it. Setting
      // schwelle to 0 and breaking ends both loops, since the outer decrement takes it below 1.
      if (fortschritt && !fortschritt(static_cast<int32_t>(gewaehlt.size()))) {
        ergebnis.Abgebrochen = true;
        schwelle = 0;
        break;
      }
      if (e.Reihenbegrenzung < naechste) {
        schwelle = 0;
        break;
      }
    }
  }

  // With no system rows nothing is picked, and Abdeckung stays empty.
  if (e.Sicherheit && !gewaehlt.empty()) {
    ergebnis.Abdeckung = Abdeckung_berechnen(worte, nummern, gewaehlt, n_spiele);
  }
  return ergebnis;
}

}  // namespace toto::rows
