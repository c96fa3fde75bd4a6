// The row command's writes: system rows with their coverage, picked rows, and the
// stored rows of the selection with their security records.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "app/data/data_module_toto.h"
#include "app/data/link_fields.h"
#include "app/data/row_tables.h"
#include "rows/row_word.h"

namespace toto::data::reihentabellen {

using tdb::TFieldValue;

namespace {

TFieldValue Zahl(std::int64_t wert) { return wert; }
template <typename T>
TFieldValue Zahl_oder_null(const std::optional<T>& wert) {
  if (!wert) return tdb::TNull{};
  return static_cast<std::int64_t>(*wert);
}

std::string Zweistellig(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// The tip ranks of a row by position 1..14, for the columns Tipp_Spiel_01..14.
void Tipps_anhaengen(std::vector<TFieldValue>& werte, rows::Reihenwort tipps) {
  for (std::uint8_t rang : rows::Entpacken(tipps)) werte.push_back(Zahl(rang));
}

// A private cursor on a table of the selection, linked to `Wahl` by the selection's six
// key columns, so that it sees every record of the selection at once. It does not move
// the data module's own components (their grids are unbound meanwhile).
class TAuswahltabelle {
 public:
  TAuswahltabelle(TDataModule_Toto& dm, const char* tabelle) {
    FTabelle.SetDatabaseName(dm.TdbDatabase_Toto.DatabaseName());
    FTabelle.SetTableName(tabelle);
    FTabelle.SetIndexName("sys_primary");
    FTabelle.SetMasterSource(&dm.DataSource_Wahl);
    FTabelle.SetMasterFields(links::kAuswahl_Master);
    FTabelle.SetDetailFields(links::kAuswahl_Detail);
    FTabelle.Open();
    for (const char* spalte : {"ID_Verband", "Jahr_aktuell", "Woche_aktuell", "ID_Ziehung", "ID_Tendenz",
                               "ID_Allgorithmus"})
      FSchluessel.push_back(Zahl(dm.Feld(std::string("Table_Wahl") + spalte).AsInteger()));
  }
  ~TAuswahltabelle() {
    if (FTabelle.State() == tdb::dsEdit || FTabelle.State() == tdb::dsInsert) FTabelle.Cancel();
    FTabelle.Close();
  }
  TAuswahltabelle(const TAuswahltabelle&) = delete;
  TAuswahltabelle& operator=(const TAuswahltabelle&) = delete;

  tdb::TTdbTable& Tabelle() { return FTabelle; }
  tdb::TField* Feld(const std::string& spalte) { return FTabelle.FieldByName(spalte); }
  // The key columns of a new record, in column order.
  const std::vector<TFieldValue>& Schluessel() const { return FSchluessel; }

 private:
  tdb::TTdbTable FTabelle;
  std::vector<TFieldValue> FSchluessel;
};

bool Gleich(const tdb::TField& feld, const std::optional<std::int64_t>& wert) {
  if (feld.IsNull() || !wert) return feld.IsNull() == !wert;
  return feld.AsInteger() == *wert;
}

bool Gleich(const tdb::TField& feld, const std::optional<double>& wert) {
  if (feld.IsNull() || !wert) return feld.IsNull() == !wert;
  return feld.AsFloat() == *wert;
}

void Setzen(tdb::TField& feld, const std::optional<std::int64_t>& wert) {
  if (wert) feld.SetAsInteger(static_cast<std::int32_t>(*wert));
  else feld.Clear();
}

void Setzen(tdb::TField& feld, const std::optional<double>& wert) {
  if (wert) feld.SetAsFloat(*wert);
  else feld.Clear();
}

// Tip columns of a row (Tipp_Spiel_01..14, Zusatzspiel) and Richtige, as they shall be.
struct TReihenfelder {
  std::vector<tdb::TField*> Spalten;  // Tipp_Spiel_01..14, Zusatzspiel, Richtige

  explicit TReihenfelder(TAuswahltabelle& t) {
    for (int i = 1; i <= rows::Max_Positionen; ++i) Spalten.push_back(t.Feld("Tipp_Spiel_" + Zweistellig(i)));
    Spalten.push_back(t.Feld("Zusatzspiel"));
    Spalten.push_back(t.Feld("Richtige"));
  }

  static std::vector<std::optional<std::int64_t>> Werte(const rows::Gespeicherte_Reihe* reihe) {
    std::vector<std::optional<std::int64_t>> w(rows::Max_Positionen + 2);
    if (reihe) {
      for (int i = 0; i < rows::Max_Positionen; ++i)
        if (reihe->Tipp_Spiel[i]) w[i] = *reihe->Tipp_Spiel[i];
      if (reihe->Zusatzspiel) w[rows::Max_Positionen] = *reihe->Zusatzspiel;
    }
    return w;  // Richtige stays null
  }

  bool Stimmen(const std::vector<std::optional<std::int64_t>>& werte) const {
    for (std::size_t i = 0; i < Spalten.size(); ++i)
      if (!Gleich(*Spalten[i], werte[i])) return false;
    return true;
  }
  void Schreiben(const std::vector<std::optional<std::int64_t>>& werte) {
    for (std::size_t i = 0; i < Spalten.size(); ++i) Setzen(*Spalten[i], werte[i]);
  }
};

struct TSicherheitswerte {
  std::optional<double> Sicherheit;
  std::optional<std::int64_t> Treffer_Min, Treffer_Max;
};

// The values of row `reihe`'s record of rank `rang`: blank unless the row is new and
// the rank in use.
TSicherheitswerte Sicherheit_von(std::span<const TNeue_Reihe> neu, std::int64_t reihe, int rang) {
  if (reihe < 1 || reihe > static_cast<std::int64_t>(neu.size())) return {};
  for (const rows::Sicherheitswert& w : neu[reihe - 1].Sicherheit) {
    if (w.Rang != rang) continue;
    TSicherheitswerte s;
    s.Sicherheit = w.Sicherheit;
    if (w.Treffer_Min) s.Treffer_Min = *w.Treffer_Min;
    if (w.Treffer_Max) s.Treffer_Max = *w.Treffer_Max;
    return s;
  }
  return {};
}

void Reihen_schreiben(TDataModule_Toto& dm, std::span<const TNeue_Reihe> neu) {
  TAuswahltabelle t(dm, "Reihen");
  TReihenfelder felder(t);
  tdb::TField* nummer = t.Feld("Reihe");
  std::set<std::int64_t> vorhanden;
  tdb::TTdbTable& reihen = t.Tabelle();
  for (reihen.First(); !reihen.Eof(); reihen.Next()) {
    const std::int64_t r = nummer->AsInteger();
    vorhanden.insert(r);
    const bool neue_reihe = r >= 1 && r <= static_cast<std::int64_t>(neu.size());
    const auto werte = TReihenfelder::Werte(neue_reihe ? &neu[r - 1].Tipps : nullptr);
    if (felder.Stimmen(werte)) continue;
    reihen.Edit();
    felder.Schreiben(werte);
    reihen.Post();
  }
  for (std::size_t i = 0; i < neu.size(); ++i) {
    const auto r = static_cast<std::int64_t>(i + 1);
    if (vorhanden.count(r)) continue;
    std::vector<TFieldValue> werte = t.Schluessel();
    werte.push_back(Zahl(r));
    for (const auto& w : TReihenfelder::Werte(&neu[i].Tipps)) werte.push_back(w ? Zahl(*w) : TFieldValue{tdb::TNull{}});
    reihen.AppendRecord(werte);
  }
}

void Sicherheit_schreiben(TDataModule_Toto& dm, std::span<const TNeue_Reihe> neu, std::span<const int> raenge) {
  TAuswahltabelle t(dm, "Sicherheit");
  tdb::TField* nummer = t.Feld("Reihe");
  tdb::TField* rang = t.Feld("Rang");
  tdb::TField* sicherheit = t.Feld("Sicherheit");
  tdb::TField* minimum = t.Feld("Treffer_Min");
  tdb::TField* maximum = t.Feld("Treffer_Max");
  std::set<std::pair<std::int64_t, int>> vorhanden;
  tdb::TTdbTable& tabelle = t.Tabelle();
  for (tabelle.First(); !tabelle.Eof(); tabelle.Next()) {
    const std::int64_t r = nummer->AsInteger();
    const int g = rang->AsInteger();
    vorhanden.insert({r, g});
    const TSicherheitswerte soll = Sicherheit_von(neu, r, g);
    if (Gleich(*sicherheit, soll.Sicherheit) && Gleich(*minimum, soll.Treffer_Min) &&
        Gleich(*maximum, soll.Treffer_Max))
      continue;
    tabelle.Edit();
    Setzen(*sicherheit, soll.Sicherheit);
    Setzen(*minimum, soll.Treffer_Min);
    Setzen(*maximum, soll.Treffer_Max);
    tabelle.Post();
  }
  for (std::size_t i = 0; i < neu.size(); ++i) {
    const auto r = static_cast<std::int64_t>(i + 1);
    for (int g : raenge) {
      if (vorhanden.count({r, g})) continue;
      const TSicherheitswerte soll = Sicherheit_von(neu, r, g);
      std::vector<TFieldValue> werte = t.Schluessel();
      werte.insert(werte.end(), {Zahl(r), Zahl(g),
                                 soll.Sicherheit ? TFieldValue{*soll.Sicherheit} : TFieldValue{tdb::TNull{}},
                                 Zahl_oder_null(soll.Treffer_Min), Zahl_oder_null(soll.Treffer_Max)});
      tabelle.AppendRecord(werte);
    }
  }
}

}  // namespace

void Systemreihen_schreiben(tdb::TTdbTable& reihen_wo, std::span<const rows::Systemreihe> reihen,
                            std::span<const rows::Abdeckung_Systemreihe> abdeckung) {
  std::vector<TFieldValue> werte;
  for (std::size_t i = 0; i < reihen.size(); ++i) {
    const rows::Systemreihe& r = reihen[i];
    werte.clear();
    werte.insert(werte.end(), {Zahl(r.Reihe), Zahl(r.Anzahl_Grundtipp), Zahl(r.Anzahl_2_Tipp)});
    Tipps_anhaengen(werte, r.Tipps);
    werte.push_back(tdb::TNull{});  // Zusatzspiel
    if (abdeckung.empty()) {
      werte.insert(werte.end(), rows::Max_Richtige_Spalte - rows::Min_Richtige_Spalte + 3, tdb::TNull{});
    } else {
      const rows::Abdeckung_Systemreihe& a = abdeckung[i];
      for (int n = rows::Min_Richtige_Spalte; n <= rows::Max_Richtige_Spalte; ++n)
        werte.push_back(Zahl_oder_null(a.Richtige_Spalte(n)));
      werte.push_back(Zahl_oder_null(a.Richtige_Max_Spalte()));
      werte.push_back(Zahl(a.Tipp_Abdeckung));
    }
    reihen_wo.AppendRecord(werte);
  }
}

void Gewaehlte_schreiben(tdb::TTdbTable& reihen_ku, std::span<const rows::Gewaehlte_Reihe> gewaehlt) {
  if (reihen_ku.Active()) reihen_ku.Close();
  reihen_ku.EmptyTable();
  reihen_ku.Open();
  std::vector<TFieldValue> werte;
  for (const rows::Gewaehlte_Reihe& g : gewaehlt) {
    werte = {Zahl(g.Nummer)};
    Tipps_anhaengen(werte, g.Tipps);
    reihen_ku.AppendRecord(werte);
  }
}

void Reihen_speichern(TDataModule_Toto& dm, std::span<const TNeue_Reihe> neu, std::span<const int> raenge) {
  Reihen_schreiben(dm, neu);
  Sicherheit_schreiben(dm, neu, raenge);
}

}  // namespace toto::data::reihentabellen
