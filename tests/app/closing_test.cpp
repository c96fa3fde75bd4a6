// Closing the main window while an edit is pending stores the edit: a match cell being
// typed into, a match cell written but its row not left, a selection list chosen but
// not closed. The next start finds the values.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "app/data/data_module_toto.h"
#include "app/form_toto.h"
#include "tests/app/program_fixture.h"

namespace toto::app::test {
namespace {

const QDateTime kNow(QDate(2026, 12, 10), QTime(9, 0));

QString HomeTeamOfFirstGame(TForm_Toto& main) {
  auto* model = main.DBGrid_Spielpaarungen->GridModel();
  return model->data(model->index(0, 1), Qt::DisplayRole).toString();
}

TEST(ClosingTest, PendingEditsAreStoredWhenTheWindowCloses) {
  struct Case {
    const char* Name;
    void (*Edit)(TForm_Toto& main);
    QString Team;    // expected home team of game 1 after the restart
    int Association;  // expected ID_Verband after the restart
  } const cases[] = {
      {"cell editor open",
       [](TForm_Toto& m) {
         widgets::TDBGrid* grid = m.DBGrid_Spielpaarungen;
         QModelIndex cell = grid->GridModel()->index(0, 1);
         grid->setCurrentIndex(cell);
         grid->edit(cell);
         auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(cell));
         ASSERT_NE(editor, nullptr);
         editor->setText("Hansa");
       },
       "Hansa", 3},
      {"cell written, row not left",
       [](TForm_Toto& m) {
         auto* model = m.DBGrid_Spielpaarungen->GridModel();
         ASSERT_TRUE(model->setData(model->index(0, 1), "Borussia", Qt::EditRole));
         ASSERT_EQ(m.DataModule()->Table_Spiele.State(), tdb::dsEdit);
       },
       "Borussia", 3},
      {"selection list chosen, not closed",
       [](TForm_Toto& m) {
         widgets::TDBLookupComboBox* list = m.DBLookupComboBox_Verband;
         int item = list->findText("Österreich");
         ASSERT_GE(item, 0);
         list->setCurrentIndex(item);
         emit list->activated(item);
         ASSERT_EQ(m.DataModule()->Table_Wahl.State(), tdb::dsEdit);
       },
       "", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Reset(kNow);
    TProgramRun run(tdb::TTdbDate{2026, 12, 10});
    ASSERT_TRUE(run.Start());
    c.Edit(run.Main());
    run.Close();
    ASSERT_TRUE(run.Start());
    EXPECT_EQ(FieldValue(run.Program(), "Table_WahlID_Verband"), c.Association);
    EXPECT_EQ(HomeTeamOfFirstGame(run.Main()), c.Team);
    EXPECT_TRUE(Messages().Shown.empty()) << Messages().Shown.front().Text.toStdString();
  }
}

}  // namespace
}  // namespace toto::app::test
