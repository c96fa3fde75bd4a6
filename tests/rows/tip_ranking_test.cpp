/*
 * Checks tip ranking: the free Tipp_Rangfolge orders outcomes 1, 0 and 2 by falling tendency, with
 * ties kept in the order 1, 0, 2, and the Rangfolge method files one game's ranking under its
 * position.
 */
#include <gtest/gtest.h>

#include "rows/input_error.h"
#include "rows/tip_ranking.h"

namespace toto::rows {
namespace {

struct Rangfall {
  std::optional<int32_t> t1, t0, t2;
  Ausgaenge_nach_Rang erwartet;
};

TEST(TippRangfolge, SortsByTendencyWithTiesInOrder102) {
  // Example: {25, 45, 45} puts 0 and 2 first, tied and kept as 0 then 2, and puts 1 last.
  const Rangfall faelle[] = {
      {40, 40, 20, {1, 0, 2}},
      {20, 40, 40, {0, 2, 1}},
      {33, 33, 33, {1, 0, 2}},
      {45, 30, 25, {1, 0, 2}},
      {30, 25, 45, {2, 1, 0}},
      {25, 45, 45, {0, 2, 1}},
      {10, 20, 70, {2, 0, 1}},
      {std::nullopt, std::nullopt, std::nullopt, {1, 0, 2}},
      {std::nullopt, 10, std::nullopt, {0, 1, 2}},
      {-5, std::nullopt, std::nullopt, {0, 2, 1}},  // a null counts as 0, above -5
  };
  for (const auto& f : faelle) {
    EXPECT_EQ(Tipp_Rangfolge(f.t1, f.t0, f.t2), f.erwartet)
        << "tendencies " << f.t1.value_or(-99) << "/" << f.t0.value_or(-99) << "/" << f.t2.value_or(-99);
  }
}

TEST(TippRangfolge, TableSetsOnePositionAndRejectsBadNumbers) {
  Rangfolge r;
  r.Tipp_Rangfolge(7, 2, 20, 40, 40);
  // Position 2 lands at index 1; the game number is the first argument, the position the second.
  EXPECT_EQ(r.Spiel_an_Position[1], 7);
  EXPECT_EQ(r.Ausgang[1], (Ausgaenge_nach_Rang{0, 2, 1}));
  // Positions not set up stay zeroed.
  EXPECT_EQ(r.Spiel_an_Position[0], 0);
  EXPECT_EQ(r.Ausgang[0], (Ausgaenge_nach_Rang{0, 0, 0}));
  // Positions 0 and 15 and game numbers 0 and 16 each throw.
  EXPECT_THROW(r.Tipp_Rangfolge(1, 0, 1, 1, 1), Eingabefehler);
  EXPECT_THROW(r.Tipp_Rangfolge(1, 15, 1, 1, 1), Eingabefehler);
  EXPECT_THROW(r.Tipp_Rangfolge(16, 1, 1, 1, 1), Eingabefehler);
  EXPECT_THROW(r.Tipp_Rangfolge(0, 1, 1, 1, 1), Eingabefehler);
}

}  // namespace
}  // namespace toto::rows
