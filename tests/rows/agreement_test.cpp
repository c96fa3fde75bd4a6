// The fast library against the literal implementation on random systems (fixed seeds).
#include <gtest/gtest.h>

#include <random>

#include "rows/admissibility.h"
#include "rows/expansion.h"
#include "rows/reading_order.h"
#include "rows/reduction.h"
#include "rows/stored_row.h"
#include "rows/win_count.h"
#include "tests/rows/literal_rows.h"
#include "tests/rows/random_system.h"

namespace toto::rows {
namespace {

// Copies each library row into a literal record: number, counts and the rank at positions 1 … 14;
// the literal array is indexed from 1.
std::vector<literal::Reihen_Wo_Satz> Als_Saetze(const std::vector<Systemreihe>& reihen) {
  std::vector<literal::Reihen_Wo_Satz> saetze;
  for (const auto& r : reihen) {
    literal::Reihen_Wo_Satz s;
    s.Reihe = r.Reihe;
    s.Anzahl_Grundtipp = r.Anzahl_Grundtipp;
    s.Anzahl_2_Tipp = r.Anzahl_2_Tipp;
    for (int p = 1; p <= 14; ++p) s.Tipp_Spiel[p] = static_cast<int16_t>(Rang_an(r.Tipps, p));
    saetze.push_back(s);
  }
  return saetze;
}

// Twelve fixed seeds; seeds 6 and 12 give 12 games, all others 11. The count, the enumeration and
// the literal result must agree row by row, in the same order.
TEST(Uebereinstimmung, ExpansionAgreesWithTheLiteralSteps) {
  // The literal enumeration visits every candidate; 11 and 12 games keep it fast.
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 zufall(seed);
    const int N = seed % 6 == 0 ? 12 : 11;
    const auto system = test::Zufallssystem(zufall, N, std::uniform_int_distribution<int>(0, 4)(zufall));
    std::vector<literal::Reihen_Wo_Satz> erwartet;
    const int32_t anzahl = literal::Systemreihen_ermitteln(system, true, erwartet);
    // Counting without enumerating must give the literal's count.
    ASSERT_EQ(Systemreihen_zaehlen(system), anzahl);
    const auto reihen = Systemreihen_ermitteln(system);
    ASSERT_EQ(static_cast<int32_t>(reihen.size()), anzahl);
    const Zulaessigkeit regeln(system);
    for (size_t i = 0; i < reihen.size(); ++i) {
      // Every row produced must also pass the system's own admissibility rules.
      ASSERT_TRUE(regeln.Zulaessig(reihen[i].Tipps)) << "row " << reihen[i].Reihe;
      ASSERT_EQ(reihen[i].Reihe, erwartet[i].Reihe);
      ASSERT_EQ(reihen[i].Anzahl_Grundtipp, erwartet[i].Anzahl_Grundtipp) << "row " << reihen[i].Reihe;
      ASSERT_EQ(reihen[i].Anzahl_2_Tipp, erwartet[i].Anzahl_2_Tipp) << "row " << reihen[i].Reihe;
      for (int p = 1; p <= 14; ++p) {
        ASSERT_EQ(Rang_an(reihen[i].Tipps, p), erwartet[i].Tipp_Spiel[p]) << "row " << reihen[i].Reihe;
      }
    }
  }
}

TEST(Uebereinstimmung, CountingAgreesWithEnumeratingOnLargerSystems) {
  // Sixty seeds with 11 … 14 games, chosen by seed % 4; only counting and enumerating are compared
  // here.
  for (uint32_t seed = 100; seed < 160; ++seed) {
    std::mt19937 zufall(seed);
    const int N = 11 + static_cast<int>(seed % 4);
    const auto system = test::Zufallssystem(zufall, N, std::uniform_int_distribution<int>(0, 3)(zufall));
    ASSERT_EQ(static_cast<size_t>(Systemreihen_zaehlen(system)), Systemreihen_ermitteln(system).size())
        << "seed " << seed;
  }
}

TEST(Uebereinstimmung, ReductionSecurityAndStoringAgreeWithTheLiteralSteps) {
  int geprueft = 0;
  // Seeds run on from 1000 until 300 systems have been checked. Systems with more than 1500 rows
  // are skipped without counting, so the number of seeds used varies.
  for (uint32_t seed = 1000; geprueft < 300; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 zufall(seed);
    auto wuerfel = [&](int von, int bis) { return std::uniform_int_distribution<int>(von, bis)(zufall); };
    const int N = wuerfel(11, 14);
    const auto system = test::Zufallssystem(zufall, N, N - wuerfel(3, 7));
    const auto reihen = Systemreihen_ermitteln(system);
    if (reihen.size() > 1500) continue;
    ++geprueft;

    Kuerzungseinstellungen e;
    e.Anzahl_Spiele = N;
    e.Sicherheit = wuerfel(0, 3) != 0;
    // One draw in five gives 2^30; otherwise a limit from -1 to 30, so zero and negative limits
    // are covered.
    e.Reihenbegrenzung = wuerfel(0, 4) == 0 ? 1 << 30 : wuerfel(-1, 30);
    // Each of the seven rank slots is left at 0 about one time in three; otherwise it gets a
    // number from 7 to 14.
    for (auto& r : e.Rang) r = wuerfel(0, 2) == 0 ? 0 : wuerfel(7, 14);
    // Sometimes numbers outside 7..14, on small systems (the literal evaluates them slowly).
    if (reihen.size() < 300 && wuerfel(0, 3) == 0) e.Rang[wuerfel(0, 6)] = wuerfel(1, 16);
    const int abbruch = wuerfel(0, 5) == 0 ? wuerfel(1, 5) : 0;
    const bool zusatz = wuerfel(0, 1) == 1;
    const Rangfolge rangfolge = test::Zufallsrangfolge(zufall, N);

    literal::Einstellungen le;
    le.Anzahl_Spiele = N;
    le.Zusatzspiel = zusatz;
    le.Reihenbegrenzung = static_cast<int32_t>(e.Reihenbegrenzung);
    le.Sicherheit = e.Sicherheit;
    for (int r = 1; r <= 7; ++r) {
      // Slot r - 1 of the library maps to literal slot r; zero slots keep the literal's default.
      if (e.Rang[r - 1] != 0) le.Rang[r] = static_cast<int16_t>(e.Rang[r - 1]);
    }
    literal::Rangfolge_uebernehmen(rangfolge, le);
    auto saetze = Als_Saetze(reihen);
    // The two abort callbacks have opposite senses: the literal one says when to stop, the library
    // one when to go on. With abbruch = 3 the literal stops from i = 4, and the library goes on
    // only for n = 0, 1, 2. With abbruch = 0 neither stops.
    const auto erwartet = literal::Reihenkuerzung_berechnen(
        saetze, le, [&](int32_t i) { return abbruch != 0 && i - 1 >= abbruch; });

    // The library takes the system rows in reading order.
    const auto k = Reihenkuerzung_berechnen(In_Lesefolge(reihen), e, [&](int32_t n) {
      return abbruch == 0 || n < abbruch;
    });
    ASSERT_EQ(k.Abgebrochen, erwartet.Abgebrochen);
    ASSERT_EQ(k.Reihen.size(), erwartet.Reihen_Ku.size());
    // Walks the literal's flat security list alongside each row's entries, so both their order and
    // their total (checked below) must match.
    size_t sicherheit = 0;
    for (size_t i = 0; i < k.Reihen.size(); ++i) {
      const auto& r = k.Reihen[i];
      ASSERT_EQ(r.Nummer, erwartet.Reihen_Ku[i].Reihe);
      for (int p = 1; p <= 14; ++p) ASSERT_EQ(Rang_an(r.Tipps, p), erwartet.Reihen_Ku[i].Tipp_Spiel[p]) << "row " << i + 1;
      // Reihe_umsetzen turns ranks into stored tips through the ranking order; the library array
      // starts at 0, the literal one at 1.
      const auto gespeichert = Reihe_umsetzen(r.Tipps, rangfolge, N, zusatz);
      for (int g = 1; g <= 14; ++g) ASSERT_EQ(gespeichert.Tipp_Spiel[g - 1], erwartet.Reihen[i].Tipp_Spiel[g]) << "row " << i + 1;
      ASSERT_EQ(gespeichert.Zusatzspiel, erwartet.Reihen[i].Zusatzspiel);
      for (const auto& w : r.Sicherheit) {
        ASSERT_LT(sicherheit, erwartet.Sicherheit.size());
        const auto& s = erwartet.Sicherheit[sicherheit++];
        ASSERT_EQ(s.Reihe, r.Nummer);
        ASSERT_EQ(s.Rang, w.Rang);
        ASSERT_EQ(w.Sicherheit, s.Sicherheit) << "row " << r.Nummer << " rank " << w.Rang;
        ASSERT_EQ(w.Treffer_Min, s.Treffer_Min) << "row " << r.Nummer << " rank " << w.Rang;
        ASSERT_EQ(w.Treffer_Max, s.Treffer_Max) << "row " << r.Nummer << " rank " << w.Rang;
      }
    }
    ASSERT_EQ(sicherheit, erwartet.Sicherheit.size());

    // Coverage columns, compared by system row number.
    if (k.Abdeckung.empty()) {
      // Without library coverage, the literal must leave every coverage field of its records
      // unset.
      for (const auto& s : saetze) {
        ASSERT_FALSE(s.Tipp_Abdeckung.has_value());
        ASSERT_FALSE(s.Richtige_Max.has_value());
      }
    } else {
      ASSERT_EQ(k.Abdeckung.size(), saetze.size());
      for (const auto& a : k.Abdeckung) {
        // a.Reihe is a 1-based system row number, so it indexes the converted records directly.
        const auto& s = saetze[a.Reihe - 1];
        ASSERT_EQ(s.Reihe, a.Reihe);
        for (int n = 7; n <= 14; ++n) ASSERT_EQ(a.Richtige_Spalte(n), s.Richtige[n]) << "system row " << a.Reihe;
        ASSERT_EQ(a.Richtige_Max_Spalte(), s.Richtige_Max) << "system row " << a.Reihe;
        ASSERT_EQ(std::optional<int32_t>(a.Tipp_Abdeckung), s.Tipp_Abdeckung) << "system row " << a.Reihe;
      }
    }

    // Win count of the stored rows against random results.
    std::optional<int16_t> totoergebnis[16];
    std::vector<Spielergebnis> spiele;
    for (int g = 1; g <= 15; ++g) {
      if (wuerfel(0, 4) == 0) continue;
      totoergebnis[g] = static_cast<int16_t>(wuerfel(0, 2));
      spiele.push_back({g, totoergebnis[g]});
    }
    std::vector<Gespeicherte_Reihe> gespeichert;
    for (const auto& r : k.Reihen) gespeichert.push_back(Reihe_umsetzen(r.Tipps, rangfolge, N, zusatz));
    // Both sides get three blank rows; only results for the real rows are expected and compared.
    gespeichert.resize(gespeichert.size() + 3);  // blank rows of an earlier run
    auto literal_reihen = erwartet.Reihen;
    literal_reihen.resize(literal_reihen.size() + 3);
    literal::Gewinnermittlung(totoergebnis, literal_reihen);
    const auto richtige = Gewinne_ermitteln(gespeichert, Ergebnistabelle_aufbauen(spiele));
    ASSERT_EQ(richtige.size(), k.Reihen.size());
    for (size_t i = 0; i < richtige.size(); ++i) ASSERT_EQ(literal_reihen[i].Richtige, richtige[i]);
  }
}

}  // namespace
}  // namespace toto::rows
