#include "league/fixtura_import.h"

#include <optional>
#include <vector>

#include "engine/storage/types/win1252.h"
#include "league/import_rules.h"

namespace toto::league {

namespace {

std::optional<double> Kommazahl(const tdb::TField& f) {
  if (f.IsNull()) return std::nullopt;
  return f.AsFloat();
}

std::optional<int> Ganzzahl(const tdb::TField& f) {
  if (f.IsNull()) return std::nullopt;
  return f.AsInteger();
}

tdb::TFieldValue Wert(std::optional<int> v) {
  if (!v) return tdb::Null;
  return static_cast<std::int64_t>(*v);
}

// One match of the query result, as the list needs it.
struct TSpielpaarung {
  std::int32_t Wettbewerb = 0;
  tdb::TFieldValue Datum;
  std::int32_t Spielpaarung = 0, Heim = 0, Ausw = 0;
  TTendenzen Tendenz;
  std::optional<int> Ergebnis;
};

}  // namespace

TLadeergebnis TFixtura_Import::Oeffnen() {
  FDm.TdbDatabase_FX.SetConnected(false);
  // The directory is stored as engine text; the location is a file name (UTF-8).
  const std::string verzeichnis = tdb::AnsiToUtf8(FDm.Feld("Table_WahlVerzeichnis_FX").AsString());
  FDm.TdbDatabase_FX.SetLocation(verzeichnis + kDatenbankname);
  // The league database belongs to the league program and is only read here. With
  // scratch indexes allowed, the team query (no index on ID_Sportart) would build one
  // inside that database and remove it again at the disconnect: two durable commits
  // into somebody else's file for one pass over a small table.
  FDm.TdbDatabase_FX.SetAutoCreateIndexes(false);
  FDm.TdbDatabase_FX.SetConnected(true);
  if (!FDm.Table_Spiele_FX.Active()) FDm.Table_Spiele_FX.Open();
  const TLadeergebnis ergebnis = Spielpaarungen_laden();
  Spielnummern_vorbelegen();
  return ergebnis;
}

void TFixtura_Import::Mannschaften_lesen() {
  FMannschaften.clear();
  FMannschaften_gelesen = false;
  // The query reads the protected team table; it may do so because the table was
  // opened with its password by the same connection.
  FDm.Table_Mannschaft.Password = FDm.Passwort_Mannschaft;
  FDm.Table_Mannschaft.Open();
  try {
    tdb::TTdbQuery& q = FDm.Query_Mannschaften_FX;
    q.Close();
    if (q.SQL().Text().empty()) q.SQL().Add(kMannschaften_Abfrage);
    q.Open();
  } catch (...) {
    FDm.Table_Mannschaft.Close();
    throw;
  }
  FDm.Table_Mannschaft.Close();

  tdb::TTdbQuery& q = FDm.Query_Mannschaften_FX;
  tdb::TField& sportart = *q.FieldByName("ID_Sportart");
  tdb::TField& id = *q.FieldByName("ID_Mannschaft");
  tdb::TField& name = *q.FieldByName("Mannschaft");
  tdb::TField& name_2 = *q.FieldByName("Mannschaft_2");
  for (q.First(); !q.Eof(); q.Next()) {
    if (sportart.AsInteger() != 1 || id.IsNull()) continue;
    // The first record of a key wins, as a search from the first record finds it.
    FMannschaften.try_emplace(id.AsInteger(), Mannschaftsname_waehlen(true, name_2.AsString(), name.AsString()));
  }
  FMannschaften_gelesen = true;
}

std::string TFixtura_Import::Mannschaftsname(std::int32_t id_Mannschaft) const {
  if (!FMannschaften_gelesen || !FDm.Query_Mannschaften_FX.Active()) return "";
  auto it = FMannschaften.find(id_Mannschaft);
  return it != FMannschaften.end() ? it->second : Mannschaftsname_waehlen(false, "", "");
}

TLadeergebnis TFixtura_Import::Spielpaarungen_laden() {
  Mannschaften_lesen();

  const TDatumsfenster fenster = Datumsfenster(FDm.Feld("Table_WahlJahr_aktuell").AsInteger(),
                                               FDm.Feld("Table_WahlWoche_aktuell").AsInteger(),
                                               FDm.Feld("Table_WahlID_Ziehung").AsInteger());
  FAbfrage = Spielpaarungen_Abfrage(fenster);
  tdb::TTdbQuery& q = FDm.Query_Spiele_Estimations_FX;
  q.Close();
  q.SQL().Clear();
  q.SQL().Add(FAbfrage);
  q.Open();

  // The whole result is read before Spiele_FX is touched, so a failing read leaves the
  // list as it was.
  std::vector<TSpielpaarung> spiele;
  {
    tdb::TField& wettbewerb = *q.FieldByName("ID_Wettbewerb");
    tdb::TField& datum = *q.FieldByName("Datum");
    tdb::TField& spielpaarung = *q.FieldByName("ID_Spielpaarung");
    tdb::TField& heim = *q.FieldByName("ID_Heimmannschaft");
    tdb::TField& ausw = *q.FieldByName("ID_Auswmannschaft");
    tdb::TField& heimtore = *q.FieldByName("Heimtore");
    tdb::TField& auswtore = *q.FieldByName("Auswtore");
    tdb::TField& heimsieg = *q.FieldByName("Heimsieg");
    tdb::TField& unentschieden = *q.FieldByName("Unentschieden");
    tdb::TField& auswaertssieg = *q.FieldByName("Auswaertssieg");
    for (q.First(); !q.Eof(); q.Next())
      spiele.push_back({wettbewerb.AsInteger(), datum.AsVariant(), spielpaarung.AsInteger(), heim.AsInteger(),
                        ausw.AsInteger(),
                        Tendenzen(Kommazahl(heimsieg), Kommazahl(unentschieden), Kommazahl(auswaertssieg)),
                        Totoergebnis(Ganzzahl(heimtore), Ganzzahl(auswtore))});
  }

  tdb::TTdbTable& fx = FDm.Table_Spiele_FX;
  fx.EmptyTable();
  if (spiele.empty()) {
    q.Close();
    return TLadeergebnis::Keine_Estimations;
  }
  // Competitions …001 first, then …002, then the rest, each in the query's order; the
  // list numbers run on across the passes.
  int k = kErste_Listennummer_vor;
  for (int durchgang = 1; durchgang <= 3; ++durchgang)
    for (const TSpielpaarung& s : spiele) {
      if (Durchgang(s.Wettbewerb) != durchgang) continue;
      ++k;
      fx.AppendRecord({std::int64_t{k}, tdb::Null, s.Datum, std::int64_t{s.Spielpaarung}, std::int64_t{s.Heim},
                       Mannschaftsname(s.Heim), std::string("-"), std::int64_t{s.Ausw}, Mannschaftsname(s.Ausw),
                       std::int64_t{s.Tendenz.Tendenz_1}, std::int64_t{s.Tendenz.Tendenz_0},
                       std::int64_t{s.Tendenz.Tendenz_2}, Wert(s.Ergebnis)});
    }
  q.Close();
  fx.First();
  return TLadeergebnis::Geladen;
}

void TFixtura_Import::Spielnummern_vorbelegen() {
  tdb::TTdbTable& spiele = FDm.Table_Spiele;
  tdb::TTdbTable& fx = FDm.Table_Spiele_FX;
  tdb::TField& nr = FDm.Feld("Table_SpieleNr_Spiel_Toto");
  tdb::TField& spielpaarung = FDm.Feld("Table_SpieleID_Spielpaarung");
  for (spiele.First(); !spiele.Eof(); spiele.Next()) {
    if (nr.AsInteger() <= 0 || spielpaarung.IsNull()) continue;
    if (!fx.Locate("ID_Spielpaarung", std::int64_t{spielpaarung.AsInteger()}, 0)) continue;
    fx.Edit();
    fx.FieldByName("Spielnummer")->SetAsInteger(nr.AsInteger());
    fx.FieldByName("Spielnummer_sortiert")->SetAsInteger(nr.AsInteger());
    // Tendencies the user edited in the week survive a reopening.
    if (FDm.Feld("Table_SpieleTendenz_1").AsInteger() > 0)
      for (const char* t : {"Tendenz_1", "Tendenz_0", "Tendenz_2"})
        fx.FieldByName(t)->SetAsVariant(FDm.Feld(std::string("Table_Spiele") + t).AsVariant());
    fx.Post();
  }
  fx.First();
}

void TFixtura_Import::Uebernahme(bool tendenzen) {
  tdb::TTdbTable& fx = FDm.Table_Spiele_FX;
  if (!fx.Active()) return;
  fx.CheckBrowseMode();  // a number still being typed counts
  tdb::TTdbTable& spiele = FDm.Table_Spiele;
  tdb::TField& nr = FDm.Feld("Table_SpieleNr_Spiel_Toto");
  const auto feld = [&](const char* spalte) -> tdb::TField& { return FDm.Feld(std::string("Table_Spiele") + spalte); };
  for (spiele.First(); !spiele.Eof(); spiele.Next()) {
    // The first list entry with the game's number; a number typed twice gives the game
    // the earlier match.
    if (!fx.Locate("Spielnummer", std::int64_t{nr.AsInteger()}, 0)) continue;
    spiele.Edit();
    for (const char* spalte : {"ID_Spielpaarung", "ID_Heimmannschaft", "Heimmannschaft", "ID_Auswmannschaft",
                               "Auswmannschaft"})
      feld(spalte).SetAsVariant(fx.FieldByName(spalte)->AsVariant());
    if (tendenzen && !fx.FieldByName("Tendenz_1")->IsNull())
      for (const char* spalte : {"Tendenz_1", "Tendenz_0", "Tendenz_2"})
        feld(spalte).SetAsVariant(fx.FieldByName(spalte)->AsVariant());
    // A result typed into the week is cleared when the league has none.
    feld("Totoergebnis").SetAsVariant(fx.FieldByName("Totoergebnis")->AsVariant());
    spiele.Post();
  }
}

void TFixtura_Import::Schliessen() {
  const auto versuche = [&](const char* wo, auto&& schritt) {
    try {
      schritt();
    } catch (const std::exception& e) {
      FDm.Letzter_Fehler = std::string(wo) + ": " + e.what();
      ++FDm.Fehleranzahl;
    }
  };
  versuche("Query_Mannschaften_FX", [&] { FDm.Query_Mannschaften_FX.Close(); });
  versuche("Query_Spiele_Estimations_FX", [&] { FDm.Query_Spiele_Estimations_FX.Close(); });
  versuche("TdbDatabase_FX", [&] { FDm.TdbDatabase_FX.SetConnected(false); });
  versuche("Table_Spiele_FX", [&] { FDm.Table_Spiele_FX.Close(); });
  versuche("Table_Spiele", [&] { FDm.Table_Spiele.First(); });
  FMannschaften_gelesen = false;
}

}  // namespace toto::league
