// A picture of the rows view with computed rows, their security and the chart, saved
// under build/.../screenshots/ for looking at; the chart must lie in free space.
#include <QPixmap>
#include <cmath>

#include "app/security_chart.h"
#include "tests/app/rowsview/rows_view_fixture.h"
#include "tests/support/screenshot.h"

namespace toto::app::test {
namespace {

TEST_F(RowsViewTest, ScreenshotOfTheRowsViewWithTheSecurityChart) {
  // 60 rows whose security grows the faster the lower the rank.
  const int kRows = 60;
  std::vector<TTipps> rows;
  for (int i = 0; i < kRows; ++i) {
    TTipps tips;
    for (int game = 0; game < 14; ++game) tips[game] = (i * 7 + game * (i % 5 + 1)) % 3;
    rows.push_back(tips);
  }
  StoreRows(rows);
  const double pace[4] = {400, 90, 25, 8};
  for (int reihe = 1; reihe <= kRows; ++reihe) {
    std::vector<std::pair<int, std::optional<double>>> values;
    for (int rang = 1; rang <= 4; ++rang)
      values.emplace_back(rang, std::floor(100 * (1 - std::exp(-reihe / pace[rang - 1]))));
    StoreSecurity(reihe, values);
  }
  MarkRows(true);
  Main().SpeedButton_Spielpaarungen_ReihenClick();
  Main().DBGrid_Reihen->setCurrentIndex(Main().DBGrid_Reihen->GridModel()->index(24, 2));
  QApplication::processEvents();
  EXPECT_EQ(Main().Diagramm_Sicherheit->Markierung(), 25);

  // Inside the window's client area, clear of the rows view and of the footer.
  const QRect chart = Main().Diagramm_Sicherheit->geometry();
  EXPECT_TRUE(Main().centralWidget()->rect().contains(chart));
  for (QWidget* other : {Main().Panel_Reihen, static_cast<QWidget*>(Main().Panel_Software_fuer),
                         static_cast<QWidget*>(Main().Image1)})
    EXPECT_FALSE(chart.intersects(other->geometry())) << other->objectName().toStdString();

  const QPixmap picture = toto::test::SaveScreenshot(Main(), "hauptfenster_reihen_diagramm.png");
  EXPECT_EQ(picture.size(), QSize(1024, 768));
}

}  // namespace
}  // namespace toto::app::test
