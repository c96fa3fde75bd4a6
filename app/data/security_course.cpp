// The security of each rank row by row, read for the chart of the rows view: two
// queries on the selection's stored rows and their security records, so that neither
// `Reihen` nor `Sicherheit` (and the grids that show them) move.
#include "app/data/data_module_toto.h"

namespace toto::data {

namespace {

// The selection's keys as parameters :V, :J, :W, :Z, :T, :A.
constexpr char kAuswahl_Bedingung[] =
    " WHERE ID_Verband = :V AND Jahr = :J AND Woche = :W AND ID_Ziehung = :Z"
    " AND ID_Tendenz = :T AND ID_Allgorithmus = :A";

}  // namespace

TDataModule_Toto::TSicherheitsverlauf TDataModule_Toto::Sicherheitsverlauf() {
  TSicherheitsverlauf verlauf;
  if (!Table_Wahl.Active() || !TdbDatabase_Toto.Connected()) return verlauf;

  tdb::TTdbQuery abfrage;
  abfrage.SetDatabaseName(TdbDatabase_Toto.DatabaseName());
  auto oeffnen = [&](const std::string& sql) {
    abfrage.Close();
    abfrage.SQL().SetText(sql);
    const std::pair<const char*, const char*> parameter[] = {
        {"V", "Table_WahlID_Verband"}, {"J", "Table_WahlJahr_aktuell"}, {"W", "Table_WahlWoche_aktuell"},
        {"Z", "Table_WahlID_Ziehung"}, {"T", "Table_WahlID_Tendenz"},   {"A", "Table_WahlID_Allgorithmus"}};
    for (const auto& [name, feld] : parameter) abfrage.ParamByName(name).SetAsInteger(Feld(feld).AsInteger());
    abfrage.Open();
  };

  // The stored rows run from row 1 up to the first blank one.
  oeffnen(std::string("SELECT Reihe, Tipp_Spiel_01 FROM Reihen") + kAuswahl_Bedingung + " ORDER BY Reihe");
  for (; !abfrage.Eof(); abfrage.Next()) {
    if (abfrage.FieldByName("Tipp_Spiel_01")->IsNull()) break;
    verlauf.Reihen = abfrage.FieldByName("Reihe")->AsInteger();
  }

  oeffnen(std::string("SELECT Reihe, Rang, Sicherheit FROM Sicherheit") + kAuswahl_Bedingung +
          " ORDER BY Reihe, Rang");
  for (; !abfrage.Eof(); abfrage.Next()) {
    const std::int32_t reihe = abfrage.FieldByName("Reihe")->AsInteger();
    const tdb::TField& sicherheit = *abfrage.FieldByName("Sicherheit");
    if (reihe < 1 || reihe > verlauf.Reihen || sicherheit.IsNull()) continue;
    verlauf.Punkte.push_back({reihe, abfrage.FieldByName("Rang")->AsInteger(), sicherheit.AsFloat()});
  }
  abfrage.Close();
  return verlauf;
}

}  // namespace toto::data
