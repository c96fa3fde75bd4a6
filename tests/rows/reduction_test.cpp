/*
 * Tests the reading order and the row reduction. Lesefolge builds a system whose first positions
 * are fixed to basic tips and sorts its rows with In_Lesefolge, and Reihenkuerzung_berechnen then
 * picks from that order. The tests check which rows come first, that picks are distinct with
 * non-increasing minimum distances, and how the row limit behaves. They also cover cancelling
 * through the callback and rejecting malformed rows and game counts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "rows/expansion.h"
#include "rows/input_error.h"
#include "rows/reading_order.h"
#include "rows/reduction.h"

namespace toto::rows {
namespace {

// 13 games, positions 1..k fixed to basic tips: 3^(13-k) system rows.
std::vector<Systemreihe> Lesefolge(int N, int feste) {
  Systemdefinition s;
  s.Anzahl_Spiele = N;
  s.Gruppe_setzen(1, 1, feste);
  // A minimum of feste basic tips at position feste, over a group of positions 1..feste, fixes all
  // of them to rank 1.
  s.Grenze_setzen(1, feste, Grenze::Tipp_1_Min, feste);
  return In_Lesefolge(Systemreihen_ermitteln(s));
}

// The distance is the number of the N played positions where the two rows differ.
int Abstand(Reihenwort a, Reihenwort b, int N) { return N - Treffer(a, b, Positionsmaske(N)); }

TEST(Lesefolge, MostBasicTipsThenMostSecondTipsThenRowNumber) {
  // The key must be basic tips descending, second tips descending, then row number ascending.
  std::vector<std::pair<const char*, bool>> schluessel;
  for (const auto& s : Index_Anzahl_Schluessel) schluessel.emplace_back(s.Name, s.Absteigend);
  ASSERT_EQ(schluessel.size(), 3u);
  EXPECT_STREQ(schluessel[0].first, "Anzahl_Grundtipp");
  EXPECT_TRUE(schluessel[0].second);
  EXPECT_STREQ(schluessel[1].first, "Anzahl_2_Tipp");
  EXPECT_TRUE(schluessel[1].second);
  EXPECT_STREQ(schluessel[2].first, "Reihe");
  EXPECT_FALSE(schluessel[2].second);

  // 12 games with 4 fixed positions give 3^8 = 6561 rows; the all-basic row has the most basic
  // tips, so it comes first.
  const auto reihen = Lesefolge(12, 4);
  ASSERT_EQ(reihen.size(), 6561u);
  EXPECT_TRUE(std::is_sorted(reihen.begin(), reihen.end(), Vor_in_Index_Anzahl));
  EXPECT_EQ(reihen.front().Tipps, Alle_Grundtipps);
  // Any input order gives the same result.
  auto gemischt = reihen;
  std::mt19937 zufall(7);
  std::shuffle(gemischt.begin(), gemischt.end(), zufall);
  // The row number is the last key and is unique, so the order is total and shuffling cannot
  // change it.
  const auto wieder = In_Lesefolge(gemischt);
  for (size_t i = 0; i < reihen.size(); ++i) ASSERT_EQ(wieder[i].Reihe, reihen[i].Reihe) << i;
}

TEST(Reihenkuerzung, FirstRowFirstInReadingOrderSecondNextAtDistanceSix) {
  const int N = 13;
  const auto reihen = Lesefolge(N, 4);
  Kuerzungseinstellungen e;
  e.Anzahl_Spiele = N;
  e.Reihenbegrenzung = 2;
  // With a limit of 2 the run stops after the second pick.
  const auto k = Reihenkuerzung_berechnen(reihen, e);
  ASSERT_EQ(k.Reihen.size(), 2u);
  EXPECT_EQ(k.Reihen[0].Systemreihe, reihen[0].Reihe);
  EXPECT_EQ(k.Reihen[0].Nummer, 1);
  // The first pass wants a distance of exactly 6, so the second pick is the first row in reading
  // order at that distance from the first.
  size_t zweite = 1;
  while (Abstand(reihen[zweite].Tipps, reihen[0].Tipps, N) != 6) ++zweite;
  EXPECT_EQ(k.Reihen[1].Systemreihe, reihen[zweite].Reihe);
  EXPECT_EQ(k.Reihen[1].Tipps, reihen[zweite].Tipps);
  // Rows at distance 7 or more are passed over in the first pass: none is picked before
  // the last pass could reach them.
  for (const auto& r : k.Reihen) EXPECT_LE(Abstand(r.Tipps, reihen[0].Tipps, N), 6);
}

TEST(Reihenkuerzung, PickedRowsKeepTheirDistancesAndAreNeverPickedTwice) {
  const int N = 12;
  const auto reihen = Lesefolge(N, 5);
  Kuerzungseinstellungen e;
  e.Anzahl_Spiele = N;
  // 1 << 30 works as no practical limit; 12 games with 5 fixed positions leave 3^7 = 2187 rows.
  e.Reihenbegrenzung = 1 << 30;
  const auto k = Reihenkuerzung_berechnen(reihen, e);
  ASSERT_GT(k.Reihen.size(), 10u);
  std::vector<int32_t> nummern;
  for (const auto& r : k.Reihen) nummern.push_back(r.Systemreihe);
  std::sort(nummern.begin(), nummern.end());
  EXPECT_EQ(std::adjacent_find(nummern.begin(), nummern.end()), nummern.end());
  // Each row's smallest distance to the rows before it never grows along the run.
  int vorher = 14;
  for (size_t i = 1; i < k.Reihen.size(); ++i) {
    int m = 14;
    for (size_t j = 0; j < i; ++j) m = std::min(m, Abstand(k.Reihen[i].Tipps, k.Reihen[j].Tipps, N));
    // A minimum of at least 1 means no row repeats; it cannot grow because the passes go from
    // distance 6 down to 1.
    ASSERT_GE(m, 1);
    ASSERT_LE(m, vorher) << "row " << i + 1;
    vorher = m;
  }
}

TEST(Reihenkuerzung, RowLimit) {
  const auto reihen = Lesefolge(13, 6);
  struct Fall {
    int64_t grenze;
    size_t erwartet;
  };
  // A limit of 0 or below still yields one row, since the limit is only checked after a pick.
  const Fall faelle[] = {{10, 10}, {0, 1}, {-3, 1}, {1, 1}, {2, 2}};
  for (const auto& f : faelle) {
    Kuerzungseinstellungen e;
    e.Anzahl_Spiele = 13;
    e.Reihenbegrenzung = f.grenze;
    const auto k = Reihenkuerzung_berechnen(reihen, e);
    EXPECT_EQ(k.Reihen.size(), f.erwartet) << "limit " << f.grenze;
    EXPECT_FALSE(k.Abgebrochen);
    // Pick numbers run 1, 2, ... without gaps.
    for (size_t i = 0; i < k.Reihen.size(); ++i) EXPECT_EQ(k.Reihen[i].Nummer, static_cast<int32_t>(i + 1));
  }
}

TEST(Reihenkuerzung, NoSystemRowsPickNothing) {
  Kuerzungseinstellungen e;
  e.Reihenbegrenzung = 750;
  e.Sicherheit = true;
  e.Rang = {13, 12, 11, 10, 0, 0, 0};
  // An empty input with security on picks nothing and books no coverage.
  const auto k = Reihenkuerzung_berechnen({}, e);
  EXPECT_TRUE(k.Reihen.empty());
  EXPECT_TRUE(k.Abdeckung.empty());
  EXPECT_FALSE(k.Abgebrochen);
}

TEST(Reihenkuerzung, CancelAfterTheSecondRowKeepsTwoRows) {
  const auto reihen = Lesefolge(13, 6);
  Kuerzungseinstellungen e;
  e.Anzahl_Spiele = 13;
  e.Reihenbegrenzung = 750;
  e.Sicherheit = true;
  e.Rang = {13, 12, 0, 0, 0, 0, 0};
  std::vector<int32_t> gemeldet;
  // The callback is called with 1 after the first pick and 2 after the second; returning false for
  // 2 ends the run with two rows kept and Abgebrochen set.
  const auto k = Reihenkuerzung_berechnen(reihen, e, [&](int32_t n) {
    gemeldet.push_back(n);
    return n < 2;
  });
  EXPECT_TRUE(k.Abgebrochen);
  ASSERT_EQ(k.Reihen.size(), 2u);
  EXPECT_EQ(gemeldet, (std::vector<int32_t>{1, 2}));
  // The coverage covers exactly the rows picked.
  ASSERT_EQ(k.Abdeckung.size(), reihen.size());
  // Coverage follows input order, so entry 0 is the all-basic row, which is the first pick; the
  // second pick is 6 positions away, so only one pick reaches 13.
  EXPECT_EQ(k.Abdeckung[0].Richtige_Spalte(13), 1);
}

TEST(Reihenkuerzung, RejectsBadInput) {
  Kuerzungseinstellungen e;
  e.Anzahl_Spiele = 10;
  // A game count of 10 is rejected even when there are no rows.
  EXPECT_THROW(Reihenkuerzung_berechnen({}, e), Eingabefehler);
  e.Anzahl_Spiele = 13;
  Systemreihe kaputt;
  kaputt.Reihe = 5;
  // A row with two ranks, or with no rank, at a played position is rejected.
  kaputt.Tipps = Alle_Grundtipps | Rang_Bits(2, 3);  // two ranks at position 3
  const Systemreihe reihen[] = {kaputt};
  EXPECT_THROW(Reihenkuerzung_berechnen(reihen, e), Eingabefehler);
  kaputt.Tipps = Alle_Grundtipps & ~Rang_Bits(1, 14);  // no rank at position 14
  const Systemreihe reihen2[] = {kaputt};
  EXPECT_THROW(Reihenkuerzung_berechnen(reihen2, e), Eingabefehler);
}

}  // namespace
}  // namespace toto::rows
