/*
 * Checks the expansion of a system definition into rows. It covers the counts from
 * Systemreihen_zaehlen and the rows from Systemreihen_ermitteln for 11 to 14 games, their
 * numbering and nested-loop order, and how a bound set at a position limits only the group counts
 * gathered up to that position. It also checks which game counts and indexes raise Eingabefehler.
 * Each test starts from Ohne_Grenzen and adds groups and bounds with Gruppe_setzen and
 * Grenze_setzen.
 */
#include <gtest/gtest.h>

#include "rows/expansion.h"
#include "rows/input_error.h"

namespace toto::rows {
namespace {

// A definition with only the game count set, so no group range or bound restricts the rows.
Systemdefinition Ohne_Grenzen(int N) {
  Systemdefinition s;
  s.Anzahl_Spiele = N;
  return s;
}

TEST(Systemreihen, UnboundedSystemAdmitsEveryCandidate) {
  // Without bounds each of the N games takes three ranks, from 3^11 = 177147 up to 3^14 = 4782969.
  const int32_t erwartet[] = {177147, 531441, 1594323, 4782969};
  for (int N = 11; N <= 14; ++N) {
    EXPECT_EQ(Systemreihen_zaehlen(Ohne_Grenzen(N)), erwartet[N - 11]) << "N=" << N;
  }
}

TEST(Systemreihen, RowsAreNumberedInNestedLoopOrderWithFixedPositionsAbove11) {
  const auto reihen = Systemreihen_ermitteln(Ohne_Grenzen(11));
  ASSERT_EQ(reihen.size(), 177147u);
  // First all basic tips, then position 11 changes, position 1 changes last.
  EXPECT_EQ(reihen[0].Tipps, Alle_Grundtipps);
  // Row 2 differs from row 1 only in the innermost loop, at position 11. Row 4 is the first where
  // position 10 advances and position 11 wraps back to rank 1.
  EXPECT_EQ(Rang_an(reihen[1].Tipps, 11), 2);
  EXPECT_EQ(Rang_an(reihen[2].Tipps, 11), 3);
  EXPECT_EQ(Rang_an(reihen[3].Tipps, 10), 2);
  EXPECT_EQ(Rang_an(reihen[3].Tipps, 11), 1);
  EXPECT_EQ(Rang_an(reihen.back().Tipps, 1), 3);
  Reihenwort vorher = 0;
  for (size_t i = 0; i < reihen.size(); ++i) {
    const auto& r = reihen[i];
    ASSERT_EQ(r.Reihe, static_cast<int32_t>(i + 1));
    // With 11 games, positions 12..14 are not varied and hold rank 1 in every row.
    for (int p = 12; p <= 14; ++p) ASSERT_EQ(Rang_an(r.Tipps, p), 1) << "row " << r.Reihe;
    int g = 0, z = 0;
    for (int p = 1; p <= 11; ++p) {
      g += Rang_an(r.Tipps, p) == 1;
      z += Rang_an(r.Tipps, p) == 2;
    }
    // The basic and second tip counts cover only the played positions 1..11.
    ASSERT_EQ(r.Anzahl_Grundtipp, g) << "row " << r.Reihe;
    ASSERT_EQ(r.Anzahl_2_Tipp, z) << "row " << r.Reihe;
    // Nested-loop order is ascending order of the ranks read from position 1 on.
    const auto t = Entpacken(r.Tipps);
    Reihenwort schluessel = 0;
    // Ranks 1..3 fit in base-4 digits, so this key, with position 1 as the most significant digit,
    // grows strictly along nested-loop order.
    for (int p = 1; p <= 14; ++p) schluessel = schluessel * 4 + t[p - 1];
    ASSERT_GT(schluessel, vorher) << "row " << r.Reihe;
    vorher = schluessel;
  }
}

TEST(Systemreihen, MinimumAndMaximumAtTheLastPositionOfA13GameGroup) {
  Systemdefinition s = Ohne_Grenzen(13);
  // Group 1 covers all 13 games, and a minimum of 13 basic tips checked at position 13 leaves only
  // the all-basic row.
  s.Gruppe_setzen(1, 1, 13);
  s.Grenze_setzen(1, 13, Grenze::Tipp_1_Min, 13);
  const auto eine = Systemreihen_ermitteln(s);
  ASSERT_EQ(eine.size(), 1u);
  EXPECT_EQ(eine[0].Tipps, Alle_Grundtipps);
  EXPECT_EQ(eine[0].Anzahl_Grundtipp, 13);

  Systemdefinition t = Ohne_Grenzen(13);
  t.Gruppe_setzen(1, 1, 13);
  // A maximum of 0 third tips over all 13 games leaves two ranks per game: 2^13 = 8192.
  t.Grenze_setzen(1, 13, Grenze::Tipp_3_Max, 0);
  EXPECT_EQ(Systemreihen_zaehlen(t), 8192);
  EXPECT_EQ(Systemreihen_ermitteln(t).size(), 8192u);
}

TEST(Systemreihen, BoundInsideAGroupLimitsOnlyThePositionsUpToIt) {
  Systemdefinition s = Ohne_Grenzen(11);
  s.Gruppe_setzen(1, 1, 6);
  s.Grenze_setzen(1, 3, Grenze::Tipp_2_Max, 1);
  // Positions 1..3 with at most one second tip: 2^3 + 3 * 2^2 = 20 of 27.
  EXPECT_EQ(Systemreihen_zaehlen(s), 20 * 6561);
  // The bound sits at position 3, so positions 4..6 of the same group may still hold three second
  // tips; this flag proves such a row is produced.
  bool viele_zweite_hinten = false;
  for (const auto& r : Systemreihen_ermitteln(s)) {
    int vorn = 0, hinten = 0;
    for (int p = 1; p <= 3; ++p) vorn += Rang_an(r.Tipps, p) == 2;
    for (int p = 4; p <= 6; ++p) hinten += Rang_an(r.Tipps, p) == 2;
    ASSERT_LE(vorn, 1) << "row " << r.Reihe;
    viele_zweite_hinten |= hinten == 3;
  }
  EXPECT_TRUE(viele_zweite_hinten);
}

// One case: a range von..bis for group 2 (-1 for none), a bound of kind art and value wert at
// position, and the number of rows it should leave.
struct Grenzfall {
  const char* name;
  int32_t von, bis;
  int position;
  Grenze art;
  int32_t wert;
  int32_t erwartet;  // rows of an 11-game system
};

TEST(Systemreihen, BoundsOutsideTheRangeAndGroupsWithoutRange) {
  // 3^11, the count of an 11-game system with no bound.
  const int32_t alle = 177147;
  // In the case "too many", positions 12..14 already supply three basic tips, so the fourth must
  // come from position 11, which leaves a third of the rows.
  const Grenzfall faelle[] = {
      // Before the range the counts are still 0.
      {"minimum before range", 3, 5, 1, Grenze::Tipp_1_Min, 1, 0},
      {"maximum before range", 3, 5, 2, Grenze::Tipp_2_Max, 0, alle},
      // After the range the full group count applies: no second tip among 3..5.
      {"maximum after range", 3, 5, 10, Grenze::Tipp_2_Max, 0, 8 * 6561},
      {"minimum after range", 3, 5, 14, Grenze::Tipp_1_Min, 3, 6561},
      // A group without range counts nothing.
      {"no range, minimum", -1, -1, 11, Grenze::Tipp_1_Min, 1, 0},
      {"no range, maximum", -1, -1, 11, Grenze::Tipp_3_Max, 0, alle},
      {"no range, minimum 0", -1, -1, 11, Grenze::Tipp_1_Min, 0, alle},
      // Positions 12..14 hold basic tips with 11 games and count in a group over them.
      {"range over fixed positions", 12, 14, 14, Grenze::Tipp_1_Min, 3, alle},
      {"range over fixed positions, too many", 11, 14, 14, Grenze::Tipp_1_Min, 4, alle / 3},
      // A negative value other than -1 is no bound either.
      {"negative value", 1, 11, 11, Grenze::Tipp_1_Min, -7, alle},
      {"minimum above the group size", 1, 3, 3, Grenze::Tipp_1_Min, 4, 0},
  };
  // Each case uses group 2 alone on a fresh 11-game system, and counting and listing must agree.
  // For example, "maximum after range" allows ranks 1 and 3 at positions 3..5: 2^3 = 8, times 3^8
  // = 6561 for the other eight positions.
  for (const auto& f : faelle) {
    Systemdefinition s = Ohne_Grenzen(11);
    s.Gruppe_setzen(2, f.von, f.bis);
    s.Grenze_setzen(2, f.position, f.art, f.wert);
    EXPECT_EQ(Systemreihen_zaehlen(s), f.erwartet) << f.name;
    EXPECT_EQ(static_cast<int32_t>(Systemreihen_ermitteln(s).size()), f.erwartet) << f.name;
  }
}

TEST(Systemreihen, BadGameCountAndIndexesAreRejected) {
  // Game counts 10 and 15 lie outside 11..14 and are rejected by counting and by listing; group
  // indexes 11 and 0 and position 15 are rejected when set.
  EXPECT_THROW(Systemreihen_zaehlen(Ohne_Grenzen(10)), Eingabefehler);
  EXPECT_THROW(Systemreihen_ermitteln(Ohne_Grenzen(15)), Eingabefehler);
  Systemdefinition s;
  EXPECT_THROW(s.Grenze_setzen(11, 1, Grenze::Tipp_1_Min, 1), Eingabefehler);
  EXPECT_THROW(s.Grenze_setzen(1, 15, Grenze::Tipp_1_Min, 1), Eingabefehler);
  EXPECT_THROW(s.Gruppe_setzen(0, 1, 2), Eingabefehler);
  try {
    Systemreihen_zaehlen(Ohne_Grenzen(9));
    FAIL();
  } catch (const Eingabefehler& e) {
    // The error names the field that failed.
    EXPECT_EQ(e.Feld(), "Anzahl_Spiele");
  }
}

}  // namespace
}  // namespace toto::rows
