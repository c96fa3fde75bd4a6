/*
 * Tests the security figures of the reduction. For each picked row and each set rank, the run
 * reports the truncated percentage of system rows reached with the required number of correct
 * tips. It also reports the smallest and largest number of picks reaching a system row.
 * Nach_Definition recomputes these from scratch over the first k picks and is the reference for
 * the reported values and for the coverage columns; Sicherheit_Prozent's truncation is checked
 * directly.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "rows/expansion.h"
#include "rows/reading_order.h"
#include "rows/reduction.h"

namespace toto::rows {
namespace {

// Fixing positions 1..feste to basic tips leaves 3^(N-feste) system rows, returned in reading
// order.
std::vector<Systemreihe> Lesefolge(int N, int feste) {
  Systemdefinition s;
  s.Anzahl_Spiele = N;
  s.Gruppe_setzen(1, 1, feste);
  s.Grenze_setzen(1, feste, Grenze::Tipp_1_Min, feste);
  return In_Lesefolge(Systemreihen_ermitteln(s));
}

// Security of one number of correct tips from its definition, for the rows 1..k.
struct Definition {
  // Percentage of system rows reached, and the smallest and largest count of picks reaching a
  // system row.
  int32_t Prozent, Min, Max;
};
// For each system row, v counts the first k picks that match it in at least n of the N positions.
// The percentage is the share of rows with v > 0, cut down by integer division in 64 bits so that
// erreicht * 100 cannot overflow; 1 of 729 gives 100 / 729 = 0.
Definition Nach_Definition(const std::vector<Systemreihe>& system,
                           const std::vector<Gewaehlte_Reihe>& gewaehlt, size_t k, int N, int n) {
  int32_t erreicht = 0, mn = INT32_MAX, mx = 0;
  for (const auto& s : system) {
    int32_t v = 0;
    for (size_t j = 0; j < k; ++j) v += Treffer(s.Tipps, gewaehlt[j].Tipps, Positionsmaske(N)) >= n;
    erreicht += v > 0;
    mn = std::min(mn, v);
    mx = std::max(mx, v);
  }
  return {static_cast<int32_t>(static_cast<int64_t>(erreicht) * 100 / static_cast<int64_t>(system.size())), mn, mx};
}

TEST(Sicherheit, FirstRowOf729With13Correct) {
  const auto reihen = Lesefolge(13, 7);
  ASSERT_EQ(reihen.size(), 729u);
  Kuerzungseinstellungen e;
  e.Anzahl_Spiele = 13;
  e.Reihenbegrenzung = 750;
  e.Sicherheit = true;
  // Ranks 1..4 require 13, 12, 11 and 10 correct tips; the zeros create no records.
  e.Rang = {13, 12, 11, 10, 0, 0, 0};
  const auto k = Reihenkuerzung_berechnen(reihen, e);
  ASSERT_FALSE(k.Reihen.empty());
  const auto& erste = k.Reihen[0].Sicherheit;
  // After the first pick only that row itself has 13 matches: 1 of 729 truncates to 0 percent, and
  // the counts range from 0 to 1.
  ASSERT_EQ(erste.size(), 4u);
  EXPECT_EQ(erste[0].Rang, 1);
  EXPECT_EQ(erste[0].Richtige, 13);
  EXPECT_EQ(erste[0].Sicherheit, 0.0);
  EXPECT_EQ(erste[0].Treffer_Min, 0);
  EXPECT_EQ(erste[0].Treffer_Max, 1);
  // Every later value agrees with the definition.
  for (size_t i = 0; i < k.Reihen.size(); i += 7) {
    // Every seventh pick is compared with the definition computed over the picks up to it.
    for (const auto& w : k.Reihen[i].Sicherheit) {
      const auto d = Nach_Definition(reihen, k.Reihen, i + 1, 13, w.Richtige);
      ASSERT_EQ(*w.Sicherheit, d.Prozent) << "row " << i + 1 << " rank " << w.Rang;
      ASSERT_EQ(*w.Treffer_Min, d.Min) << "row " << i + 1 << " rank " << w.Rang;
      ASSERT_EQ(*w.Treffer_Max, d.Max) << "row " << i + 1 << " rank " << w.Rang;
    }
  }
}

TEST(Sicherheit, TruncatedNeverRoundedAndFullCoverageShows100) {
  // 2/3 is 66.67 and 728/729 is 99.86; both are cut, not rounded.
  EXPECT_EQ(Sicherheit_Prozent(2, 3), 66);
  EXPECT_EQ(Sicherheit_Prozent(1, 729), 0);
  EXPECT_EQ(Sicherheit_Prozent(728, 729), 99);
  EXPECT_EQ(Sicherheit_Prozent(729, 729), 100);
  // 11 games, positions 1..10 fixed: three system rows, all picked in the last pass.
  const auto reihen = Lesefolge(11, 10);
  ASSERT_EQ(reihen.size(), 3u);
  Kuerzungseinstellungen e;
  e.Anzahl_Spiele = 11;
  e.Reihenbegrenzung = 10;
  e.Sicherheit = true;
  e.Rang = {11, 0, 0, 0, 0, 0, 0};
  const auto k = Reihenkuerzung_berechnen(reihen, e);
  ASSERT_EQ(k.Reihen.size(), 3u);
  // The three rows differ only at position 11, so each reaches 11 correct only on itself: 1, 2 and
  // 3 of 3 rows give 33, 66 and 100. After the third pick every system row is reached exactly
  // once.
  EXPECT_EQ(k.Reihen[0].Sicherheit[0].Sicherheit, 33.0);
  EXPECT_EQ(k.Reihen[1].Sicherheit[0].Sicherheit, 66.0);
  EXPECT_EQ(k.Reihen[2].Sicherheit[0].Sicherheit, 100.0);
  EXPECT_EQ(k.Reihen[2].Sicherheit[0].Treffer_Min, 1);
}

TEST(Sicherheit, OptionOffKeepsRecordsWithNullValuesAndNoCoverage) {
  const auto reihen = Lesefolge(12, 6);
  Kuerzungseinstellungen e;
  e.Anzahl_Spiele = 12;
  e.Reihenbegrenzung = 5;
  e.Sicherheit = false;
  e.Rang = {12, 11, 10, 0, 9, 0, 8};  // rank 4 null: skipped; ranks 5 and 7 still count
  const auto k = Reihenkuerzung_berechnen(reihen, e);
  ASSERT_EQ(k.Reihen.size(), 5u);
  EXPECT_TRUE(k.Abdeckung.empty());
  for (const auto& r : k.Reihen) {
    std::vector<int> raenge;
    for (const auto& w : r.Sicherheit) {
      raenge.push_back(w.Rang);
      EXPECT_FALSE(w.Sicherheit.has_value());
      EXPECT_FALSE(w.Treffer_Min.has_value());
      EXPECT_FALSE(w.Treffer_Max.has_value());
    }
    EXPECT_EQ(raenge, (std::vector<int>{1, 2, 3, 5, 7}));
  }
}

TEST(Sicherheit, RanksOutsideSevenToFourteenFollowTheDefinition) {
  // 11 games with five fixed positions: every system row shares 5 positions with every
  // other, so a rank of 5 correct tips is reached everywhere by every picked row.
  const auto reihen = Lesefolge(11, 5);
  Kuerzungseinstellungen e;
  e.Anzahl_Spiele = 11;
  e.Reihenbegrenzung = 120;
  e.Sicherheit = true;
  // Ranks 1..5 and 7 require 11, 5, 7, 15, 12 and 3; 15 and 12 exceed the 11 games, while 5 and 3
  // lie below the 7..14 table.
  e.Rang = {11, 5, 7, 15, 12, 0, 3};
  const auto k = Reihenkuerzung_berechnen(reihen, e);
  ASSERT_EQ(k.Reihen.size(), 120u);
  for (size_t i = 0; i < k.Reihen.size(); i += 17) {
    for (const auto& w : k.Reihen[i].Sicherheit) {
      const auto d = Nach_Definition(reihen, k.Reihen, i + 1, 11, w.Richtige);
      ASSERT_EQ(*w.Sicherheit, d.Prozent) << "row " << i + 1 << " needs " << w.Richtige;
      ASSERT_EQ(*w.Treffer_Min, d.Min) << "row " << i + 1 << " needs " << w.Richtige;
      ASSERT_EQ(*w.Treffer_Max, d.Max) << "row " << i + 1 << " needs " << w.Richtige;
    }
  }
  const auto& letzte = k.Reihen.back().Sicherheit;
  // letzte lists ranks 1, 2, 3, 4, 5 and 7, so index 1 is rank 2 with 5 correct, and indexes 3 and
  // 4 are ranks 4 and 5 with 15 and 12.
  EXPECT_EQ(letzte[1].Richtige, 5);
  // All 120 picks reach 5 correct on every system row.
  EXPECT_EQ(letzte[1].Treffer_Min, 120);
  EXPECT_EQ(letzte[1].Sicherheit, 100.0);
  // More correct tips than games are never reached.
  for (int i : {3, 4}) {
    EXPECT_EQ(letzte[i].Sicherheit, 0.0) << letzte[i].Richtige;
    EXPECT_EQ(letzte[i].Treffer_Min, 0);
    EXPECT_EQ(letzte[i].Treffer_Max, 0);
  }
}

TEST(Sicherheit, SmallestCountIsATrueMinimumAbove100) {
  // With a limit of up to 729 picks, the minimum count of picks with at least 7 matches goes above
  // 100, so it is a count of picks and not a percentage.
  const auto reihen = Lesefolge(11, 5);
  Kuerzungseinstellungen e;
  e.Anzahl_Spiele = 11;
  e.Reihenbegrenzung = 729;
  e.Sicherheit = true;
  e.Rang = {7, 0, 0, 0, 0, 0, 0};
  const auto k = Reihenkuerzung_berechnen(reihen, e);
  const auto& w = k.Reihen.back().Sicherheit[0];
  const auto d = Nach_Definition(reihen, k.Reihen, k.Reihen.size(), 11, 7);
  EXPECT_GT(d.Min, 100);
  EXPECT_EQ(*w.Treffer_Min, d.Min);
  EXPECT_EQ(*w.Treffer_Max, d.Max);
  // The coverage columns say the same per system row.
  int32_t kleinste = INT32_MAX;
  // A null coverage column counts as 0 in this minimum.
  for (const auto& a : k.Abdeckung) kleinste = std::min(kleinste, a.Richtige_Spalte(7).value_or(0));
  EXPECT_EQ(kleinste, d.Min);
}

TEST(Sicherheit, CoverageColumnsAfterTheRun) {
  const int N = 12;
  // 12 games with 6 fixed positions give 729 system rows, of which 40 are picked.
  const auto reihen = Lesefolge(N, 6);
  Kuerzungseinstellungen e;
  e.Anzahl_Spiele = N;
  e.Reihenbegrenzung = 40;
  e.Sicherheit = true;
  e.Rang = {12, 11, 10, 9, 0, 0, 0};
  const auto k = Reihenkuerzung_berechnen(reihen, e);
  ASSERT_EQ(k.Abdeckung.size(), reihen.size());
  bool null_gesehen = false;
  for (size_t c = 0; c < reihen.size(); ++c) {
    const auto& a = k.Abdeckung[c];
    // Coverage records follow the input reading order.
    ASSERT_EQ(a.Reihe, reihen[c].Reihe);
    int32_t summe = 0, hoechste = 0;
    std::array<int32_t, 15> ab{};
    for (const auto& g : k.Reihen) {
      const int t = Treffer(reihen[c].Tipps, g.Tipps, Positionsmaske(N));
      summe += t;
      hoechste = std::max(hoechste, t);
      // ab[n] counts the picks with at least n matches, which is what the Richtige columns hold; t
      // = 9 raises ab[0..9].
      for (int n = 0; n <= t; ++n) ++ab[n];
    }
    ASSERT_EQ(a.Tipp_Abdeckung, summe) << "system row " << a.Reihe;
    ASSERT_EQ(a.Richtige_Max, hoechste) << "system row " << a.Reihe;
    for (int n = 7; n <= 14; ++n) {
      ASSERT_EQ(a.Richtige_Spalte(n).value_or(0), ab[n]) << "system row " << a.Reihe << " n " << n;
      // A column is null exactly when no pick reaches that count.
      ASSERT_EQ(a.Richtige_Spalte(n).has_value(), ab[n] > 0);
      null_gesehen |= !a.Richtige_Spalte(n).has_value();
    }
  }
  // 12 matches require the system row to equal a pick, and only 40 of 729 rows are picked, so some
  // column stays null.
  EXPECT_TRUE(null_gesehen);
}

}  // namespace
}  // namespace toto::rows
