// The row command's writes: system rows with their coverage, picked rows, and the
// stored rows of the selection with their security records.
#include <algorithm>
#include <numeric>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

#include "app/data/data_module_toto.h"
#include "app/data/link_fields.h"
#include "app/data/row_tables.h"
#include "engine/access/dataset/tdb_record_codec.h"
#include "engine/access/session/api.h"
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

// "07", "14": the two-digit suffix of a column name.
std::string Zweistellig(int n) {
  char text[12];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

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

// Straight through the relation rather than the table component: the record bytes
// are made by the dataset layer's codec and appended by the handle interface, which
// spares the component's per-record work (events, resync) on tens of thousands of
// rows. The component is refreshed afterwards.
void Systemreihen_schreiben(TDataModule_Toto& dm, std::span<const rows::Systemreihe> reihen,
                            std::span<const rows::Abdeckung_Systemreihe> abdeckung) {
  tdb::TTdbTable& tabelle = dm.Table_Reihen_Wo;
  if (!tabelle.Active()) tabelle.Open();
  const int relation = tabelle.RelationHandle();
  const auto pruefen = [&](int rc) {
    if (rc < 0) dm.TdbDatabase_Toto.RaiseApiError("Reihen_Wo", rc);
  };
  std::vector<tdb::TdbColumnInfo> spalten;
  pruefen(tdb::TdbRelationGetColumns(relation, spalten));
  std::int32_t groesse = 0, vorhanden = 0;
  pruefen(tdb::TdbRelationGetInfo(relation, groesse, vorhanden));
  const tdb::TTdbRecordCodec codec(spalten, groesse);
  std::vector<std::uint8_t> leer(static_cast<std::size_t>(groesse)), satz(leer.size());
  pruefen(tdb::TdbRelationInitRecord(relation, leer.data(), leer.size()));

  // Column numbers of the table by name, in the order the values are made below.
  std::vector<std::size_t> spalte;
  const auto nummer = [&](const std::string& name) {
    const std::u16string breit(name.begin(), name.end());
    for (std::size_t i = 0; i < spalten.size(); ++i)
      if (spalten[i].Name == breit) return i;
    throw std::runtime_error("Reihen_Wo: column " + name + " is missing");
  };
  for (const char* name : {"Reihe", "Anzahl_Grundtipp", "Anzahl_2_Tipp"}) spalte.push_back(nummer(name));
  for (int i = 1; i <= rows::Max_Positionen; ++i) spalte.push_back(nummer("Tipp_Spiel_" + Zweistellig(i)));
  for (int n = rows::Min_Richtige_Spalte; n <= rows::Max_Richtige_Spalte; ++n)
    spalte.push_back(nummer("Richtige_" + Zweistellig(n)));
  spalte.push_back(nummer("Richtige_Max"));
  spalte.push_back(nummer("Tipp_Abdeckung"));

  // The columns not written below hold what a record buffer's null cells encode to.
  {
    tdb::TRecordBuffer puffer;
    puffer.Values.assign(spalten.size(), tdb::TCellValue{});
    codec.Encode(puffer, leer.data());
  }
  const auto zelle = [&](std::size_t k, std::optional<std::int64_t> wert) {
    if (wert) codec.EncodeInteger(spalte[k], *wert, satz.data());
    else codec.EncodeNull(spalte[k], satz.data());
  };
  // Appended in row-number order: the primary index then grows at its end, and only
  // the order index takes its items at scattered places.
  std::vector<std::size_t> folge(reihen.size());
  std::iota(folge.begin(), folge.end(), std::size_t{0});
  std::sort(folge.begin(), folge.end(), [&](std::size_t a, std::size_t b) { return reihen[a].Reihe < reihen[b].Reihe; });
  for (const std::size_t i : folge) {
    const rows::Systemreihe& r = reihen[i];
    std::size_t k = 0;
    satz = leer;
    for (std::int64_t wert : {std::int64_t{r.Reihe}, std::int64_t{r.Anzahl_Grundtipp}, std::int64_t{r.Anzahl_2_Tipp}})
      zelle(k++, wert);
    for (std::uint8_t rang : rows::Entpacken(r.Tipps)) zelle(k++, rang);
    const rows::Abdeckung_Systemreihe* a = abdeckung.empty() ? nullptr : &abdeckung[i];
    for (int n = rows::Min_Richtige_Spalte; n <= rows::Max_Richtige_Spalte; ++n)
      zelle(k++, a ? a->Richtige_Spalte(n) : std::nullopt);
    zelle(k++, a ? a->Richtige_Max_Spalte() : std::nullopt);
    zelle(k++, a ? std::optional<std::int64_t>{a->Tipp_Abdeckung} : std::nullopt);
    std::int32_t satznummer = 0;
    pruefen(tdb::TdbRelationAppend(relation, satz.data(), satz.size(), satznummer));
  }
  tabelle.Refresh();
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
