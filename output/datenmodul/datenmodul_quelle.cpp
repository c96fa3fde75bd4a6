/*
 * Reads the dialogs' data from the data module's fields: the Toto settings column by column, with
 * numbered column names built by Nummeriert, the week and year from Wahl, and the rows through a
 * table opened just for this read and linked to DataSource_Wahl. Every 16-bit column passes
 * through Lesen, which keeps a null as an empty optional and clamps values outside 16 bits. Reihen
 * opens, walks and closes its table on every call, so each call returns the rows of the selection
 * as they are at that moment.
 */
#include "output/datenmodul/datenmodul_quelle.h"

#include <algorithm>
#include <cstdio>

#include "app/data/link_fields.h"
#include "engine/access/dataset/tdb_table.h"

namespace toto::output {
namespace {

// A 16-bit column; a value outside 16 bits (an int32 column, a damaged record) is
// clamped rather than wrapped.
Wert16 Lesen(const tdb::TField& feld) {
  if (feld.IsNull()) return std::nullopt;
  // Example: 40000 becomes 32767 and −40000 becomes −32768, where a plain cast would turn 40000
  // into −25536.
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(feld.AsInteger(), INT16_MIN, INT16_MAX));
}

// "Reihe_01_Ab_links" and the like: prefix, two-digit number, suffix.
std::string Nummeriert(const char* vorne, int nummer, const char* hinten) {
  char name[40];
  // %02d pads 1 … 15 to two digits, so Nummeriert("Tipp_", 3, "_Ab_oben") gives "Tipp_03_Ab_oben";
  // the 40-byte buffer holds every name built in this file.
  std::snprintf(name, sizeof name, "%s%02d%s", vorne, nummer, hinten);
  return name;
}

}  // namespace

Toto_Einstellungen Datenmodul_Quelle::Einstellungen() const {
  // The module's field names join table and column without a separator, so "Anzahl_Spiele" is
  // looked up as "Table_TotoAnzahl_Spiele".
  auto feld = [this](const std::string& spalte) -> const tdb::TField& { return FDm.Feld("Table_Toto" + spalte); };
  Toto_Einstellungen e;
  e.Anzahl_Spiele = Lesen(feld("Anzahl_Spiele"));
  // The flag columns are kept as text; the readers compare them with "t".
  e.Zusatzspiel = feld("Zusatzspiel").AsString();
  for (int k = 1; k <= 15; ++k) {
    e.Reihe_Ab_links[k - 1] = Lesen(feld(Nummeriert("Reihe_", k, "_Ab_links")));
    e.Tipp_Ab_oben[k - 1] = Lesen(feld(Nummeriert("Tipp_", k, "_Ab_oben")));
  }
  e.Abstand_102 = Lesen(feld("Abstand_102"));
  e.Folge_102 = feld("Folge_102").AsString();
  e.Schriftgroesse = Lesen(feld("Schriftgroesse"));
  e.S77_Ab_links = Lesen(feld("S77_Ab_links"));
  e.S77_Ab_oben = Lesen(feld("S77_Ab_oben"));
  e.S6_Ab_links = Lesen(feld("S6_Ab_links"));
  e.S6_Ab_oben = Lesen(feld("S6_Ab_oben"));
  return e;
}

int Datenmodul_Quelle::Woche_aktuell() const { return FDm.Feld("Table_WahlWoche_aktuell").AsInteger(); }

int Datenmodul_Quelle::Jahr_aktuell() const { return FDm.Feld("Table_WahlJahr_aktuell").AsInteger(); }

std::vector<Gespeicherte_Reihe> Datenmodul_Quelle::Reihen() const {
  tdb::TTdbTable tabelle;
  tabelle.SetDatabaseName(FDm.TdbDatabase_Toto.DatabaseName());
  tabelle.SetTableName("Reihen");
  tabelle.SetIndexName("sys_primary");
  // Master source, master fields and detail fields limit the table to the rows of the choice
  // current in Wahl, and the sys_primary index sets their order.
  tabelle.SetMasterSource(&FDm.DataSource_Wahl);
  tabelle.SetMasterFields(data::links::kAuswahl_Master);
  tabelle.SetDetailFields(data::links::kAuswahl_Detail);
  tabelle.Open();
  // Each field is looked up once before the loop and its result is used directly, so the Reihen
  // table must have the columns Reihe, Tipp_Spiel_01 … Tipp_Spiel_14 and Zusatzspiel.
  const tdb::TField& reihe_feld = *tabelle.FieldByName("Reihe");
  std::array<const tdb::TField*, 14> tipp_felder{};
  for (int g = 1; g <= 14; ++g) tipp_felder[g - 1] = tabelle.FieldByName(Nummeriert("Tipp_Spiel_", g, ""));
  const tdb::TField& zusatz_feld = *tabelle.FieldByName("Zusatzspiel");

  std::vector<Gespeicherte_Reihe> reihen;
  for (tabelle.First(); !tabelle.Eof(); tabelle.Next()) {
    Gespeicherte_Reihe reihe;
    reihe.Reihe = reihe_feld.AsInteger();
    for (int g = 0; g < 14; ++g) reihe.Tipp_Spiel[g] = Lesen(*tipp_felder[g]);
    reihe.Zusatzspiel = Lesen(zusatz_feld);
    reihen.push_back(reihe);
  }
  // The table exists only for this call; the rows already copied into `reihen` remain valid after
  // it is closed.
  tabelle.Close();
  return reihen;
}

}  // namespace toto::output
