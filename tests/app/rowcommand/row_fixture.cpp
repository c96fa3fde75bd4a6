// The window tests share the program fixture and the data module's table readers;
// this program builds both from their sources, and the row command's helpers.
#include "tests/app/rowcommand/row_fixture.h"

#include <random>

#include "tests/app/data/data_module_fixture.cpp"  // NOLINT(bugprone-suspicious-include)
#include "tests/app/program_fixture.cpp"          // NOLINT(bugprone-suspicious-include)

#include "rows/expansion.h"
#include "rows/reading_order.h"
#include "rows/stored_row.h"

namespace toto::app::test {

using data::TDataModule_Toto;
using data::test::Datensaetze;
using data::test::Zahl;
using tdb::TFieldValue;

namespace {

// Pads one-digit numbers with a leading zero so that column names line up: 7 gives "07", so
// "Tipp_Spiel_07", while 14 stays "14".
std::string Zweistellig(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Reads a column of the selection by joining the component prefix and the column name, e.g.
// "Table_WahlJahr_aktuell".
int Wahlwert(TDataModule_Toto& dm, const char* spalte) {
  return dm.Feld(std::string("Table_Wahl") + spalte).AsInteger();
}

// Column -> value of the selection's key as a table of tendency set `mit` names it.
std::map<std::string, int> Schluessel(TDataModule_Toto& dm, const char* letzte) {
  // The key's column names differ from the selection's columns: Jahr is read from Jahr_aktuell and
  // Woche from Woche_aktuell.
  std::map<std::string, int> s = {{"ID_Verband", Wahlwert(dm, "ID_Verband")},
                                  {"Jahr", Wahlwert(dm, "Jahr_aktuell")},
                                  {"Woche", Wahlwert(dm, "Woche_aktuell")},
                                  {"ID_Ziehung", Wahlwert(dm, "ID_Ziehung")},
                                  {"ID_Tendenz", Wahlwert(dm, "ID_Tendenz")}};
  // A non-null `letzte` adds that column under its own name, as ID_Allgorithmus does for Reihen
  // and Sicherheit; with nullptr the key keeps its five columns.
  if (letzte) s[letzte] = Wahlwert(dm, letzte);
  return s;
}

// A negative value marks an unset bound and becomes a null column, so -1 gives null; any other
// value is widened to 64 bits, so 3 stays 3.
TFieldValue Wert(std::int32_t v) { return v < 0 ? TFieldValue{tdb::TNull{}} : TFieldValue{std::int64_t{v}}; }

// Opens its own cursor on the data module's database, deletes every record whose five key columns
// all equal the selection's, then appends `neu` positionally in the table's column order.
void Ersetzen(TDataModule_Toto& dm, const char* tabelle, const std::vector<std::vector<TFieldValue>>& neu) {
  const auto schluessel = Schluessel(dm, nullptr);
  tdb::TTdbTable t;
  t.SetDatabaseName(dm.TdbDatabase_Toto.DatabaseName());
  t.SetTableName(tabelle);
  t.Open();
  // Next runs only for kept records; after Delete the loop relies on the cursor already standing
  // on the following record.
  for (t.First(); !t.Eof();) {
    bool passt = true;
    for (const auto& [spalte, wert] : schluessel) passt = passt && t.FieldByName(spalte)->AsInteger() == wert;
    if (passt) t.Delete();
    else t.Next();
  }
  for (const auto& werte : neu) t.AppendRecord(werte);
  t.Close();
}

}  // namespace

// Position i holds game N+1-i, so for N = 3 positions 1, 2, 3 hold games 3, 2, 1. Tendencies are
// drawn in the order 1, 0, 2 from a seeded mt19937, so the same seed gives the same list.
std::vector<TPosition> Positionen(int N, unsigned seed) {
  std::mt19937 zufall(seed);
  std::uniform_int_distribution<int> tendenz(0, 6);  // a small range: ties happen
  std::vector<TPosition> p;
  for (int i = 1; i <= N; ++i) p.push_back({N + 1 - i, tendenz(zufall) * 10, tendenz(zufall) * 10, tendenz(zufall) * 10});
  return p;
}

// The rank is the index plus one, so the vector's order is the ranking.
void Rangfolge_setzen(TDataModule_Toto& dm, const std::vector<TPosition>& positionen) {
  for (std::size_t i = 0; i < positionen.size(); ++i) {
    const TPosition& p = positionen[i];
    dm.Rangfolge.Tipp_Rangfolge(p.Spiel, static_cast<int>(i + 1), p.Tendenz_1, p.Tendenz_0, p.Tendenz_2);
  }
}

// Each record starts with the five selection values. Records for a group's positions are written
// before the group's own record.
void System_schreiben(TDataModule_Toto& dm, const rows::Systemdefinition& system) {
  std::vector<TFieldValue> kopf;
  for (const char* spalte : {"ID_Verband", "Jahr_aktuell", "Woche_aktuell", "ID_Ziehung", "ID_Tendenz"})
    kopf.push_back(std::int64_t{Wahlwert(dm, spalte)});
  std::vector<std::vector<TFieldValue>> grenzen, gruppen;
  for (int g = 1; g <= rows::Max_Gruppen; ++g) {
    for (int p = 1; p <= rows::Max_Positionen; ++p) {
      const auto& b = system.Systemgrenzen[g - 1][p - 1];
      // A position whose three bounds are all negative gets no record.
      if (b[0] < 0 && b[1] < 0 && b[2] < 0) continue;
      auto werte = kopf;
      // The values are the group, the position twice, and then the three bounds, with negative
      // bounds written as null.
      werte.insert(werte.end(), {std::int64_t{g}, std::int64_t{p}, std::int64_t{p}, Wert(b[0]), Wert(b[1]), Wert(b[2])});
      grenzen.push_back(werte);
    }
    // A group with neither from nor to set gets no System_Gr record, yet its positions may already
    // have been written above.
    if (system.Gruppe_von[g - 1] < 0 && system.Gruppe_bis[g - 1] < 0) continue;
    auto werte = kopf;
    werte.insert(werte.end(), {std::int64_t{g}, Wert(system.Gruppe_von[g - 1]), Wert(system.Gruppe_bis[g - 1])});
    gruppen.push_back(werte);
  }
  // Ersetzen removes all of the selection's old records first, so groups missing from `system`
  // disappear.
  Ersetzen(dm, "System", grenzen);
  Ersetzen(dm, "System_Gr", gruppen);
  // Reopened, not refreshed: the record they stood on may be gone.
  for (tdb::TTdbTable* t : {&dm.Table_System, &dm.Table_System_Gr}) {
    t->Close();
    t->Open();
  }
  dm.Reihenstand_zuruecksetzen();
  dm.Reihen_anzeigen();
}

// A flag reads as true only for the text "t". Rang is filled from the columns Rang_1 … Rang_7.
TEinstellungen Einstellungen_lesen(TDataModule_Toto& dm) {
  TEinstellungen e;
  e.Anzahl_Spiele = dm.Feld("Table_TotoAnzahl_Spiele").AsInteger();
  e.Zusatzspiel = dm.Feld("Table_TotoZusatzspiel").AsString() == "t";
  e.Reihenbegrenzung = dm.Feld("Table_TotoReihenbegrenzung").AsInteger();
  e.Sicherheit = dm.Feld("Table_TotoSicherheit").AsString() == "t";
  for (int r = 1; r <= 7; ++r) e.Rang.push_back(dm.Feld("Table_TotoRang_" + std::to_string(r)).AsInteger());
  return e;
}

// Changes the current record of Table_Toto between Edit and Post. `e.Rang` must hold seven
// entries. A rank of zero or less clears its column.
void Einstellungen_schreiben(TDataModule_Toto& dm, const TEinstellungen& e) {
  dm.Table_Toto.Edit();
  dm.Feld("Table_TotoAnzahl_Spiele").SetAsInteger(e.Anzahl_Spiele);
  dm.Feld("Table_TotoZusatzspiel").SetAsString(e.Zusatzspiel ? "t" : "f");
  dm.Feld("Table_TotoReihenbegrenzung").SetAsInteger(e.Reihenbegrenzung);
  dm.Feld("Table_TotoSicherheit").SetAsString(e.Sicherheit ? "t" : "f");
  for (int r = 1; r <= 7; ++r) {
    tdb::TField& f = dm.Feld("Table_TotoRang_" + std::to_string(r));
    if (e.Rang[r - 1] > 0) f.SetAsInteger(e.Rang[r - 1]);
    else f.Clear();
  }
  dm.Table_Toto.Post();
}

// Rows are appended in the order Datensaetze returns them; the check on Reihe confirms that index
// Reihe-1 is right. Each row gets 16 values: 14 tips, Zusatzspiel and Richtige.
std::vector<TGespeichert> Gespeicherte_Reihen(TDataModule_Toto& dm) {
  const auto schluessel = Schluessel(dm, "ID_Allgorithmus");
  std::vector<TGespeichert> reihen;
  for (const auto& z : Datensaetze("Reihen", schluessel)) {
    EXPECT_EQ(Zahl(z, "Reihe"), static_cast<std::int64_t>(reihen.size() + 1)) << "rows are numbered from 1 on";
    TGespeichert r;
    for (int i = 1; i <= 14; ++i) r.Tipps.push_back(Zahl(z, "Tipp_Spiel_" + Zweistellig(i)));
    r.Tipps.push_back(Zahl(z, "Zusatzspiel"));
    r.Tipps.push_back(Zahl(z, "Richtige"));
    reihen.push_back(r);
  }
  for (const auto& z : Datensaetze("Sicherheit", schluessel)) {
    // A null Reihe reads as 0 and is reported like a row number beyond the rows read.
    const auto nummer = Zahl(z, "Reihe").value_or(0);
    if (nummer < 1 || nummer > static_cast<std::int64_t>(reihen.size())) {
      ADD_FAILURE() << "a security record of row " << nummer << " that is not stored";
      continue;
    }
    const tdb::TCellValue& s = z.at("Sicherheit");
    // A security value that is not a double, such as null, becomes -1, matching the value_or(-1)
    // of the other columns.
    const double sicherheit = std::holds_alternative<double>(s) ? std::get<double>(s) : -1;
    reihen[nummer - 1].Sicherheit.push_back({static_cast<double>(Zahl(z, "Rang").value_or(-1)), sicherheit,
                                             static_cast<double>(Zahl(z, "Treffer_Min").value_or(-1)),
                                             static_cast<double>(Zahl(z, "Treffer_Max").value_or(-1))});
  }
  return reihen;
}

// Produces e.g. "tips 1 0 - | 1 95 1 11". The casts truncate, so 95.7 prints as 95.
std::string Beschreiben(const TGespeichert& r) {
  std::string s = "tips";
  for (const auto& t : r.Tipps) s += " " + (t ? std::to_string(*t) : std::string("-"));
  for (const auto& w : r.Sicherheit) {
    s += " |";
    for (double v : w) s += " " + std::to_string(static_cast<long long>(v));
  }
  return s;
}

// Copies the settings except Zusatzspiel, which only Erwartet uses. The system is expanded into
// rows, put into reading order and then reduced.
rows::Kuerzungsergebnis Bibliothek_kuerzen(const rows::Systemdefinition& system, const TEinstellungen& e) {
  rows::Kuerzungseinstellungen k;
  k.Anzahl_Spiele = e.Anzahl_Spiele;
  k.Reihenbegrenzung = e.Reihenbegrenzung;
  k.Sicherheit = e.Sicherheit;
  for (int r = 0; r < 7; ++r) k.Rang[r] = e.Rang[r];
  return rows::Reihenkuerzung_berechnen(rows::In_Lesefolge(rows::Systemreihen_ermitteln(system)), k);
}

// Each chosen row is translated through the ranking into slip games. Richtige is pushed as null so
// that the layout matches Gespeicherte_Reihen, and nulls use the same -1 convention so that ==
// compares like with like.
std::vector<TGespeichert> Erwartet(const rows::Kuerzungsergebnis& k, const rows::Rangfolge& rangfolge,
                                   const TEinstellungen& e) {
  std::vector<TGespeichert> reihen;
  for (const rows::Gewaehlte_Reihe& g : k.Reihen) {
    const auto umgesetzt = rows::Reihe_umsetzen(g.Tipps, rangfolge, e.Anzahl_Spiele, e.Zusatzspiel);
    TGespeichert r;
    for (const auto& t : umgesetzt.Tipp_Spiel) r.Tipps.push_back(t ? std::optional<std::int64_t>(*t) : std::nullopt);
    r.Tipps.push_back(umgesetzt.Zusatzspiel ? std::optional<std::int64_t>(*umgesetzt.Zusatzspiel) : std::nullopt);
    r.Tipps.push_back(std::nullopt);
    for (const rows::Sicherheitswert& w : g.Sicherheit)
      r.Sicherheit.push_back({static_cast<double>(w.Rang), w.Sicherheit.value_or(-1),
                              static_cast<double>(w.Treffer_Min.value_or(-1)),
                              static_cast<double>(w.Treffer_Max.value_or(-1))});
    reihen.push_back(r);
  }
  return reihen;
}

std::optional<std::int64_t> Anzahl_Reihen(TDataModule_Toto& dm) {
  const tdb::TField& f = dm.Feld("Table_AnzahlAnzahl_Reihen");
  // The field reference is taken first but read only when the table is open and the field is not
  // null.
  if (!dm.Table_Anzahl.Active() || f.IsNull()) return std::nullopt;
  return f.AsInteger();
}

// Returns the stored text unchanged, e.g. "t" or "f".
std::string Anzeige_Reihen(TDataModule_Toto& dm) { return dm.Feld("Table_AnzahlAnzeige_Reihen").AsString(); }

}  // namespace toto::app::test
