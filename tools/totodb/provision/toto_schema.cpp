// The Toto database's tables. Keys are ascending over the columns listed; the two
// further indexes give the orders the program reads: the games of a pool by falling
// tendency (ties by game number, so the additional game with tendency 0 comes last),
// and the system rows with the most basic tips first, then the most second tips, then
// by row number.
#include <string>

#include "tools/totodb/provision/schemas.h"

namespace toto::provision {
namespace {

using K = ColumnKind;

// Each helper builds one column of a fixed kind. Width is nonzero only for Text columns, and
// Required defaults to false except for F64, which cannot be required.
ColumnSchema I16(std::string name, bool required = false) { return {std::move(name), K::Int16, 0, required}; }
ColumnSchema I32(std::string name, bool required = false) { return {std::move(name), K::Int32, 0, required}; }
ColumnSchema F64(std::string name) { return {std::move(name), K::Float64, 0, false}; }
ColumnSchema Txt(std::string name, int width, bool required = false) {
  return {std::move(name), K::Text, width, required};
}

// Appends `make(name)` for prefix + number + suffix over first … last.
template <typename Make>
void Numbered(std::vector<ColumnSchema>& columns, const std::string& prefix, int first, int last,
              const std::string& suffix, Make make, bool twoDigits) {
  // Builds one name per number. With "Reihe_", 1 to 15, "_Ab_links" and twoDigits set, it yields
  // "Reihe_01_Ab_links" through "Reihe_15_Ab_links". Without twoDigits it yields plain numbers,
  // such as "Rang_1".
  for (int i = first; i <= last; ++i)
    columns.push_back(make(prefix + (twoDigits ? TwoDigits(i) : std::to_string(i)) + suffix));
}

// These key lists use ", " separators, which KeyColumns splits. They also serve directly as
// primary-key and index specifications. kRows and kSystem extend the pool key with tendency and
// then either algorithm or group.
const std::string kPool = "ID_Verband, Jahr, Woche, ID_Ziehung";
const std::string kRows = kPool + ", ID_Tendenz, ID_Allgorithmus";
const std::string kSystem = kPool + ", ID_Tendenz, ID_Gruppe";

// Turns a comma list into required Int16 columns. For example, kRows yields six columns. Spaces
// after a comma are skipped, but spaces before a comma stay in the name. An empty list yields no
// columns.
std::vector<ColumnSchema> KeyColumns(const std::string& names) {
  std::vector<ColumnSchema> columns;
  std::size_t start = 0;
  while (start < names.size()) {
    std::size_t end = names.find(',', start);
    if (end == std::string::npos) end = names.size();
    columns.push_back(I16(names.substr(start, end - start), true));
    // When the last name ends at names.size(), start becomes size + 1 and the loop stops.
    start = end + 1;
    while (start < names.size() && names[start] == ' ') ++start;
  }
  return columns;
}

// Builds the tables in a fixed order. First come the lookup tables, then Wahl and Toto, then the
// tables keyed by pool, and finally the three tables that are not keyed by pool.
std::vector<TableSchema> Build() {
  std::vector<TableSchema> t;
  t.push_back({"Verband", {I16("ID_Verband", true), Txt("Verband", 35), Txt("Kuerzel", 5), {"Information", K::Memo, 0, false}},
               "ID_Verband", {}, TableProtection::None});
  t.push_back({"Jahr", {I32("ID_Jahr", true), Txt("Jahr", 4)}, "ID_Jahr", {}, TableProtection::None});
  t.push_back({"Woche", {I16("ID_Woche", true), Txt("Woche", 9, true)}, "ID_Woche", {}, TableProtection::None});
  t.push_back({"Ziehung", {I16("ID_Ziehung", true), Txt("Ziehung", 5, true)}, "ID_Ziehung", {}, TableProtection::None});
  t.push_back({"Gruppe", {I16("ID_Gruppe", true), Txt("Gruppe", 5, true)}, "ID_Gruppe", {}, TableProtection::None});

  // Wahl has no primary key and is encrypted with the Wahl password. FillSelection writes its only
  // record.
  t.push_back({"Wahl",
               {I16("ID_Verband", true), I16("Jahr_aktuell", true), I16("Woche_aktuell", true),
                I16("ID_Ziehung", true), I16("ID_Tendenz", true), I16("ID_Allgorithmus", true),
                I16("ID_Gruppe", true), I32("ID_Spp_aktuell"), Txt("Verzeichnis_FX", 250),
                Txt("Anwendung_Caption", 150), Txt("powered_by", 150), Txt("Software_fuer", 150),
                Txt("Web_Portal", 25), Txt("Web_Partner", 25)},
               "", {}, TableProtection::Wahl});

  // The column names must match the ones FillPoolSettings writes. The order is: the five fixed
  // columns, Rang_1 to Rang_7, the seven _Zs flags, the four form positions, 15 Reihe offsets, 15
  // Tipp offsets and six trailing columns, 59 columns in all.
  TableSchema toto{"Toto",
                   {I16("ID_Verband", true), F64("Einsatz_pro_Reihe"), Txt("Waehrung", 7), I16("Anzahl_Spiele"),
                    Txt("Zusatzspiel", 1)},
                   "ID_Verband", {}, TableProtection::None};
  Numbered(toto.Columns, "Rang_", 1, 7, "", [](std::string n) { return I16(n); }, false);
  Numbered(toto.Columns, "Rang_", 1, 7, "_Zs", [](std::string n) { return Txt(n, 1); }, false);
  for (const char* name : {"S77_Ab_links", "S77_Ab_oben", "S6_Ab_links", "S6_Ab_oben"}) toto.Columns.push_back(I16(name));
  Numbered(toto.Columns, "Reihe_", 1, 15, "_Ab_links", [](std::string n) { return I16(n); }, true);
  Numbered(toto.Columns, "Tipp_", 1, 15, "_Ab_oben", [](std::string n) { return I16(n); }, true);
  toto.Columns.insert(toto.Columns.end(), {I16("Abstand_102"), Txt("Folge_102", 1), I16("Schriftgroesse"),
                                           I32("Reihenbegrenzung"), I32("Zeitbegrenzung"), Txt("Sicherheit", 1)});
  t.push_back(std::move(toto));

  // The four pool key columns come first because KeyColumns builds them. The primary key adds
  // Nr_Spiel_Toto. The "-" in the index specification makes Tendenz_Sortierung fall within each
  // pool.
  TableSchema spiele{"Spiele", KeyColumns(kPool), kPool + ", Nr_Spiel_Toto",
                     {{"Index_Sortierung_Tendenz", kPool + ", -Tendenz_Sortierung, Nr_Spiel_Toto"}},
                     TableProtection::None};
  spiele.Columns.insert(spiele.Columns.end(),
                        {I16("Nr_Spiel_Toto", true), I16("Nr_Reihenfolge"), I32("ID_Spielpaarung"),
                         I32("ID_Heimmannschaft"), Txt("Heimmannschaft", 35), I32("ID_Auswmannschaft"),
                         Txt("Auswmannschaft", 35), I16("Tendenz_1"), I16("Tendenz_0"), I16("Tendenz_2"),
                         I16("Tendenz_Sortierung"), I16("Totoergebnis")});
  t.push_back(std::move(spiele));

  // Adds Nr_Reihenfolge to the system key, so each group of a tendency holds an ordered list of
  // games.
  TableSchema system{"System", KeyColumns(kSystem), kSystem + ", Nr_Reihenfolge", {}, TableProtection::None};
  system.Columns.insert(system.Columns.end(), {I16("Nr_Reihenfolge", true), I16("Nr_Spiel_Toto", true),
                                               I16("Tipp_1_Min"), I16("Tipp_2_Max"), I16("Tipp_3_Max")});
  t.push_back(std::move(system));

  // Its primary key is exactly kSystem, so there is at most one record per pool, tendency and
  // group.
  TableSchema systemGr{"System_Gr", KeyColumns(kSystem), kSystem, {}, TableProtection::None};
  systemGr.Columns.insert(systemGr.Columns.end(),
                          {I16("Gruppe_von_Spiel", true), I16("Gruppe_bis_Spiel", true), Txt("Fehler", 1)});
  t.push_back(std::move(systemGr));

  // Holds one row count per pool, tendency and algorithm.
  TableSchema anzahl{"Anzahl", KeyColumns(kRows), kRows, {}, TableProtection::None};
  anzahl.Columns.insert(anzahl.Columns.end(), {I32("Anzahl_Reihen"), Txt("Anzeige_Reihen", 1)});
  t.push_back(std::move(anzahl));

  // Row numbers within each pool, tendency and algorithm, with 14 tip columns, Tipp_Spiel_01 to
  // Tipp_Spiel_14.
  TableSchema reihen{"Reihen", KeyColumns(kRows), kRows + ", Reihe", {}, TableProtection::None};
  reihen.Columns.push_back(I32("Reihe", true));
  Numbered(reihen.Columns, "Tipp_Spiel_", 1, 14, "", [](std::string n) { return I16(n); }, true);
  reihen.Columns.insert(reihen.Columns.end(), {I16("Zusatzspiel"), I16("Richtige")});
  t.push_back(std::move(reihen));

  TableSchema sicherheit{"Sicherheit", KeyColumns(kRows), kRows + ", Reihe, Rang", {}, TableProtection::None};
  sicherheit.Columns.insert(sicherheit.Columns.end(), {I32("Reihe", true), I16("Rang", true), F64("Sicherheit"),
                                                       I32("Treffer_Min"), I32("Treffer_Max")});
  t.push_back(std::move(sicherheit));

  // The rank is part of the key as a width-2 text column, unlike the Int16 ranks in Toto and
  // Sicherheit.
  TableSchema gewinn{"Gewinn", KeyColumns(kPool), kPool + ", Rang", {}, TableProtection::None};
  gewinn.Columns.insert(gewinn.Columns.end(), {Txt("Rang", 2, true), I32("Anzahl"), F64("Gewinn")});
  t.push_back(std::move(gewinn));

  // Keyed only by row number. Index_Anzahl gives the order of most basic tips first, then most
  // second tips, then by row.
  TableSchema wo{"Reihen_Wo", {I32("Reihe", true), I16("Anzahl_Grundtipp", true), I16("Anzahl_2_Tipp", true)},
                 "Reihe", {{"Index_Anzahl", "-Anzahl_Grundtipp, -Anzahl_2_Tipp, Reihe"}}, TableProtection::None};
  Numbered(wo.Columns, "Tipp_Spiel_", 1, 14, "", [](std::string n) { return I16(n); }, true);
  wo.Columns.push_back(I16("Zusatzspiel"));
  // Adds eight Int32 columns, Richtige_07 to Richtige_14.
  Numbered(wo.Columns, "Richtige_", 7, 14, "", [](std::string n) { return I32(n); }, true);
  wo.Columns.insert(wo.Columns.end(), {I16("Richtige_Max"), I32("Tipp_Abdeckung")});
  t.push_back(std::move(wo));

  TableSchema ku{"Reihen_Ku", {I32("Reihe", true)}, "Reihe", {}, TableProtection::None};
  Numbered(ku.Columns, "Tipp_Spiel_", 1, 14, "", [](std::string n) { return I16(n); }, true);
  t.push_back(std::move(ku));

  // Team names here have width 25, against 35 in Spiele.
  t.push_back({"Spiele_FX",
               {I16("Spielnummer_sortiert", true), I16("Spielnummer"), {"Datum", K::Date, 0, false},
                I32("ID_Spielpaarung"), I32("ID_Heimmannschaft"), Txt("Heimmannschaft", 25), Txt("Trennstrich", 1),
                I32("ID_Auswmannschaft"), Txt("Auswmannschaft", 25), I16("Tendenz_1"), I16("Tendenz_0"),
                I16("Tendenz_2"), I16("Totoergebnis")},
               "Spielnummer_sortiert", {}, TableProtection::None});
  return t;
}

// Builds the three league tables. Spielpaarung's id is an AutoInc column and Index_Datum orders it
// by date. Mannschaft is encrypted with the Mannschaft password.
std::vector<TableSchema> BuildLeague() {
  std::vector<TableSchema> t;
  t.push_back({"Spielpaarung",
               {I16("ID_Sportart"), I16("ID_Verband"), I32("ID_Wettbewerb"), I16("ID_Spielserie"), I16("ID_Modus"),
                I16("ID_Spieltag"), {"Datum", K::Date, 0, false}, {"ID_Spielpaarung", K::AutoInc, 0, true},
                Txt("Unzuverlaessig", 1), Txt("Neutral", 1), I32("ID_Heimmannschaft"), I32("ID_Auswmannschaft"),
                I16("Heimtore"), I16("Auswtore"), I16("VE_Heimtore"), I16("VE_Auswtore"), Txt("VE", 4),
                Txt("Ergebnis", 1)},
               "ID_Spielpaarung", {{"Index_Datum", "Datum, ID_Wettbewerb"}}, TableProtection::None});
  t.push_back({"Estimations",
               {I32("ID_Spielpaarung", true), Txt("Estimations_Quote", 1, true), F64("Heimsieg"), F64("Unentschieden"),
                F64("Auswaertssieg"), F64("Heimsieg_Hc1"), F64("Unentschieden_Hc1"), F64("Auswaertssieg_Hc1"),
                F64("Tore_kl15"), F64("Tore_kl25"), F64("Tore_gr25"), F64("Tore_gr35"), F64("Tore_ggb11")},
               "ID_Spielpaarung, Estimations_Quote", {}, TableProtection::None});
  t.push_back({"Mannschaft",
               {I16("ID_Sportart"), I16("ID_Verband"), I32("ID_Mannschaft", true), Txt("Mannschaft", 35),
                Txt("Mannschaft_2", 35), Txt("Parsen_1", 35), Txt("Parsen_2", 35), Txt("Mannschaft_OK", 1),
                {"Information", K::Memo, 0, false}, Txt("Internet", 50), Txt("Internet_Wiki_Deutsch", 200),
                Txt("Internet_Wiki_Englisch", 200), {"Datum_letzte_Aenderung", K::Date, 0, false}},
               "ID_Mannschaft", {}, TableProtection::Mannschaft});
  return t;
}

}  // namespace

// The function-local static is built on the first call, and its initialization is thread-safe
// since C++11. Every call returns the same vector.
const std::vector<TableSchema>& TotoSchema() {
  static const std::vector<TableSchema> schema = Build();
  return schema;
}

// This works the same way as TotoSchema, but for the league tables.
const std::vector<TableSchema>& LeagueSchema() {
  static const std::vector<TableSchema> schema = BuildLeague();
  return schema;
}

}  // namespace toto::provision
