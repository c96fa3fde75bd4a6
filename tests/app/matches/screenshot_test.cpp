// Pictures of the match view in both modes, for looking at: game order with the
// percentages, and tendency order with the ranked outcomes and the system beside it.

#include "tests/app/matches/match_fixture.h"
#include "tests/support/screenshot.h"

namespace toto::app::test {
namespace {

TEST_F(MatchViewTest, SavesTheMatchViewUnsortedAndSorted) {
  SetTendencies(kWoche);
  data::TDataModule_Toto& d = Data();
  for (int game : {1, 2, 3}) {  // results of games already played
    ASSERT_TRUE(d.Table_Spiele.Locate("Nr_Spiel_Toto", std::int64_t{game}, 0));
    d.Table_Spiele.Edit();
    d.Feld("Table_SpieleTotoergebnis").SetAsInteger(game % 3);
    d.Table_Spiele.Post();
  }
  d.Table_Spiele.First();
  toto::test::SaveScreenshot(Main(), "spielpaarungen_unsortiert.png");
  SetSorted(true);
  toto::test::SaveScreenshot(Main(), "spielpaarungen_sortiert.png");
  EXPECT_TRUE(Messages().Shown.empty());
}

}  // namespace
}  // namespace toto::app::test
