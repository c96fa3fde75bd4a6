#include "app/data/table_declarations.h"

#include <cstdio>

namespace toto::data {
namespace {

using F = TFeld_Deklaration;
using A = TFeldart;

F S(const char* spalte) { return {spalte, A::Smallint}; }
F I(const char* spalte) { return {spalte, A::Integer}; }
F T(const char* spalte, int groesse) { return {spalte, A::Text, groesse}; }

// Appends `art` fields named prefix + "01" … (two digits) or prefix + "1" …, + suffix.
void Reihe(std::vector<F>& felder, const char* prefix, int von, int bis, const char* suffix, F muster,
           bool zweistellig) {
  // If von is greater than bis, nothing is appended. For example, ("Rang_", 1, 7, "_Zs", not
  // two-digit) gives Rang_1_Zs … Rang_7_Zs, and ("Reihe_", 1, 15, "_Ab_links", two-digit) gives
  // Reihe_01_Ab_links … Reihe_15_Ab_links.
  for (int i = von; i <= bis; ++i) {
    // Eight bytes leave room for the numbers used here (at most 15), and snprintf truncates rather
    // than writing past the buffer.
    char nummer[8];
    std::snprintf(nummer, sizeof nummer, zweistellig ? "%02d" : "%d", i);
    // muster is a by-value copy, so only its name changes from step to step. Kind, size and the
    // calculated flag carry over to every appended field.
    muster.Spalte = std::string(prefix) + nummer + suffix;
    felder.push_back(muster);
  }
}

// The leading block is taken by value, so the shared lists such as kPool are never changed. The
// result is that block followed by mehr, in order.
std::vector<F> Mit(std::vector<F> felder, std::initializer_list<F> mehr) {
  felder.insert(felder.end(), mehr);
  return felder;
}

const std::vector<F> kPool = {S("ID_Verband"), S("Jahr"), S("Woche"), S("ID_Ziehung")};
// kAuswahl and kSystemAuswahl repeat the four pool columns and differ only in their last column.
// They rely on kPool being initialised first, which holds because it is defined earlier in this
// file.
const std::vector<F> kAuswahl = Mit(kPool, {S("ID_Tendenz"), S("ID_Allgorithmus")});
const std::vector<F> kSystemAuswahl = Mit(kPool, {S("ID_Tendenz"), S("ID_Gruppe")});

std::vector<F> Toto() {
  std::vector<F> f = {S("ID_Verband"), {"Einsatz_pro_Reihe", A::Float}, T("Waehrung", 7), S("Anzahl_Spiele"),
                      T("Zusatzspiel", 1)};
  // Seven smallint ranks come first, then their seven one-character "_Zs" flags. These are the
  // names the general options window binds for each rank.
  Reihe(f, "Rang_", 1, 7, "", S(""), false);
  Reihe(f, "Rang_", 1, 7, "_Zs", T("", 1), false);
  f.insert(f.end(), {S("S77_Ab_links"), S("S77_Ab_oben"), S("S6_Ab_links"), S("S6_Ab_oben")});
  // These thirty names are the fields behind the fifteen-column print-position grids.
  Reihe(f, "Reihe_", 1, 15, "_Ab_links", S(""), true);
  Reihe(f, "Tipp_", 1, 15, "_Ab_oben", S(""), true);
  f.insert(f.end(), {S("Abstand_102"), T("Folge_102", 1), S("Schriftgroesse"), I("Reihenbegrenzung"),
                     I("Zeitbegrenzung"), T("Sicherheit", 1)});
  return f;
}

std::vector<F> Spiele() {
  std::vector<F> f = Mit(kPool, {S("Nr_Spiel_Toto"), S("Nr_Reihenfolge"), I("ID_Spielpaarung"),
                                 I("ID_Heimmannschaft"), T("Heimmannschaft", 35), I("ID_Auswmannschaft"),
                                 T("Auswmannschaft", 35), S("Tendenz_1"), S("Tendenz_0"), S("Tendenz_2"),
                                 S("Tendenz_Sortierung"), S("Totoergebnis")});
  // Trennstrich and the three Toto_n_Tipp fields are marked calculated, so they come after every
  // stored column.
  f.push_back({"Trennstrich", A::Text, 20, true});
  for (const char* tipp : {"Toto_1_Tipp", "Toto_2_Tipp", "Toto_3_Tipp"}) f.push_back({tipp, A::Integer, 0, true});
  return f;
}

std::vector<F> Reihen() {
  std::vector<F> f = Mit(kAuswahl, {I("Reihe")});
  Reihe(f, "Tipp_Spiel_", 1, 14, "", S(""), true);
  f.insert(f.end(), {S("Zusatzspiel"), S("Richtige")});
  return f;
}

std::vector<F> Reihen_Wo() {
  std::vector<F> f = {I("Reihe"), S("Anzahl_Grundtipp"), S("Anzahl_2_Tipp")};
  Reihe(f, "Tipp_Spiel_", 1, 14, "", S(""), true);
  f.push_back(S("Zusatzspiel"));
  // Two-digit numbering gives Richtige_07 … Richtige_14, eight integer columns.
  Reihe(f, "Richtige_", 7, 14, "", I(""), true);
  f.insert(f.end(), {S("Richtige_Max"), I("Tipp_Abdeckung")});
  return f;
}

std::vector<F> Reihen_Ku() {
  std::vector<F> f = {I("Reihe")};
  Reihe(f, "Tipp_Spiel_", 1, 14, "", S(""), true);
  return f;
}

std::vector<TTabellen_Deklaration> Alle() {
  // Most tables open with the primary index. Wahl has none, and Reihen_Wo uses Index_Anzahl.
  // Jahr's empty list means its fields come from the table itself.
  const std::string primaer = "sys_primary";
  return {
      {"Verband", primaer, {S("ID_Verband"), T("Verband", 35), T("Kuerzel", 5), {"Information", A::Memo}}},
      {"Woche", primaer, {S("ID_Woche"), T("Woche", 9)}},
      {"Jahr", primaer, {}},
      {"Wahl",
       "",
       {S("ID_Verband"), S("Jahr_aktuell"), S("Woche_aktuell"), S("ID_Ziehung"), S("ID_Tendenz"),
        S("ID_Allgorithmus"), S("ID_Gruppe"), I("ID_Spp_aktuell"), T("Verzeichnis_FX", 250),
        T("Anwendung_Caption", 150), T("powered_by", 150), T("Software_fuer", 150), T("Web_Portal", 25),
        T("Web_Partner", 25)}},
      {"Ziehung", primaer, {S("ID_Ziehung"), T("Ziehung", 5)}},
      {"Gruppe", primaer, {S("ID_Gruppe"), T("Gruppe", 5)}},
      {"Toto", primaer, Toto()},
      {"Anzahl", primaer, Mit(kAuswahl, {I("Anzahl_Reihen"), T("Anzeige_Reihen", 1)})},
      {"Spiele", primaer, Spiele()},
      {"Reihen", primaer, Reihen()},
      {"Reihen_Wo", "Index_Anzahl", Reihen_Wo()},
      {"Reihen_Ku", primaer, Reihen_Ku()},
      {"Gewinn", primaer, Mit(kPool, {T("Rang", 2), I("Anzahl"), {"Gewinn", A::Float}, {"Mal", A::Text, 20, true}})},
      {"Sicherheit", primaer,
       Mit(kAuswahl, {I("Reihe"), S("Rang"), {"Sicherheit", A::Float}, I("Treffer_Min"), I("Treffer_Max")})},
      {"System", primaer,
       Mit(kSystemAuswahl, {S("Nr_Reihenfolge"), S("Nr_Spiel_Toto"), S("Tipp_1_Min"), S("Tipp_2_Max"),
                            S("Tipp_3_Max")})},
      {"System_Gr", primaer, Mit(kSystemAuswahl, {S("Gruppe_von_Spiel"), S("Gruppe_bis_Spiel"), T("Fehler", 1)})},
      {"Spiele_FX", primaer,
       {S("Spielnummer_sortiert"), S("Spielnummer"), {"Datum", A::Datum}, I("ID_Spielpaarung"),
        I("ID_Heimmannschaft"), T("Heimmannschaft", 25), T("Trennstrich", 1), I("ID_Auswmannschaft"),
        T("Auswmannschaft", 25), S("Tendenz_1"), S("Tendenz_0"), S("Tendenz_2"), S("Totoergebnis")}},
  };
}

}  // namespace

const std::vector<TTabellen_Deklaration>& Toto_Tabellen() {
  // The function-local static is built by Alle on the first call only, and C++ initialises it just
  // once even with concurrent callers.
  static const std::vector<TTabellen_Deklaration> tabellen = Alle();
  return tabellen;
}

}  // namespace toto::data
