// Pictures of the real windows, for looking at and for the user manual: the main
// window in both views and the about window, saved under build/.../screenshots/.
#include <gtest/gtest.h>

#include <QImage>

#include "app/data/data_module_toto.h"
#include "app/form_copyright.h"
#include "app/form_toto.h"
#include "app/widgets/text_codec.h"
#include "tests/app/program_fixture.h"
#include "tests/support/screenshot.h"

namespace toto::app::test {
namespace {

// A week's matches as the league import would bring them.
void FillMatches(data::TDataModule_Toto& data) {
  // There are 14 team pairs. Each is read with i % 14, so a games table with more records than
  // pairs starts again at the first pair.
  static const char* const kTeams[][2] = {
      {"Hamburg", "Bremen"},   {"Dortmund", "Schalke"},   {"Köln", "Mainz"},      {"Freiburg", "Bochum"},
      {"Leipzig", "Berlin"},   {"Augsburg", "Stuttgart"}, {"Kiel", "Rostock"},    {"Kassel", "Essen"},
      {"Aachen", "Münster"},   {"Trier", "Koblenz"},      {"Ulm", "Regensburg"},  {"Jena", "Erfurt"},
      {"Lübeck", "Hannover"},  {"Darmstadt", "Fürth"}};
  tdb::TTdbTable& games = data.Table_Spiele;
  int i = 0;
  // Walks every record of the games table. i counts the records so that each game gets its own
  // pair and tendencies.
  for (games.First(); !games.Eof(); games.Next(), ++i) {
    games.Edit();
    data.Feld("Table_SpieleHeimmannschaft").SetAsString(widgets::FromQString(kTeams[i % 14][0]));
    data.Feld("Table_SpieleAuswmannschaft").SetAsString(widgets::FromQString(kTeams[i % 14][1]));
    // Worked example: i = 1 gives home 37, draw 23 and away 40. Home stays within 30 to 64 and
    // draw within 20 to 29, so away is at least 7, and the three tendencies always add up to 100.
    const int home = 30 + (i * 7) % 35, draw = 20 + (i * 3) % 10;
    data.Feld("Table_SpieleTendenz_1").SetAsInteger(home);
    data.Feld("Table_SpieleTendenz_0").SetAsInteger(draw);
    data.Feld("Table_SpieleTendenz_2").SetAsInteger(100 - home - draw);
    games.Post();
  }
  // Goes back to the first game, so the picture shows the current record at the top.
  games.First();
}

TEST(ScreenshotTest, SavesTheMainWindowInBothViewsAndTheAboutWindow) {
  // A fixed moment and database date make the saved pictures the same on every run.
  Reset(QDateTime(QDate(2026, 12, 10), QTime(18, 45)));
  TProgramRun run(tdb::TTdbDate{2026, 12, 10});
  ASSERT_TRUE(run.Start());
  TForm_Toto& main = run.Main();
  FillMatches(*main.DataModule());
  toto::test::SaveScreenshot(main, "hauptfenster_spiele.png");
  EXPECT_EQ(main.grab().size(), QSize(1024, 768));

  // The button switches between the two views. Pressing it a second time brings back the match
  // view before the about window opens.
  main.SpeedButton_Spielpaarungen_ReihenClick();
  toto::test::SaveScreenshot(main, "hauptfenster_reihen.png");
  main.SpeedButton_Spielpaarungen_ReihenClick();

  TForm_Copyright& about = run.Program().Copyright();
  about.show();
  EXPECT_FALSE(about.Label_Web_Portal->text().isEmpty());
  toto::test::SaveScreenshot(about, "copyright.png");
  // Closes the about dialog. The run must not have shown any message.
  about.accept();
  EXPECT_TRUE(Messages().Shown.empty());
}

}  // namespace
}  // namespace toto::app::test
