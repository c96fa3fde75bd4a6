// The row command's two presses on the data side: counting the system rows into
// `Anzahl`, and the reduction with everything it stores.
#include <string>
#include <vector>

#include "app/data/data_module_toto.h"
#include "app/data/row_tables.h"
#include "rows/expansion.h"
#include "rows/reading_order.h"
#include "rows/stored_row.h"

namespace toto::data {

namespace {

// Edits the selection's `Anzahl` record (made with the key of Wahl when missing), lets
// `setzen` write its columns and posts; a failed post discards the edit.
template <typename F>
void Anzahl_aendern(TDataModule_Toto& dm, F&& setzen) {
  dm.Table_Anzahl.Edit();
  try {
    setzen();
    dm.Table_Anzahl.Post();
  } catch (...) {
    dm.Table_Anzahl.Cancel();
    throw;
  }
}

// The reduction's settings from the association's `Toto` record.
rows::Kuerzungseinstellungen Einstellungen(const TDataModule_Toto& dm) {
  rows::Kuerzungseinstellungen e;
  e.Anzahl_Spiele = dm.Feld("Table_TotoAnzahl_Spiele").AsInteger();
  e.Reihenbegrenzung = dm.Feld("Table_TotoReihenbegrenzung").AsInteger();
  e.Sicherheit = dm.Feld("Table_TotoSicherheit").AsString() == "t";
  for (int r = 1; r <= rows::Anzahl_Raenge; ++r) e.Rang[r - 1] = dm.Feld("Table_TotoRang_" + std::to_string(r)).AsInteger();
  return e;
}

}  // namespace

std::int32_t TDataModule_Toto::Reihen_zaehlen() {
  const std::int32_t anzahl = Systemreihen_ermitteln(false);
  Anzahl_aendern(*this, [&] { Feld("Table_AnzahlAnzahl_Reihen").SetAsInteger(anzahl); });
  return anzahl;
}

rows::Kuerzungsergebnis TDataModule_Toto::Reihen_kuerzen(const rows::Fortschritt& fortschritt) {
  // Without a ranking for every position (the match list never sorted) no row could
  // be translated: refused before anything changes.
  const rows::Kuerzungseinstellungen einstellungen = Einstellungen(*this);
  rows::Tipps_umsetzen(rows::Alle_Grundtipps, Rangfolge, einstellungen.Anzahl_Spiele);

  const rows::Systemdefinition system = System_laden();
  const std::vector<rows::Systemreihe> lesefolge = rows::In_Lesefolge(rows::Systemreihen_ermitteln(system));
  const auto anzahl = static_cast<std::int32_t>(lesefolge.size());

  // From here on the stored rows change: they count as outdated until the last is in.
  Anzahl_aendern(*this, [&] {
    Feld("Table_AnzahlAnzahl_Reihen").SetAsInteger(anzahl);
    Feld("Table_AnzahlAnzeige_Reihen").SetAsString("f");
  });
  Reihen_anzeigen();

  rows::Kuerzungsergebnis ergebnis = rows::Reihenkuerzung_berechnen(lesefolge, einstellungen, fortschritt);

  // Every picked row is translated before the first write.
  const bool zusatzspiel = Feld("Table_TotoZusatzspiel").AsString() == "t";
  std::vector<reihentabellen::TNeue_Reihe> neu;
  neu.reserve(ergebnis.Reihen.size());
  for (const rows::Gewaehlte_Reihe& g : ergebnis.Reihen)
    neu.push_back({rows::Reihe_umsetzen(g.Tipps, Rangfolge, einstellungen.Anzahl_Spiele, zusatzspiel), g.Sicherheit});
  std::vector<int> raenge;
  for (int r = 1; r <= rows::Anzahl_Raenge; ++r)
    if (einstellungen.Rang[r - 1] > 0) raenge.push_back(r);

  reihentabellen::Systemreihen_schreiben(*this, lesefolge, ergebnis.Abdeckung);
  reihentabellen::Gewaehlte_schreiben(Table_Reihen_Ku, ergebnis.Reihen);
  reihentabellen::Reihen_speichern(*this, neu, raenge);

  Anzahl_aendern(*this, [&] { Feld("Table_AnzahlAnzeige_Reihen").SetAsString("t"); });
  Table_Reihen.Refresh();
  Table_Reihen.First();
  if (Table_Sicherheit.Active()) Table_Sicherheit.Refresh();
  Reihen_anzeigen();
  return ergebnis;
}

}  // namespace toto::data
