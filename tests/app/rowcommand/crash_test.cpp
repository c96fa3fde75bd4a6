// The program killed while a reduction stores its rows: the database opens, the
// container check finds nothing, and the selection holds the old rows or the new ones,
// never a mix that would be shown as valid.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include "app/data/data_module_toto.h"
#include "engine/storage/container/compound_file_intf.h"
#include "tests/app/data/data_module_fixture.h"
#include "tests/app/rowcommand/row_fixture.h"
#include "tests/support/helper_process.h"
#include "tests/support/temp_dir.h"
#include "tools/totodb/provision/provision.h"

namespace toto::app::test {
namespace {

using namespace std::chrono;

constexpr year_month_day kHeute{year{2026}, December, day{10}};

// 13 games, at least 9 basic tips and at most one third tip: 3003 system rows.
rows::Systemdefinition System() {
  rows::Systemdefinition s;
  s.Anzahl_Spiele = 13;
  s.Gruppe_setzen(1, 1, 13);
  s.Grenze_setzen(1, 13, rows::Grenze::Tipp_1_Min, 9);
  s.Grenze_setzen(1, 13, rows::Grenze::Tipp_3_Max, 1);
  return s;
}

// The old run: one ranking and 120 rows; the new run: another ranking and 80 rows.
struct TLauf {
  unsigned Seed;
  std::int32_t Reihen;
};
constexpr TLauf kAlt{3, 120};
constexpr TLauf kNeu{4, 80};

void Kuerzen(data::TDataModule_Toto& dm, const TLauf& lauf) {
  TEinstellungen e = Einstellungen_lesen(dm);
  e.Reihenbegrenzung = lauf.Reihen;
  Einstellungen_schreiben(dm, e);
  Rangfolge_setzen(dm, Positionen(13, lauf.Seed));
  dm.Reihen_kuerzen({});
}

// The new run in a process of its own; once every picked row is in Reihen_Ku, the
// marker file tells the parent that the rows of `Reihen` are about to be written.
TOTO_TEST_HELPER(reihen_speichern) {
  auto dm = data::test::Datenmodul_oeffnen(args.at(0), kHeute);
  int posts = 0;
  dm->Table_Reihen_Ku.AfterPost = [&](tdb::TDataSet&) {
    if (++posts == kNeu.Reihen) std::ofstream(args.at(1)) << "storing";
  };
  Kuerzen(*dm, kNeu);
  std::ofstream(args.at(1) + ".done") << "done";
  dm->Datenbank_Close_7();
  return 0;
}

TEST(RowCommandCrash, AKillWhileStoringLeavesTheOldOrTheNewRowsOrHidesThem) {
  toto::test::TempDir dir;
  provision::TotoOptions optionen;
  optionen.Today = tdb::TTdbDate{2026, 12, 10};
  const std::string datei = provision::CreateTotoDatabase(dir.Path(), optionen);

  // The rows each run leaves when it completes.
  std::vector<TGespeichert> alt, neu;
  {
    auto dm = data::test::Datenmodul_oeffnen(dir.Path(), kHeute);
    System_schreiben(*dm, System());
    Kuerzen(*dm, kAlt);
    Kuerzen(*dm, kNeu);
    neu = Gespeicherte_Reihen(*dm);
    Kuerzen(*dm, kAlt);
    alt = Gespeicherte_Reihen(*dm);
    dm->Datenbank_Close_7();
  }
  ASSERT_EQ(alt.size(), 120u);
  ASSERT_EQ(neu.size(), 120u);
  ASSERT_NE(alt, neu);

  std::mt19937 zufall(20261213);
  int verborgen = 0;
  const int runden = 6;
  for (int runde = 0; runde < runden; ++runde) {
    const auto warten = milliseconds(std::uniform_int_distribution<int>(0, 40)(zufall));
    SCOPED_TRACE("round " + std::to_string(runde) + ", kill " + std::to_string(warten.count()) +
                 " ms after the picked rows (seed 20261213)");
    const std::string marke = dir.File("marke" + std::to_string(runde));
    auto kind = toto::test::SpawnHelper("reihen_speichern", {dir.Path(), marke});
    ASSERT_TRUE(toto::test::WaitForFile(marke, seconds(120)));
    std::this_thread::sleep_for(warten);
    kind.Kill(SIGKILL);
    kind.Wait();

    {
      tdb::TdwCompoundFileIntf container(datei);
      std::string erster_Fehler;
      const int fehler = container.PerformCheck([&](const std::string& f, const std::string& m) {
        if (erster_Fehler.empty()) erster_Fehler = f + ": " + m;
      });
      EXPECT_EQ(fehler, 0) << erster_Fehler;
      container.Close();
    }
    auto dm = data::test::Datenmodul_oeffnen(dir.Path(), kHeute);
    const auto jetzt = Gespeicherte_Reihen(*dm);
    if (Anzeige_Reihen(*dm) == "t") {
      EXPECT_TRUE(jetzt == alt || jetzt == neu) << "rows shown as valid are neither the old nor the new ones";
      EXPECT_TRUE(dm->Reihen_anzeigen());
    } else {
      ++verborgen;
      EXPECT_FALSE(dm->Reihen_anzeigen()) << "rows being rewritten are not shown";
    }
    // Back to the old rows for the next round.
    Kuerzen(*dm, kAlt);
    EXPECT_EQ(Gespeicherte_Reihen(*dm), alt);
    dm->Datenbank_Close_7();
  }
  std::printf("%d of %d kills found the rows being rewritten (hidden)\n", verborgen, runden);
}

}  // namespace
}  // namespace toto::app::test
