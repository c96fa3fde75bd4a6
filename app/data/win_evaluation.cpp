// The win evaluation: the results of the pool's games, the correct tips of every
// stored row against them, and the rank filter that the winnings grid switches.
#include <cstdio>

#include "app/data/data_module_toto.h"

namespace toto::data {

namespace {

std::optional<std::int16_t> Wert_oder_nichts(const tdb::TField& f) {
  if (f.IsNull()) return std::nullopt;
  return static_cast<std::int16_t>(f.AsInteger());
}

std::string Tippspalte(int spiel) {
  char name[48];
  std::snprintf(name, sizeof name, "Table_ReihenTipp_Spiel_%02d", spiel);
  return name;
}

}  // namespace

rows::Ergebnistabelle TDataModule_Toto::Ergebnisse_lesen() {
  std::vector<rows::Spielergebnis> spiele;
  if (Table_Spiele.Active()) {
    for (Table_Spiele.First(); !Table_Spiele.Eof(); Table_Spiele.Next())
      spiele.push_back({Feld("Table_SpieleNr_Spiel_Toto").AsInteger(), Wert_oder_nichts(Feld("Table_SpieleTotoergebnis"))});
    Table_Spiele.First();
  }
  return rows::Ergebnistabelle_aufbauen(spiele);
}

int TDataModule_Toto::Richtige_speichern(const rows::Ergebnistabelle& ergebnis) {
  if (!Table_Reihen.Active()) return 0;
  // Every stored row is counted, also while the winnings grid filters the rows view;
  // its filter comes back whatever happens below.
  struct TFilter_zurueck {
    TDataModule_Toto& dm;
    bool an;
    ~TFilter_zurueck() {
      if (an) dm.Rangfilter_schalten(true);
    }
  } zurueck{*this, Table_Reihen.Filtered()};
  if (zurueck.an) Rangfilter_schalten(false);

  std::vector<rows::Gespeicherte_Reihe> reihen;
  for (Table_Reihen.First(); !Table_Reihen.Eof(); Table_Reihen.Next()) {
    rows::Gespeicherte_Reihe& reihe = reihen.emplace_back();
    for (int spiel = 1; spiel <= rows::Max_Positionen; ++spiel)
      reihe.Tipp_Spiel[spiel - 1] = Wert_oder_nichts(Feld(Tippspalte(spiel)));
    reihe.Zusatzspiel = Wert_oder_nichts(Feld("Table_ReihenZusatzspiel"));
    if (reihe.Leer()) break;
  }
  const std::vector<std::int16_t> richtige = rows::Gewinne_ermitteln(reihen, ergebnis);
  tdb::TField& feld = Feld("Table_ReihenRichtige");
  Table_Reihen.First();
  for (std::int16_t anzahl : richtige) {
    Table_Reihen.Edit();
    feld.SetAsInteger(anzahl);
    Table_Reihen.Post();
    Table_Reihen.Next();
  }
  Table_Reihen.First();
  return static_cast<int>(richtige.size());
}

void TDataModule_Toto::Rangfilter_schalten(bool an) {
  const bool offen = Table_Reihen.Active();
  Table_Reihen.Close();
  Table_Reihen.SetFiltered(an);
  if (offen) Table_Reihen.Open();
}

}  // namespace toto::data
