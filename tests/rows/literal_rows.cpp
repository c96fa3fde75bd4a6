/*
 * Reference implementation of the row steps on 1-based, record-shaped arrays.
 * Systemreihen_ermitteln expands a definition by recursing over positions and testing each
 * complete candidate against the group bounds. Reihenkuerzung_berechnen reads those records in
 * Index_Anzahl order, picks rows in passes of falling distance, and books coverage columns and
 * security figures as it goes. Gewinnermittlung counts the correct tips of stored rows against a
 * result. Rangfolge_uebernehmen has to fill Einstellungen before the reduction so that picked
 * ranks can be turned into outcome codes by game number.
 */
#include "tests/rows/literal_rows.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "rows/reading_order.h"

namespace toto::rows::literal {
namespace {

// Working state of one expansion, with every array indexed from 1. Systemgrenzen[g][p][b] is the
// bound of kind b checked at position p for group g: 1 is a minimum of basic tips, 2 and 3 are
// maxima of second and third tips, and a negative value means none. Zaehler[g][r] counts rank r
// inside group g's range.
struct Systemzustand {
  int32_t Systemgrenzen[11][15][4];
  int32_t Gruppe_von[11];
  int32_t Gruppe_bis[11];
  uint8_t Tipps[15];
  uint8_t Zaehler[11][4];
};

// Copies the 0-based definition arrays into the 1-based state; a range of -1..-1, as in a group
// without range, contains no position 1..14.
void System_laden(const Systemdefinition& s, Systemzustand& z) {
  for (int g = 1; g <= 10; ++g) {
    z.Gruppe_von[g] = -1;
    z.Gruppe_bis[g] = -1;
    for (int p = 1; p <= 14; ++p) {
      for (int b = 1; b <= 3; ++b) z.Systemgrenzen[g][p][b] = -1;
    }
  }
  for (int g = 1; g <= 10; ++g) {
    for (int p = 1; p <= 14; ++p) {
      for (int b = 1; b <= 3; ++b) z.Systemgrenzen[g][p][b] = s.Systemgrenzen[g - 1][p - 1][b - 1];
    }
    z.Gruppe_von[g] = s.Gruppe_von[g - 1];
    z.Gruppe_bis[g] = s.Gruppe_bis[g - 1];
  }
}

// Walks the positions in order. For every group it first counts the rank at p if p lies in the
// group's range, then checks the bounds set at p against the counts so far, so a bound at p sees
// only positions up to p. Example: group 3..5 with a minimum of 1 basic tip at position 1 fails
// for every candidate, since the count is still 0 there. The counters are reset on each call.
bool Zulaessig(Systemzustand& z) {
  std::memset(z.Zaehler, 0, sizeof z.Zaehler);
  bool zulaessig = true;
  for (int g = 1; g <= 10; ++g) {
    for (int p = 1; p <= 14; ++p) {
      if (z.Gruppe_von[g] <= p && p <= z.Gruppe_bis[g]) ++z.Zaehler[g][z.Tipps[p]];
      // A minimum fails while fewer basic tips have been counted than it asks for; -1 or any other
      // negative value disables the check.
      if (z.Systemgrenzen[g][p][1] > -1 && z.Zaehler[g][1] < z.Systemgrenzen[g][p][1]) zulaessig = false;
      if (z.Systemgrenzen[g][p][2] > -1 && z.Zaehler[g][2] > z.Systemgrenzen[g][p][2]) zulaessig = false;
      if (z.Systemgrenzen[g][p][3] > -1 && z.Zaehler[g][3] > z.Systemgrenzen[g][p][3]) zulaessig = false;
    }
  }
  return zulaessig;
}

// Nested loops, position 1 outermost; positions above N are fixed at 1.
void Schleife(int p, int N, Systemzustand& z, int32_t& anzahl, bool schreiben,
              std::vector<Reihen_Wo_Satz>& Reihen_Wo) {
  // Past position 14 the candidate is complete; admitted rows are numbered 1, 2, ... in the order
  // found, which is nested-loop order.
  if (p > 14) {
    if (!Zulaessig(z)) return;
    ++anzahl;
    if (schreiben) {
      Reihen_Wo_Satz satz;
      satz.Reihe = anzahl;
      for (int q = 1; q <= 14; ++q) {
        satz.Tipp_Spiel[q] = z.Tipps[q];
        // The counts cover only the N played positions; fixed positions above N are left out.
        if (q <= N && z.Tipps[q] == 1) ++satz.Anzahl_Grundtipp;
        if (q <= N && z.Tipps[q] == 2) ++satz.Anzahl_2_Tipp;
      }
      Reihen_Wo.push_back(satz);
    }
    return;
  }
  // With N of 11 or more this is p <= N: played positions take ranks 1..3, later positions only
  // rank 1.
  const int bis = (p <= 11 || p <= N) ? 3 : 1;
  for (int r = 1; r <= bis; ++r) {
    // Tipps is shared by all recursion levels; each level overwrites only its own position before
    // descending.
    z.Tipps[p] = static_cast<uint8_t>(r);
    Schleife(p + 1, N, z, anzahl, schreiben, Reihen_Wo);
  }
}

// Compares two records column by column along the key of "Index_Anzahl".
bool Index_Anzahl_vor(const Reihen_Wo_Satz& a, const Reihen_Wo_Satz& b) {
  // Columns are compared in key order and the first unequal one decides, honoring its descending
  // flag. Equal records compare false, which keeps this a strict ordering for stable_sort; an
  // unknown column name aborts.
  for (const Indexspalte& spalte : Index_Anzahl_Schluessel) {
    auto wert = [&](const Reihen_Wo_Satz& s) -> int64_t {
      if (std::strcmp(spalte.Name, "Anzahl_Grundtipp") == 0) return s.Anzahl_Grundtipp;
      if (std::strcmp(spalte.Name, "Anzahl_2_Tipp") == 0) return s.Anzahl_2_Tipp;
      if (std::strcmp(spalte.Name, "Reihe") == 0) return s.Reihe;
      std::abort();
    };
    const int64_t x = wert(a), y = wert(b);
    if (x != y) return spalte.Absteigend ? x > y : x < y;
  }
  return false;
}

// Per number of correct tips: the smallest and largest count of picked rows reaching it over the
// system rows, and how many system rows are reached at least once.
struct Statistik {
  int32_t Min, Max, Anzahl;
};

}  // namespace

// Converts the library's 0-based ranking table into 1-based settings: which game sits at each
// position and the outcome code for each rank there.
void Rangfolge_uebernehmen(const Rangfolge& rangfolge, Einstellungen& e) {
  for (int p = 1; p <= 14; ++p) {
    e.Spiel_an_Position[p] = rangfolge.Spiel_an_Position[p - 1];
    for (int r = 1; r <= 3; ++r) e.Rangfolge[p][r] = rangfolge.Ausgang[p - 1][r - 1];
  }
}

int32_t Systemreihen_ermitteln(const Systemdefinition& system, bool Schreiben,
                               std::vector<Reihen_Wo_Satz>& Reihen_Wo) {
  // Reihen_Wo is cleared first, and the count is returned even when Schreiben is false and nothing
  // is stored.
  Systemzustand z{};
  Reihen_Wo.clear();
  System_laden(system, z);
  int32_t anzahl = 0;
  Schleife(1, system.Anzahl_Spiele, z, anzahl, Schreiben, Reihen_Wo);
  return anzahl;
}

Kuerzung Reihenkuerzung_berechnen(std::vector<Reihen_Wo_Satz>& Reihen_Wo, const Einstellungen& e,
                                  const std::function<bool(int32_t)>& Escape_gedrueckt) {
  const int N = e.Anzahl_Spiele;
  const int32_t Anzahl_Reihen = static_cast<int32_t>(Reihen_Wo.size());
  Kuerzung k;
  // Index order of Reihen_Wo.
  std::vector<size_t> index(Reihen_Wo.size());
  // Reading order is kept as a permutation of indexes, so Reihen_Wo keeps its layout while its
  // coverage columns are updated in place.
  for (size_t i = 0; i < index.size(); ++i) index[i] = i;
  std::stable_sort(index.begin(), index.end(),
                   [&](size_t a, size_t b) { return Index_Anzahl_vor(Reihen_Wo[a], Reihen_Wo[b]); });

  Statistik Treffer_Statistik[15];
  uint8_t Reihe_Tipps[15] = {};

  // Accepts the row only if its smallest distance over positions 1..N to the rows picked so far is
  // exactly s; the first row is accepted whatever s is. A picked row has distance 0 to itself, so
  // it is not picked again. The scan stops once the minimum drops below s, since it can only
  // shrink; in pass 6, a row at distance 5 from any pick is passed over.
  auto Reihe_aufnehmen = [&](const Reihen_Wo_Satz& satz, int s) {
    int m = 14;
    for (const Reihen_Ku_Satz& ku : k.Reihen_Ku) {
      int d = 0;
      for (int p = 1; p <= N; ++p) d += satz.Tipp_Spiel[p] != ku.Tipp_Spiel[p];
      if (d < m) m = d;
      if (m < s) return false;
    }
    if (!k.Reihen_Ku.empty() && m != s) return false;
    Reihen_Ku_Satz neu;
    // Accepted rows are numbered from 1 in pick order.
    neu.Reihe = static_cast<int32_t>(k.Reihen_Ku.size()) + 1;
    std::copy(std::begin(satz.Tipp_Spiel), std::end(satz.Tipp_Spiel), neu.Tipp_Spiel);
    k.Reihen_Ku.push_back(neu);
    return true;
  };

  // Only entries 7..14 are reset; they are rebuilt from the cumulative coverage columns after each
  // pick.
  auto Statistik_zuruecksetzen = [&] {
    for (int n = 7; n <= 14; ++n) Treffer_Statistik[n] = {INT32_MAX, 0, 0};
  };

  auto Treffer_zaehlen = [&](const Reihen_Wo_Satz& satz) {
    int t = 0;
    for (int p = 1; p <= N; ++p) t += satz.Tipp_Spiel[p] == Reihe_Tipps[p];
    return t;
  };

  // Books the just-picked row against one system row with t matches. Each column n <= t gains one,
  // so Richtige[n] counts the picks with at least n matches and stays null while there are none; t
  // = 9 raises columns 7, 8 and 9. It then folds this system row's counts into the statistics for
  // each n.
  auto Abdeckung_buchen = [&](Reihen_Wo_Satz& satz, int t) {
    for (int n = 7; n <= 14; ++n) {
      if (t >= n) satz.Richtige[n] = satz.Richtige[n].value_or(0) + 1;
    }
    // Richtige_Max stays null while every match count is 0.
    if (satz.Richtige_Max.value_or(0) < t) satz.Richtige_Max = static_cast<int16_t>(t);
    satz.Tipp_Abdeckung = satz.Tipp_Abdeckung.value_or(0) + t;
    for (int n = 7; n <= 14; ++n) {
      const int32_t v = satz.Richtige[n].value_or(0);
      if (v < Treffer_Statistik[n].Min) Treffer_Statistik[n].Min = v;
      if (v > Treffer_Statistik[n].Max) Treffer_Statistik[n].Max = v;
      if (v > 0) ++Treffer_Statistik[n].Anzahl;
    }
  };

  // A rank whose number of correct tips lies outside 7..14 has no statistics in the
  // table; it is evaluated from the definition: over all system rows, how many of the
  // rows picked so far reach that number on it.
  auto Statistik_ausserhalb = [&](int n) {
    // Reihen_Ku already holds the current pick, so it is included. With n above N no row is
    // reached; with n of 0 or less, every pick reaches every system row.
    Statistik s{INT32_MAX, 0, 0};
    for (const Reihen_Wo_Satz& satz : Reihen_Wo) {
      int32_t v = 0;
      for (const Reihen_Ku_Satz& ku : k.Reihen_Ku) {
        int t = 0;
        for (int p = 1; p <= N; ++p) t += satz.Tipp_Spiel[p] == ku.Tipp_Spiel[p];
        if (t >= n) ++v;
      }
      s.Min = std::min(s.Min, v);
      s.Max = std::max(s.Max, v);
      if (v > 0) ++s.Anzahl;
    }
    return s;
  };

  // Builds the output row and its security records for pick Nummer.
  auto Reihe_speichern = [&](int32_t Nummer) {
    uint8_t Tipps_Spiel[16] = {};
    // Position ranks become outcome codes stored by game number: position p holds game
    // Spiel_an_Position[p], and rank r maps to Rangfolge[p][r].
    for (int p = 1; p <= N; ++p) {
      Tipps_Spiel[e.Spiel_an_Position[p]] = e.Rangfolge[p][Reihe_Tipps[p]];
    }
    Reihen_Satz r;
    r.Reihe = Nummer;
    for (int rang = 1; rang <= 7; ++rang) {
      // One security record per rank 1..7 whose required count is set and positive, in rank order,
      // with empty values until they are filled below.
      if (e.Rang[rang].value_or(0) > 0) {
        k.Sicherheit.push_back({Nummer, static_cast<int16_t>(rang), {}, {}, {}});
      }
    }
    // T is the number of outcome columns: N games, plus one more when Zusatzspiel is set; with 15,
    // the extra code goes to its own column.
    const int T = N + (e.Zusatzspiel ? 1 : 0);
    switch (T) {
      case 11: for (int g = 1; g <= 11; ++g) r.Tipp_Spiel[g] = Tipps_Spiel[g]; break;
      case 12: for (int g = 1; g <= 12; ++g) r.Tipp_Spiel[g] = Tipps_Spiel[g]; break;
      case 13: for (int g = 1; g <= 13; ++g) r.Tipp_Spiel[g] = Tipps_Spiel[g]; break;
      case 14: for (int g = 1; g <= 14; ++g) r.Tipp_Spiel[g] = Tipps_Spiel[g]; break;
      case 15:
        for (int g = 1; g <= 14; ++g) r.Tipp_Spiel[g] = Tipps_Spiel[g];
        r.Zusatzspiel = Tipps_Spiel[15];
        break;
    }
    k.Reihen.push_back(r);
    if (e.Sicherheit) {
      for (Sicherheit_Satz& s : k.Sicherheit) {
        if (s.Reihe != Nummer) continue;
        const int n = *e.Rang[s.Rang];
        // The 7..14 table is already up to date for this pick; other counts are recomputed from
        // their definition.
        const Statistik st = (n >= 7 && n <= 14) ? Treffer_Statistik[n] : Statistik_ausserhalb(n);
        s.Treffer_Min = st.Min;
        s.Treffer_Max = st.Max;
        // Truncated percentage of system rows reached: 2 of 3 gives trunc(66.67) = 66.
        s.Sicherheit = std::trunc(static_cast<double>(st.Anzahl) * 100.0 / Anzahl_Reihen);
      }
    }
  };

  // i is the number the next pick will get.
  int32_t i = 1;
  // Passes run from distance 6 down to 1, and each reads all records in reading order, so a row
  // rejected in one pass can be picked in a later, smaller one.
  for (int s = 6; s >= 1; --s) {
    for (size_t pos = 0; pos < index.size(); ++pos) {
      const int32_t q = Reihen_Wo[index[pos]].Reihe;
      if (!Reihe_aufnehmen(Reihen_Wo[index[pos]], s)) continue;
      Statistik_zuruecksetzen();
      for (int p = 1; p <= 14; ++p) Reihe_Tipps[p] = static_cast<uint8_t>(Reihen_Wo[index[pos]].Tipp_Spiel[p]);
      if (e.Sicherheit) {
        for (Reihen_Wo_Satz& satz : Reihen_Wo) Abdeckung_buchen(satz, Treffer_zaehlen(satz));
      }
      Reihe_speichern(i);
      ++i;
      // Back on the record whose Reihe is q.
      pos = static_cast<size_t>(std::find_if(index.begin(), index.end(),
                                             [&](size_t x) { return Reihen_Wo[x].Reihe == q; }) -
                                index.begin());
      // Re-finding q above lands on pos again when row numbers are unique, so the scan continues
      // with the next record. The callback is given the next row number, and a true answer ends
      // the run with the rows picked so far.
      if (Escape_gedrueckt && Escape_gedrueckt(i)) {
        k.Abgebrochen = true;
        return k;
      }
      // Stops after the pick that numbered the limit row; with no limit, or one of 0 or less, the
      // run ends after the first pick.
      if (e.Reihenbegrenzung.value_or(0) < i) return k;
    }
  }
  return k;
}

void Gewinnermittlung(const std::optional<int16_t> (&Totoergebnis)[16],
                      std::vector<Reihen_Satz>& Reihen) {
  int16_t ergebnis[15];
  // Games without a result hold 100, which only a row code of 100 would match; entry 15 of the
  // result is not used.
  for (int n = 1; n <= 14; ++n) ergebnis[n] = 100;
  for (int n = 1; n <= 15; ++n) {
    if (Totoergebnis[n] && n <= 14) ergebnis[n] = *Totoergebnis[n];
  }
  // The stop at a blank row also applies to the first row: a blank row never gets a count.
  for (size_t i = 0; i < Reihen.size(); ++i) {
    if (!Reihen[i].Tipp_Spiel[1]) break;
    int16_t richtige = 0;
    for (int n = 1; n <= 14; ++n) {
      // A null game code compares as 0, and all 14 games are compared whatever the number of games
      // played.
      if (Reihen[i].Tipp_Spiel[n].value_or(0) == ergebnis[n]) ++richtige;
    }
    Reihen[i].Richtige = richtige;
  }
}

}  // namespace toto::rows::literal
