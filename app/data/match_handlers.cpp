// Handlers of the match list, the group filter and the rows view's rank filter.
#include <algorithm>
#include <optional>
#include <vector>

#include "app/data/data_module_toto.h"
#include "app/data/pool_rules.h"
#include "rows/tip_ranking.h"

namespace toto::data {

namespace {

std::optional<std::int32_t> Wert_oder_nichts(const tdb::TField& f) {
  if (f.IsNull()) return std::nullopt;
  return f.AsInteger();
}

bool Sortiert(const THauptfenster_Hooks& hooks) { return hooks.Sortierung_Spiele && hooks.Sortierung_Spiele(); }

}  // namespace

// Editing a match in the unsorted list (not during an import) outdates counted rows.
void TDataModule_Toto::Table_SpieleBeforeEdit() {
  if (FNummerierung_laeuft || Sortiert(Hooks) || Table_Spiele_FX.Active() || !Reihen_gezaehlt()) return;
  Reihenstand_zuruecksetzen();
  Reihen_anzeigen();
  if (Hooks.Reihenkuerzung_freigeben) Hooks.Reihenkuerzung_freigeben(false);
}

// The sort key: the largest tendency, 0 for the additional game so that it sorts last.
void TDataModule_Toto::Table_SpieleBeforePost() {
  const int groesste = std::max({Feld("Table_SpieleTendenz_1").AsInteger(), Feld("Table_SpieleTendenz_0").AsInteger(),
                                 Feld("Table_SpieleTendenz_2").AsInteger()});
  const int spiele = Table_Toto.Active() ? Feld("Table_TotoAnzahl_Spiele").AsInteger() : 0;
  tdb::TField& sortierung = Feld("Table_SpieleTendenz_Sortierung");
  sortierung.SetAsInteger(Feld("Table_SpieleNr_Spiel_Toto").AsInteger() > spiele ? 0 : groesste);
}

// The separator between the teams, and the three outcomes ranked by tendency.
void TDataModule_Toto::Table_SpieleCalcFields() {
  if (!Feld("Table_SpieleHeimmannschaft").IsNull() && !Feld("Table_SpieleAuswmannschaft").IsNull())
    Feld("Table_SpieleTrennstrich").SetAsString("-");
  const auto t1 = Wert_oder_nichts(Feld("Table_SpieleTendenz_1"));
  const auto t0 = Wert_oder_nichts(Feld("Table_SpieleTendenz_0"));
  const auto t2 = Wert_oder_nichts(Feld("Table_SpieleTendenz_2"));
  if (!t1 || !t0 || !t2) return;
  const rows::Ausgaenge_nach_Rang rang = rows::Tipp_Rangfolge(t1, t0, t2);
  Feld("Table_SpieleToto_1_Tipp").SetAsInteger(rang[0]);
  Feld("Table_SpieleToto_2_Tipp").SetAsInteger(rang[1]);
  Feld("Table_SpieleToto_3_Tipp").SetAsInteger(rang[2]);
}

void TDataModule_Toto::Tipp_Rangfolge(int Spiel, int Position) {
  Rangfolge.Tipp_Rangfolge(Spiel, Position, Wert_oder_nichts(Feld("Table_SpieleTendenz_1")),
                           Wert_oder_nichts(Feld("Table_SpieleTendenz_0")),
                           Wert_oder_nichts(Feld("Table_SpieleTendenz_2")));
}

// Numbers the games in index order. A sort key is written by every post; a key that
// was stale (the game count changed since the game was last stored) moves its game
// within the order, so the numbering runs once more over the order that now holds.
void TDataModule_Toto::Spiele_nach_Tendenz_ordnen() {
  TSperre sperre(FNummerierung_laeuft);
  Table_Spiele.SetFiltered(false);
  Table_Spiele.SetIndexName("Index_Sortierung_Tendenz");
  Table_Spiele.Refresh();
  const int spiele = Table_Toto.Active() ? Feld("Table_TotoAnzahl_Spiele").AsInteger() : 0;
  tdb::TField& sortierung = Feld("Table_SpieleTendenz_Sortierung");
  for (int durchgang = 0; durchgang < 2; ++durchgang) {
    std::vector<tdb::TBookmark> reihenfolge;
    for (Table_Spiele.First(); !Table_Spiele.Eof(); Table_Spiele.Next()) reihenfolge.push_back(Table_Spiele.Bookmark());
    bool verschoben = false;
    int position = 0;
    for (tdb::TBookmark spiel : reihenfolge) {
      ++position;
      Table_Spiele.GotoBookmark(spiel);
      const auto vorher = Wert_oder_nichts(sortierung);
      Table_Spiele.Edit();
      Feld("Table_SpieleNr_Reihenfolge").SetAsInteger(position);
      Table_Spiele.Post();
      verschoben = verschoben || vorher != Wert_oder_nichts(sortierung);
      if (position <= spiele) Tipp_Rangfolge(Feld("Table_SpieleNr_Spiel_Toto").AsInteger(), position);
    }
    if (!verschoben) break;
  }
  Table_Spiele.First();
}

void TDataModule_Toto::Spiele_nach_Nummer_ordnen() {
  Table_Spiele.SetFiltered(false);
  Table_Spiele.SetIndexName("sys_primary");
}

bool TDataModule_Toto::Gruppenfilter(const tdb::TDataSet& kandidat) const {
  TGruppenbereich bereich;
  if (Table_System_Gr.Active() && !Table_System_Gr.IsEmpty())
    bereich = {Feld("Table_System_GrGruppe_von_Spiel").AsInteger(), Feld("Table_System_GrGruppe_bis_Spiel").AsInteger()};
  return Position_in_Gruppe(bereich, kandidat.FieldByName("Nr_Reihenfolge")->AsInteger());
}

void TDataModule_Toto::Table_SpieleFilterRecord(bool& accept) { accept = Gruppenfilter(Table_Spiele); }
void TDataModule_Toto::Table_SystemFilterRecord(bool& accept) { accept = Gruppenfilter(Table_System); }

void TDataModule_Toto::Table_ReihenFilterRecord(bool& accept) {
  accept = Feld("Table_ReihenRichtige").AsInteger() == Table_ReihenFilter_Rang;
}

void TDataModule_Toto::Table_GewinnCalcFields() {
  if (!Feld("Table_GewinnAnzahl").IsNull()) Feld("Table_GewinnMal").SetAsString("x");
}

// While the winnings grid has the focus, the rows view shows the rows with the
// chosen rank's number of correct tips.
void TDataModule_Toto::DataSource_GewinnDataChange() {
  if (!Hooks.DBGrid_Gewinn_hat_Fokus || !Hooks.DBGrid_Gewinn_hat_Fokus()) return;
  const int rang = Table_Gewinn.Active() ? Rang_aus_Text(Feld("Table_GewinnRang").AsString()) : 0;
  if (rang != 0 && Table_Toto.Active())
    Table_ReihenFilter_Rang = Feld("Table_TotoRang_" + std::to_string(rang)).AsInteger();
  if (Table_Reihen.Active()) Table_Reihen.Refresh();
}

}  // namespace toto::data
