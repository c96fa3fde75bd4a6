// Pictures of the match view in both modes, for looking at: game order with the
// percentages, and tendency order with the ranked outcomes and the system beside it.
#include <QDir>
#include <QPixmap>
#include <cstdlib>

#include "tests/app/matches/match_fixture.h"

namespace toto::app::test {
namespace {

void Save(QWidget* window, const QString& name) {
  const char* chosen = std::getenv("TOTO_SCREENSHOT_DIR");
  const QString dir = chosen && *chosen ? QString(chosen) : QString(TOTO_BINARY_DIR) + "/screenshots";
  QDir().mkpath(dir);
  const QPixmap picture = window->grab();
  ASSERT_FALSE(picture.isNull());
  ASSERT_TRUE(picture.save(dir + "/" + name)) << (dir + "/" + name).toStdString();
}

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
  Save(&Main(), "spielpaarungen_unsortiert.png");
  SetSorted(true);
  Save(&Main(), "spielpaarungen_sortiert.png");
  EXPECT_TRUE(Messages().Shown.empty());
}

}  // namespace
}  // namespace toto::app::test
