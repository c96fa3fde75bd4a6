/*
 * Test helpers over a provisioned Toto database. SetUp builds the database in a temporary
 * directory and opens a data module on it, while Datensaetze reads records through a separate
 * table object. Neustart and TearDown close the module before dropping it. Waehle edits and posts
 * the selection record, and Gespeichertes_Spiel adds a game number to the pool key to fetch one
 * stored game.
 */
#include "tests/app/data/data_module_fixture.h"

#include "engine/access/dataset/tdb_table.h"
#include "tools/totodb/provision/provision.h"

namespace toto::data::test {

using namespace std::chrono;

// Any cell not holding an integer yields nothing, not only a null one.
std::optional<std::int64_t> Zahl(const Zeile& zeile, const std::string& spalte) {
  const tdb::TCellValue& c = zeile.at(spalte);
  if (const auto* i = std::get_if<std::int64_t>(&c)) return *i;
  return std::nullopt;
}

// A cell not holding a string reads as the empty string, so null and empty text look the same to
// callers.
std::string Text(const Zeile& zeile, const std::string& spalte) {
  const tdb::TCellValue& c = zeile.at(spalte);
  if (const auto* s = std::get_if<std::string>(&c)) return *s;
  return "";
}

std::unique_ptr<TDataModule_Toto> Datenmodul_oeffnen(const std::string& dir, year_month_day heute) {
  auto dm = std::make_unique<TDataModule_Toto>();
  dm->Programmverzeichnis = dir + "/";
  // The provisioned passwords come as UTF-16 code units, each narrowed to one char; ASCII
  // characters keep their value.
  for (char16_t c : provision::WahlPassword()) dm->Passwort_Wahl += static_cast<char>(c);
  for (char16_t c : provision::MannschaftPassword()) dm->Passwort_Mannschaft += static_cast<char>(c);
  // The module's notion of today is fixed to the given day, so date-dependent behaviour follows
  // the argument.
  dm->Heute = [heute] { return heute; };
  dm->Datenbank_Open_7();
  return dm;
}

std::vector<Zeile> Datensaetze(const std::string& tabelle, const std::map<std::string, int>& wo) {
  tdb::TTdbTable t;
  t.SetDatabaseName("TdbDatabase_Toto");
  t.SetTableName(tabelle);
  t.Open();
  std::vector<Zeile> zeilen;
  for (t.First(); !t.Eof(); t.Next()) {
    bool passt = true;
    // Every condition must hold, each column read as an integer; an empty wo keeps every record.
    for (const auto& [spalte, wert] : wo) passt = passt && t.FieldByName(spalte)->AsInteger() == wert;
    if (!passt) continue;
    Zeile z;
    // Copies each field's cell from the active record buffer, keyed by field name.
    for (const auto& f : t.Fields()) z[f->FieldName()] = f->CellOf(t.ActiveBuffer());
    zeilen.push_back(std::move(z));
  }
  return zeilen;
}

void Waehle(TDataModule_Toto& dm, const TPool& pool) {
  // The record is put into edit first, so each value is written into the edited record as the
  // selection lists do, and one Post commits them together.
  dm.Table_Wahl.Edit();
  for (const auto& [spalte, wert] : std::map<std::string, int>{{"ID_Verband", pool.Verband},
                                                               {"Jahr_aktuell", pool.Jahr},
                                                               {"Woche_aktuell", pool.Woche},
                                                               {"ID_Ziehung", pool.Ziehung},
                                                               {"ID_Gruppe", pool.Gruppe}})
    dm.Feld("Table_Wahl" + spalte).SetAsInteger(wert);
  dm.Table_Wahl.Post();
}

std::map<std::string, int> Poolschluessel(const TPool& pool) {
  return {{"ID_Verband", pool.Verband}, {"Jahr", pool.Jahr}, {"Woche", pool.Woche}, {"ID_Ziehung", pool.Ziehung}};
}

Zeile Gespeichertes_Spiel(const TPool& pool, int nr_Spiel_Toto) {
  auto schluessel = Poolschluessel(pool);
  schluessel["Nr_Spiel_Toto"] = nr_Spiel_Toto;
  auto spiele = Datensaetze("Spiele", schluessel);
  // A count other than one is reported but does not stop the test; an empty result returns an
  // empty row, on which Zahl and Text throw through at().
  EXPECT_EQ(spiele.size(), 1u) << "game " << nr_Spiel_Toto;
  return spiele.empty() ? Zeile{} : spiele[0];
}

void DataModuleTest::SetUp() {
  provision::TotoOptions optionen;
  optionen.LeagueDirectory = FDir.Path() + "/Fixtura/";
  optionen.Today = tdb::TTdbDate{2026, 12, 10};
  provision::CreateTotoDatabase(FDir.Path(), optionen);
  // The module is opened on the same day the database was provisioned for.
  FDm = Datenmodul_oeffnen(FDir.Path(), 2026y / December / 10);
}

void DataModuleTest::TearDown() {
  if (FDm) FDm->Hooks = {};  // they may refer to the test's locals
  if (FDm) FDm->Datenbank_Close_7();
  FDm.reset();
}

// Same order as TearDown, then a fresh module on the same directory, so only what was stored
// before the restart is seen afterwards.
TDataModule_Toto& DataModuleTest::Neustart(year_month_day heute) {
  FDm->Hooks = {};
  FDm->Datenbank_Close_7();
  FDm.reset();
  FDm = Datenmodul_oeffnen(FDir.Path(), heute);
  return *FDm;
}

}  // namespace toto::data::test
