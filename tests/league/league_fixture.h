#pragma once
// A provisioned program directory for the league import: the Toto database selecting
// the pool of a given day and, in its "Fixtura" subfolder, a generated league database
// whose matches a test may replace by its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/data/data_module_toto.h"
#include "engine/storage/types/date_time.h"
#include "tests/support/temp_dir.h"

namespace toto::league::test {

// A match with its "E" estimate as a test writes it into the league database.
struct TSpiel {
  TSpiel(std::int32_t wettbewerb, tdb::TTdbDate datum, std::int32_t heim = 1, std::int32_t ausw = 2)
      : Wettbewerb(wettbewerb), Datum(datum), Heim(heim), Ausw(ausw) {}
  TSpiel& Tore(int heim, int ausw) {
    Heimtore = heim;
    Auswtore = ausw;
    return *this;
  }
  TSpiel& Schaetzung(std::optional<double> heim, double unentschieden, double ausw) {
    Heimsieg = heim;
    Unentschieden = unentschieden;
    Auswaertssieg = ausw;
    return *this;
  }
  std::int32_t Wettbewerb = 3001;
  tdb::TTdbDate Datum;
  std::int32_t Heim = 0, Ausw = 0;
  std::optional<int> Heimtore, Auswtore;
  std::optional<double> Heimsieg = 40.0, Unentschieden = 30.0, Auswaertssieg = 30.0;
  const char* Quote = "E";
  int Sportart = 1;
};

struct TMannschaft {
  std::int32_t Id = 0;
  std::string Name, Kurzname;  // engine text
};

class LeagueTest : public ::testing::Test {
 protected:
  // The pool selected in Wahl is that of `Heute`; Saturday 7 March 2020 is week 10 of
  // 2020, draw 1.
  tdb::TTdbDate Heute{2020, 3, 7};

  void SetUp() override;
  void TearDown() override;

  data::TDataModule_Toto& Dm() { return *FDm; }
  std::string Ligaverzeichnis() const { return FDir.Path() + "/Fixtura/"; }
  // Replaces the teams and matches of the league database; gives the match keys in
  // the order given.
  std::vector<std::int32_t> Liga_schreiben(const std::vector<TMannschaft>& mannschaften,
                                           const std::vector<TSpiel>& spiele);
  // Writes draw, week and year into Wahl and posts (completing the pool).
  void Waehle(int jahr, int woche, int ziehung);
  // The week's game `nr` (Spiele, through the data module's linked table).
  void Gehe_zu_Spiel(int nr);
  // Spiele_FX as (Spielnummer_sortiert, ID_Spielpaarung) pairs in list order.
  std::vector<std::pair<int, int>> Liste();
  // Every record of Spiele_FX and Spiele as text, to show that nothing changed.
  std::string Abbild_Toto();

  toto::test::TempDir FDir;
  std::unique_ptr<data::TDataModule_Toto> FDm;
};

}  // namespace toto::league::test
