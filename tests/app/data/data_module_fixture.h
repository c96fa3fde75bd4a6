#pragma once
// A provisioned Toto database in the test's own directory and a data module on it,
// with helpers that read whole tables past the module's links.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/data/data_module_toto.h"
#include "tests/support/temp_dir.h"

namespace toto::data::test {

using Zeile = std::map<std::string, tdb::TCellValue>;

// The integer of a cell, or nothing when it is null.
std::optional<std::int64_t> Zahl(const Zeile& zeile, const std::string& spalte);
std::string Text(const Zeile& zeile, const std::string& spalte);

// A pool and the system group chosen in Wahl.
struct TPool {
  int Verband = 3, Jahr = 2030, Woche = 5, Ziehung = 1, Gruppe = 1;
};

// Opens a data module on the database in `dir` (Programmverzeichnis = dir + "/").
std::unique_ptr<TDataModule_Toto> Datenmodul_oeffnen(const std::string& dir,
                                                     std::chrono::year_month_day heute);
// Every record of a table (through a table of its own, so no link or filter applies)
// that matches `wo` (column -> integer).
std::vector<Zeile> Datensaetze(const std::string& tabelle, const std::map<std::string, int>& wo = {});
// Chooses a pool as the selection lists do: each value written into Wahl while it is
// edited, then Wahl posted.
void Waehle(TDataModule_Toto& dm, const TPool& pool);
// The stored record of one game of a pool (must exist exactly once).
Zeile Gespeichertes_Spiel(const TPool& pool, int nr_Spiel_Toto);
// The pool columns of a table that names the year and week "Jahr" and "Woche".
std::map<std::string, int> Poolschluessel(const TPool& pool);

class DataModuleTest : public ::testing::Test {
 protected:
  // The database is made as on 10 December 2026 (a Thursday: 2026 / week 50 / draw 1).
  void SetUp() override;
  void TearDown() override;
  TDataModule_Toto& Dm() { return *FDm; }
  // Datenbank_Close_7, a new data module, Datenbank_Open_7 (a program restart).
  TDataModule_Toto& Neustart(std::chrono::year_month_day heute = std::chrono::year_month_day{
                                 std::chrono::year{2026}, std::chrono::December, std::chrono::day{10}});

  toto::test::TempDir FDir;
  std::unique_ptr<TDataModule_Toto> FDm;
};

}  // namespace toto::data::test
