/*
 * Checks the pure pool rules against tables of cases: how many match records a game count and an
 * additional-game flag give, when the three rank options count as complete, how ranks become
 * labels and back, the first group range, the group filter and which association ids are offered.
 * Each table row runs under a trace naming its inputs, so a failing row can be told apart.
 */
#include "app/data/pool_rules.h"

#include <gtest/gtest.h>

namespace toto::data {
namespace {

TEST(Poolregeln, MatchRecordsAndOptionsFollowTheGameCount) {
  struct Fall {
    int spiele;
    const char* zusatz;
    std::array<int, 3> raenge;
    int spielpaarungen;
    bool vollstaendig;
  };
  // From these rows, only game counts 11 to 14 give match records, and the additional game adds
  // one (13 with "t" gives 14). Completeness does not need descending ranks: 11 games with ranks
  // 1, 1, 1 count as complete.
  const Fall faelle[] = {
      {13, "t", {13, 12, 11}, 14, true}, {13, "f", {13, 12, 11}, 13, true}, {11, "t", {1, 1, 1}, 12, true},
      {14, "T", {14, 13, 12}, 14, true},  // only "t" means yes
      {14, "t", {14, 13, 0}, 15, false},  // rank 3 missing
      {10, "t", {10, 9, 8}, 0, false},    {15, "", {15, 14, 13}, 0, false}, {0, "t", {1, 1, 1}, 0, false},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(testing::Message() << f.spiele << " " << f.zusatz);
    EXPECT_EQ(Anzahl_Spielpaarungen(f.spiele, f.zusatz), f.spielpaarungen);
    EXPECT_EQ(Optionen_vollstaendig(f.spiele, f.raenge), f.vollstaendig);
  }
}

TEST(Poolregeln, RankLabelsAndGroupRanges) {
  EXPECT_EQ(Gewinn_Rang_Text(1), "1.");
  EXPECT_EQ(Gewinn_Rang_Text(4), "4.");
  EXPECT_EQ(Gewinn_Rang_Text(5), "5.R");
  EXPECT_EQ(Gewinn_Rang_Text(7), "7.R");
  // Parsing accepts a number from 1 to 7 followed by a dot and nothing else, so the "5.R" label
  // from Gewinn_Rang_Text does not read back.
  for (const char* text : {"", "0.", "8.", "5.R", "1", "x."}) EXPECT_EQ(Rang_aus_Text(text), 0) << text;
  EXPECT_EQ(Rang_aus_Text("7."), 7);

  // The first range ends at the game count and spans the given number of games: 13 with 3 gives
  // 11..13, 11 with 10 gives 2..11.
  EXPECT_EQ(Erster_Gruppenbereich(13, 1), (TGruppenbereich{1, 13}));
  EXPECT_EQ(Erster_Gruppenbereich(13, 3), (TGruppenbereich{11, 13}));
  EXPECT_EQ(Erster_Gruppenbereich(11, 10), (TGruppenbereich{2, 11}));
}

TEST(Poolregeln, GroupFilterAndOfferedAssociations) {
  struct Fall {
    TGruppenbereich bereich;
    int position;
    bool sichtbar;
  };
  // Both bounds are inclusive, as positions 11 and 13 show for the range 11..13.
  const Fall faelle[] = {
      {{11, 13}, 10, false}, {{11, 13}, 11, true}, {{11, 13}, 13, true}, {{11, 13}, 14, false},
      {{5, 3}, 4, false},    {{5, 3}, 5, false},   // start after end: nothing
      {{0, 20}, 7, true},    {{0, 0}, 1, true},    {{3, 15}, 1, true},  // impossible: everything
  };
  for (const Fall& f : faelle)
    EXPECT_EQ(Position_in_Gruppe(f.bereich, f.position), f.sichtbar)
        << f.bereich.Von << ".." << f.bereich.Bis << " @" << f.position;

  // Per these ids, only associations 3 to 50 are offered.
  for (int id : {-1, 0, 1, 2, 51, 1000}) EXPECT_FALSE(Verband_angeboten(id)) << id;
  for (int id : {3, 4, 18, 50}) EXPECT_TRUE(Verband_angeboten(id)) << id;
}

}  // namespace
}  // namespace toto::data
