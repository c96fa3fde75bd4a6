// The selection the program starts with, read back from the database the main window
// opened: 2020 / week 8 / draw 1 stays, any other moves to today's year, ISO week and
// draw (Thursday to Sunday draw 1, Monday to Wednesday draw 2).
#include <gtest/gtest.h>

#include "app/form_toto.h"
#include "tests/app/program_fixture.h"

namespace toto::app::test {
namespace {

struct TSelection {
  int Year, Week, Draw;
  bool operator==(const TSelection&) const = default;
};

TSelection Stored(TProgram& program) {
  return {FieldValue(program, "Table_WahlJahr_aktuell"), FieldValue(program, "Table_WahlWoche_aktuell"),
          FieldValue(program, "Table_WahlID_Ziehung")};
}

QDateTime At(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(10, 30, 15)); }

TEST(StartSelectionTest, KeepsTheReferenceWeekAndMovesAnyOtherToToday) {
  struct Case {
    const char* Name;
    tdb::TTdbDate Created;  // the stored selection is this day's week and draw
    QDateTime Now;
    TSelection Expected;
  } const cases[] = {
      {"2020/8/1 stays", {2020, 2, 20}, At(2026, 12, 9), {2020, 8, 1}},
      {"2020/8/2 moves, Wednesday gives draw 2", {2020, 2, 19}, At(2026, 12, 9), {2026, 50, 2}},
      {"Thursday gives draw 1", {2021, 5, 1}, At(2026, 12, 10), {2026, 50, 1}},
      {"year and ISO week taken apart at New Year", {2021, 5, 1}, At(2027, 1, 3), {2027, 53, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Reset(c.Now);
    TProgramRun run(c.Created);
    ASSERT_TRUE(run.Start());
    EXPECT_EQ(Stored(run.Program()), c.Expected);
    // The selection is stored: the next start finds it (and a moved one is today's).
    run.Close();
    ASSERT_TRUE(run.Start());
    EXPECT_EQ(Stored(run.Program()), c.Expected);
    EXPECT_TRUE(Messages().Shown.empty()) << Messages().Shown.front().Text.toStdString();
  }
}

}  // namespace
}  // namespace toto::app::test
