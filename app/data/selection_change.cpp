// The selection handlers: completing the records a newly chosen pool needs, the
// association, year and settings handlers, and the state handlers of the system tables.
#include <exception>

#include "app/data/data_module_toto.h"
#include "app/data/link_fields.h"
#include "app/data/pool_rules.h"

namespace toto::data {

using namespace links;
using tdb::TFieldValue;

namespace {

TFieldValue Wert(const tdb::TField& f) { return std::int64_t{f.AsInteger()}; }

}  // namespace

void TDataModule_Toto::DataSource_WahlDataChange() {
  if (FAuswahl_laeuft) return;
  TSperre sperre(FAuswahl_laeuft);
  try {
    if (!Table_Wahl.Active()) return;
    Einstellung_anlegen();
    Spiele_vervollstaendigen();
    Gewinnraenge_anlegen();
    System_vervollstaendigen();
    Gruppenbereich_anlegen();
    if (Table_Spiele.Active()) Table_Spiele.Refresh();
    Reihen_anzeigen();
  } catch (const std::exception& e) {
    Fehler_merken("DataSource_WahlDataChange", e.what());
  }
}

// The settings record of the association, empty but for its key.
void TDataModule_Toto::Einstellung_anlegen() {
  if (!Table_Toto.Active() || !Table_Toto.IsEmpty()) return;
  Table_Toto.AppendRecord({Wert(Feld("Table_WahlID_Verband"))});
}

// The pool's match records, numbered 1 … n, n counting the additional game.
void TDataModule_Toto::Spiele_vervollstaendigen() {
  if (!Table_Spiele.Active() || !Table_Spiele.IsEmpty() || !Table_Toto.Active()) return;
  const int n = Anzahl_Spielpaarungen(Feld("Table_TotoAnzahl_Spiele").AsInteger(),
                                      Feld("Table_TotoZusatzspiel").AsString());
  if (n == 0) return;
  for (int i = 1; i <= n; ++i)
    Table_Spiele.AppendRecord({Wert(Feld("Table_WahlID_Verband")), Wert(Feld("Table_WahlJahr_aktuell")),
                               Wert(Feld("Table_WahlWoche_aktuell")), Wert(Feld("Table_WahlID_Ziehung")),
                               std::int64_t{i}});
  Table_Spiele.First();
}

// One winnings line per prize rank that the association's settings define.
void TDataModule_Toto::Gewinnraenge_anlegen() {
  if (!Table_Gewinn.Active() || !Table_Gewinn.IsEmpty() || !Table_Toto.Active()) return;
  for (int rang = 1; rang <= 7; ++rang) {
    if (Feld("Table_TotoRang_" + std::to_string(rang)).AsInteger() < 1) continue;
    Table_Gewinn.AppendRecord({Wert(Feld("Table_WahlID_Verband")), Wert(Feld("Table_WahlJahr_aktuell")),
                               Wert(Feld("Table_WahlWoche_aktuell")), Wert(Feld("Table_WahlID_Ziehung")),
                               Gewinn_Rang_Text(rang)});
  }
}

// The system positions 1 … N of the selection's tendency set and group. The table is
// unlinked to search the whole key, missing positions are appended, and the link, the
// group filter and the grid are restored afterwards, also when appending failed.
void TDataModule_Toto::System_vervollstaendigen() {
  if (!Table_System.Active()) return;
  const int spiele = Table_Toto.Active() ? Feld("Table_TotoAnzahl_Spiele").AsInteger() : 0;
  if (Hooks.DBGrid_System_binden) Hooks.DBGrid_System_binden(&DataSource_Dummy);
  std::exception_ptr fehler;
  try {
    Table_System.SetMasterSource(&DataSource_Dummy);
    Table_System.SetMasterFields("");
    Table_System.SetFiltered(false);
    Table_System.Refresh();
    if (Spielanzahl_gueltig(spiele)) {
      std::vector<TFieldValue> schluessel = {
          Wert(Feld("Table_WahlID_Verband")), Wert(Feld("Table_WahlJahr_aktuell")),
          Wert(Feld("Table_WahlWoche_aktuell")), Wert(Feld("Table_WahlID_Ziehung")),
          Wert(Feld("Table_WahlID_Tendenz")),   Wert(Feld("Table_WahlID_Gruppe")), TFieldValue{}};
      for (int i = 1; i <= spiele; ++i) {
        schluessel.back() = std::int64_t{i};
        if (Table_System.Locate(kSystem_Schluessel, schluessel, 0)) continue;
        auto werte = schluessel;
        werte.push_back(std::int64_t{i});  // Nr_Spiel_Toto
        Table_System.AppendRecord(werte);
      }
    }
  } catch (...) {
    fehler = std::current_exception();
  }
  Table_System.Close();
  System_verknuepfen();
  Table_System.SetFiltered(true);
  Table_System.Open();
  if (Hooks.DBGrid_System_binden) Hooks.DBGrid_System_binden(&DataSource_System);
  Table_System.First();
  if (fehler) std::rethrow_exception(fehler);
}

// The range of a new system group: group 1 all games, group k the last k positions.
void TDataModule_Toto::Gruppenbereich_anlegen() {
  if (!Table_System_Gr.Active() || !Table_System_Gr.IsEmpty() || !Table_Toto.Active()) return;
  const int spiele = Feld("Table_TotoAnzahl_Spiele").AsInteger();
  if (!Spielanzahl_gueltig(spiele)) return;
  Table_System_Gr.AppendRecord({Wert(Feld("Table_WahlID_Verband")), Wert(Feld("Table_WahlJahr_aktuell")),
                                Wert(Feld("Table_WahlWoche_aktuell")), Wert(Feld("Table_WahlID_Ziehung")),
                                Wert(Feld("Table_WahlID_Tendenz")), Wert(Feld("Table_WahlID_Gruppe")),
                                std::int64_t{14}, std::int64_t{14}});
  const TGruppenbereich bereich = Erster_Gruppenbereich(spiele, Feld("Table_WahlID_Gruppe").AsInteger());
  Table_System_Gr.Edit();
  Feld("Table_System_GrGruppe_von_Spiel").SetAsInteger(bereich.Von);
  Feld("Table_System_GrGruppe_bis_Spiel").SetAsInteger(bereich.Bis);
  Table_System_Gr.Post();
}

void TDataModule_Toto::Reihenstand_zuruecksetzen() {
  if (!Table_Anzahl.Active()) return;
  Table_Anzahl.Edit();  // starts the record of the selection when there is none
  Feld("Table_AnzahlAnzahl_Reihen").Clear();
  Feld("Table_AnzahlAnzeige_Reihen").SetAsString("f");
  Table_Anzahl.Post();
}

bool TDataModule_Toto::Reihen_anzeigen() {
  const bool anzeigen =
      !(Table_Anzahl.Active() && Feld("Table_AnzahlAnzeige_Reihen").AsString() == "f");
  if (Hooks.Reihen_Gitter_binden)
    Hooks.Reihen_Gitter_binden(anzeigen ? &DataSource_Reihen : &DataSource_Dummy,
                               anzeigen ? &DataSource_Sicherheit : &DataSource_Dummy);
  return anzeigen;
}

void TDataModule_Toto::DataSource_VerbandDataChange() {
  Optionen_gepflegt();
  if (Hooks.Statusanzeige_Spiele) Hooks.Statusanzeige_Spiele(Statustext_Spiele());
}

void TDataModule_Toto::Table_VerbandFilterRecord(bool& accept) {
  accept = Verband_angeboten(Feld("Table_VerbandID_Verband").AsInteger());
}

void TDataModule_Toto::DataSource_JahrDataChange() { DataSource_Einstellungen_DataChange(); }

void TDataModule_Toto::DataSource_Einstellungen_DataChange() {
  if (Table_Wahl.State() == tdb::dsEdit) Table_Wahl.Post();
}

// A settings record is created only by the selection handler, never by a data control.
void TDataModule_Toto::DataSource_TotoDataChange() {
  if (Table_Toto.State() != tdb::dsInsert) return;
  try {
    Table_Toto.Cancel();
  } catch (const std::exception& e) {
    Fehler_merken("DataSource_TotoDataChange", e.what());
  }
}

void TDataModule_Toto::DataSource_SystemStateChange() {
  if (Systemmodus) {
    Reihenstand_zuruecksetzen();
    Reihen_anzeigen();
  }
  if (Hooks.Sortierung_Spiele && Hooks.Sortierung_Spiele() && Hooks.Systemreihen_freigeben)
    Hooks.Systemreihen_freigeben(true);
  if (Hooks.Reihenkuerzung_freigeben) Hooks.Reihenkuerzung_freigeben(false);
}

void TDataModule_Toto::DataSource_System_GrStateChange() {
  if (!Systemmodus) return;
  DataSource_SystemStateChange();
  if (Table_Spiele.Active()) Table_Spiele.Refresh();
  if (Table_System.Active()) Table_System.Refresh();
}

}  // namespace toto::data
