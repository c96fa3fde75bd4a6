// The records a new Toto database is delivered with.
#include <string>

#include "tools/totodb/provision/calendar.h"
#include "tools/totodb/provision/fill_data.h"
#include "tools/totodb/provision/passwords.h"
#include "tools/totodb/provision/record_writer.h"
#include "tools/totodb/provision/table_schema.h"

namespace toto::provision {
namespace {

// One row of the Verband table: its id, the name written to the width-35 Verband column and the
// short code written to the width-5 Kuerzel column.
struct Association {
  int Id;
  const char* Name;
  const char* Short;
};

// 1 and 2 exist for foreign keys of other data but are never offered (the program
// offers 3 to 50).
constexpr Association kAssociations[] = {
    {1, "Alle Verbände", "ALLE"},   {2, "International", "INT"}, {3, "Deutschland", "D"},
    {4, "Österreich", "A"},         {5, "Schweiz", "CH"},        {6, "Spanien", "E"},
    {7, "Italien", "I"},            {8, "England", "ENG"},       {9, "Frankreich", "F"},
    {10, "Niederlande", "NL"},      {11, "Belgien", "B"},        {12, "Portugal", "P"},
    {13, "Schottland", "SCO"},      {14, "Schweden", "S"},       {15, "Norwegen", "N"},
    {16, "Dänemark", "DK"},         {17, "Polen", "PL"},         {18, "Tschechien", "CZ"},
};


// Fills the five lookup tables, all unencrypted (empty password to OpenTable). Each RecordWriter
// chain sets the fields of one record and Append writes it, so every loop pass adds exactly one
// row.
void FillLookups(tdb::TTdbCatalog& catalog) {
  RecordWriter verband(OpenTable(catalog, "Verband", {}));
  for (const Association& a : kAssociations) verband.Int("ID_Verband", a.Id).Text("Verband", a.Name).Text("Kuerzel", a.Short).Append();

  RecordWriter jahr(OpenTable(catalog, "Jahr", {}));
  // Writes 41 years, 2000 to 2040. Each year's text is four digits, which fills the width-4 Jahr
  // column.
  for (int y = 2000; y <= 2040; ++y) jahr.Int("ID_Jahr", y).Text("Jahr", std::to_string(y)).Append();

  RecordWriter woche(OpenTable(catalog, "Woche", {}));
  // Writes 53 weeks so that years with a 53rd ISO week are covered. The label for week 7 is "Woche
  // 07", eight characters, which fits the width-9 Woche column.
  for (int w = 1; w <= 53; ++w) woche.Int("ID_Woche", w).Text("Woche", "Woche " + TwoDigits(w)).Append();

  RecordWriter ziehung(OpenTable(catalog, "Ziehung", {}));
  for (int z = 1; z <= 2; ++z) ziehung.Int("ID_Ziehung", z).Text("Ziehung", std::to_string(z)).Append();

  RecordWriter gruppe(OpenTable(catalog, "Gruppe", {}));
  for (int g = 1; g <= 10; ++g) gruppe.Int("ID_Gruppe", g).Text("Gruppe", std::to_string(g)).Append();
}

// Rank r of a pool is stored in Ranks[r - 1] and written to column Rang_r.
struct PoolSettings {
  int Association;
  int Games;
  bool AdditionalGame;
  int Ranks[7];  // correct tips per prize rank, 0: no such rank
};

// The pools of Germany, Austria and Switzerland; other associations get their record
// (empty) when they are first chosen.
constexpr PoolSettings kPools[] = {
    {3, 13, true, {13, 12, 11, 10, 0, 0, 0}},
    {4, 12, true, {12, 11, 10, 9, 0, 0, 0}},
    {5, 13, false, {13, 12, 11, 10, 0, 0, 0}},
};

// Writes one Toto record per entry of kPools. Association 5 gets a stake of 1.0 per row in CHF and
// the others get 0.5 in EUR. Flags are written as "t" or "f" into the width-1 text columns.
void FillPoolSettings(tdb::TTdbCatalog& catalog) {
  RecordWriter toto(OpenTable(catalog, "Toto", {}));
  for (const PoolSettings& p : kPools) {
    toto.Int("ID_Verband", p.Association)
        .Float("Einsatz_pro_Reihe", p.Association == 5 ? 1.0 : 0.5)
        .Text("Waehrung", p.Association == 5 ? "CHF" : "EUR")
        .Int("Anzahl_Spiele", p.Games)
        .Text("Zusatzspiel", p.AdditionalGame ? "t" : "f");
    // Each pass writes both the count and the _Zs flag of one rank. For Austria this gives Rang_1
    // to Rang_4 as 12, 11, 10 and 9, and Rang_5 to Rang_7 as 0, each with flag "f".
    for (int r = 1; r <= 7; ++r) {
      toto.Int("Rang_" + std::to_string(r), p.Ranks[r - 1]);
      toto.Text("Rang_" + std::to_string(r) + "_Zs", "f");
    }
    // Print positions in half-millimetres of an A4 page: twelve row columns side by
    // side, fifteen game lines below each other.
    toto.Int("S77_Ab_links", 40).Int("S77_Ab_oben", 520).Int("S6_Ab_links", 200).Int("S6_Ab_oben", 520);
    // Offsets grow linearly with i. For i = 15 this gives Reihe_15_Ab_links = 30 + 14·32 = 478 and
    // Tipp_15_Ab_oben = 120 + 14·24 = 456.
    for (int i = 1; i <= 15; ++i) {
      toto.Int("Reihe_" + TwoDigits(i) + "_Ab_links", 30 + (i - 1) * 32);
      toto.Int("Tipp_" + TwoDigits(i) + "_Ab_oben", 120 + (i - 1) * 24);
    }
    toto.Int("Abstand_102", 8).Text("Folge_102", "t").Int("Schriftgroesse", 10)
        .Int("Reihenbegrenzung", 100).Int("Zeitbegrenzung", 60).Text("Sicherheit", "t").Append();
  }
}

// Writes the single Wahl record, encrypted under WahlPassword. Association 3 is preselected. An
// IsoWeekday value of 4 or more selects draw 1, and a lower value selects draw 2. The week comes
// from IsoWeekOf, while the year is today's calendar year.
void FillSelection(tdb::TTdbCatalog& catalog, const tdb::TTdbDate& today, const std::string& leagueDir) {
  const int weekday = IsoWeekday(today);
  RecordWriter wahl(OpenTable(catalog, "Wahl", WahlPassword()));
  wahl.Int("ID_Verband", 3)
      .Int("Jahr_aktuell", today.Year)
      .Int("Woche_aktuell", IsoWeekOf(today).Week)
      .Int("ID_Ziehung", weekday >= 4 ? 1 : 2)
      .Int("ID_Tendenz", 1)
      .Int("ID_Allgorithmus", 1)
      .Int("ID_Gruppe", 1)
      .Text("Verzeichnis_FX", leagueDir)
      .Text("Anwendung_Caption", "Toto  -  Systemtipps, Reihenkürzung und Auswertung")
      .Text("powered_by", "")
      .Text("Software_fuer", "Software für Toto-Systeme und Ligaverwaltung")
      .Text("Web_Portal", "www.toto-system.example")
      .Text("Web_Partner", "www.fixtura.example")
      .Append();
}

}  // namespace

// The lookup tables are filled first. This means the ids that the Toto and Wahl records refer to
// (association 3, draws 1 and 2, group 1) already exist when those records are appended.
void FillTotoData(tdb::TTdbCatalog& catalog, const tdb::TTdbDate& today, const std::string& leagueDir) {
  FillLookups(catalog);
  FillPoolSettings(catalog);
  FillSelection(catalog, today, leagueDir);
}

}  // namespace toto::provision
