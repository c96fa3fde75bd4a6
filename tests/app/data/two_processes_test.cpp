// Two data modules in two processes on one database: a match changed in one shows in
// the other after its refresh, and an edit started from older data keeps the other's
// change.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/app/data/data_module_fixture.h"
#include "tests/support/helper_process.h"

namespace toto::data::test {
namespace {

using namespace std::chrono;
constexpr TPool kPool{3, 2030, 5, 1, 1};

void Signal(const std::string& datei) { std::ofstream(datei) << "1"; }

bool Spiel_waehlen(TDataModule_Toto& dm, int nummer) {
  return dm.Table_Spiele.Locate("Nr_Spiel_Toto", std::int64_t{nummer}, 0);
}

// The second program: opens the database the test made and reads game 1, waits until
// the first has changed that game, edits another column of it from its older view and
// posts, changes game 2, and then, after its refresh, must see both changes of game 1.
TOTO_TEST_HELPER(zweites_programm) {
  const std::string dir = args.at(0);
  auto dm = Datenmodul_oeffnen(dir, 2026y / December / 10);
  TDataModule_Toto& b = *dm;
  if (!Spiel_waehlen(b, 1) || !b.Feld("Table_SpieleHeimmannschaft").IsNull()) return 2;
  Signal(dir + "/b_bereit");
  if (!toto::test::WaitForFile(dir + "/a_geaendert")) return 3;

  b.Table_Spiele.Edit();
  b.Feld("Table_SpieleAuswmannschaft").SetAsString("VfL Bochum");
  b.Table_Spiele.Post();
  if (!Spiel_waehlen(b, 2)) return 4;
  b.Table_Spiele.Edit();
  b.Feld("Table_SpieleTotoergebnis").SetAsInteger(0);
  b.Table_Spiele.Post();

  b.TdbDatabase_Toto.RefreshDataSets();
  if (!Spiel_waehlen(b, 1)) return 5;
  if (b.Feld("Table_SpieleHeimmannschaft").AsString() != "Hertha BSC") return 6;
  if (b.Feld("Table_SpieleAuswmannschaft").AsString() != "VfL Bochum") return 7;
  b.Datenbank_Close_7();
  return 0;
}

TEST_F(DataModuleTest, AMatchChangedInOneProgramShowsInTheOtherAndNoEditIsLost) {
  Waehle(Dm(), kPool);
  Dm().Table_Wahl.Edit();  // the window keeps Wahl in edit state between choices
  auto zweites = toto::test::SpawnHelper("zweites_programm", {FDir.Path()});
  ASSERT_TRUE(toto::test::WaitForFile(FDir.File("b_bereit")));

  ASSERT_TRUE(Spiel_waehlen(Dm(), 1));
  Dm().Table_Spiele.Edit();
  Dm().Feld("Table_SpieleHeimmannschaft").SetAsString("Hertha BSC");
  Dm().Table_Spiele.Post();
  Signal(FDir.File("a_geaendert"));
  ASSERT_EQ(zweites.Wait(), 0);

  // The first program sees the second's changes after its refresh.
  Dm().TdbDatabase_Toto.RefreshDataSets();
  ASSERT_TRUE(Spiel_waehlen(Dm(), 1));
  EXPECT_EQ(Dm().Feld("Table_SpieleHeimmannschaft").AsString(), "Hertha BSC");
  EXPECT_EQ(Dm().Feld("Table_SpieleAuswmannschaft").AsString(), "VfL Bochum");
  ASSERT_TRUE(Spiel_waehlen(Dm(), 2));
  EXPECT_EQ(Dm().Feld("Table_SpieleTotoergebnis").AsInteger(), 0);
  EXPECT_FALSE(Dm().Feld("Table_SpieleTotoergebnis").IsNull());

  Neustart();
  const Zeile spiel = Gespeichertes_Spiel(kPool, 1);
  EXPECT_EQ(Text(spiel, "Heimmannschaft"), "Hertha BSC");
  EXPECT_EQ(Text(spiel, "Auswmannschaft"), "VfL Bochum");
}

}  // namespace
}  // namespace toto::data::test
