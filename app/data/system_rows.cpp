// Loading the system of the selection from `System` and `System_Gr` through the two
// parameterised queries, and counting or writing its system rows.
#include <string>

#include "app/data/data_module_toto.h"
#include "app/data/row_tables.h"
#include "rows/expansion.h"
#include "rows/limits.h"

namespace toto::data {

namespace {

// Replaces the statement of a closed query by the selection's records of `tabelle`
// and opens it with the selection's keys as integer parameters.
void Abfrage_oeffnen(TDataModule_Toto& dm, tdb::TTdbQuery& abfrage, const std::string& tabelle) {
  // Closed before the statement is replaced, so the new SQL and parameters take effect only on the
  // reopen below.
  if (abfrage.Active()) abfrage.Close();
  abfrage.SQL().Clear();
  abfrage.SQL().Add("SELECT * FROM " + tabelle +
                    " WHERE ID_Verband = :ID_Verband AND Jahr = :Jahr AND Woche = :Woche"
                    " AND ID_Ziehung = :ID_Ziehung AND ID_Tendenz = :ID_Tendenz");
  // No ID_Gruppe parameter: every group of the selection's tendency comes back, and the loops in
  // System_laden split the records by their ID_Gruppe column.
  const std::pair<const char*, const char*> parameter[] = {{"ID_Verband", "Table_WahlID_Verband"},
                                                           {"Jahr", "Table_WahlJahr_aktuell"},
                                                           {"Woche", "Table_WahlWoche_aktuell"},
                                                           {"ID_Ziehung", "Table_WahlID_Ziehung"},
                                                           {"ID_Tendenz", "Table_WahlID_Tendenz"}};
  for (const auto& [name, feld] : parameter) abfrage.ParamByName(name).SetAsInteger(dm.Feld(feld).AsInteger());
  abfrage.Open();
}

// A 1-based range check: with bis = 14, Im_Bereich(0, 14) and Im_Bereich(15, 14) are false, while
// 1 and 14 pass.
bool Im_Bereich(int wert, int bis) { return wert >= 1 && wert <= bis; }

}  // namespace

rows::Systemdefinition TDataModule_Toto::System_laden() {
  // Reihen_Wo is emptied on every load, also when only counting, because Systemreihen_schreiben
  // only appends; without this, earlier system rows would stay beside the new ones.
  if (Table_Reihen_Wo.Active()) Table_Reihen_Wo.Close();
  Table_Reihen_Wo.EmptyTable();
  Table_Reihen_Wo.Open();

  rows::Systemdefinition system;
  // Without an open settings record the game count stays 0.
  system.Anzahl_Spiele = Table_Toto.Active() ? Feld("Table_TotoAnzahl_Spiele").AsInteger() : 0;

  Abfrage_oeffnen(*this, Query_System, "System");
  const std::pair<const char*, rows::Grenze> grenzen[] = {{"Tipp_1_Min", rows::Grenze::Tipp_1_Min},
                                                          {"Tipp_2_Max", rows::Grenze::Tipp_2_Max},
                                                          {"Tipp_3_Max", rows::Grenze::Tipp_3_Max}};
  for (Query_System.First(); !Query_System.Eof(); Query_System.Next()) {
    const int gruppe = Query_System.FieldByName("ID_Gruppe")->AsInteger();
    const int position = Query_System.FieldByName("Nr_Reihenfolge")->AsInteger();
    // Records whose group or position lies outside the system's arrays are skipped, not reported.
    if (!Im_Bereich(gruppe, rows::Max_Gruppen) || !Im_Bereich(position, rows::Max_Positionen)) continue;
    for (const auto& [spalte, art] : grenzen) {
      const tdb::TField* wert = Query_System.FieldByName(spalte);
      // A null limit column sets nothing, so that limit keeps whatever the Systemdefinition
      // already holds for it.
      if (!wert->IsNull()) system.Grenze_setzen(gruppe, position, art, wert->AsInteger());
    }
  }

  Abfrage_oeffnen(*this, Query_System_Gr, "System_Gr");
  for (Query_System_Gr.First(); !Query_System_Gr.Eof(); Query_System_Gr.Next()) {
    const int gruppe = Query_System_Gr.FieldByName("ID_Gruppe")->AsInteger();
    if (!Im_Bereich(gruppe, rows::Max_Gruppen)) continue;
    const tdb::TField* von = Query_System_Gr.FieldByName("Gruppe_von_Spiel");
    const tdb::TField* bis = Query_System_Gr.FieldByName("Gruppe_bis_Spiel");
    // Gruppe_von and Gruppe_bis are 0-based, so group 1 goes to index 0.
    if (!von->IsNull()) system.Gruppe_von[gruppe - 1] = von->AsInteger();
    if (!bis->IsNull()) system.Gruppe_bis[gruppe - 1] = bis->AsInteger();
  }
  return system;
}

// Both branches load the system, and so both empty Reihen_Wo. With Schreiben false the rows are
// only counted; with true they are built and appended with an empty coverage span, leaving the
// coverage columns null.
std::int32_t TDataModule_Toto::Systemreihen_ermitteln(bool Schreiben) {
  const rows::Systemdefinition system = System_laden();
  if (!Schreiben) return rows::Systemreihen_zaehlen(system);
  const std::vector<rows::Systemreihe> reihen = rows::Systemreihen_ermitteln(system);
  reihentabellen::Systemreihen_schreiben(*this, reihen, {});
  return static_cast<std::int32_t>(reihen.size());
}

}  // namespace toto::data
