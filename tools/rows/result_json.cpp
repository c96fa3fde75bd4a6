/*
 * Builds the JSON the command writes: always the row count, and, when a reduction result is
 * passed, one object per picked row plus the "Abgebrochen" flag. Ergebnis_schreiben is the entry
 * point; Reihe_schreiben turns each picked row into its tips by position, the game mapping that
 * Reihe_umsetzen derives from the input's Rangfolge and Zusatzspiel flag, and one security entry
 * per rank.
 */
#include "tools/rows/result_json.h"

#include "rows/stored_row.h"

namespace toto::rows::werkzeug {
namespace {

using nlohmann::json;

template <typename T>
json Oder_null(const std::optional<T>& wert) {
  // An empty optional becomes JSON null instead of a missing key, so every row object carries the
  // same set of keys.
  return wert ? json(*wert) : json(nullptr);
}

json Reihe_schreiben(const Eingabe& eingabe, const Gewaehlte_Reihe& r) {
  const int N = eingabe.Einstellungen.Anzahl_Spiele;
  json tipps = json::array();
  // One entry per position from 1 through N, so the array's length always equals Anzahl_Spiele
  // from the settings.
  for (int p = 1; p <= N; ++p) tipps.push_back(Rang_an(r.Tipps, p));
  const auto gespeichert = Reihe_umsetzen(r.Tipps, eingabe.Rangfolge, N, eingabe.Zusatzspiel);
  json tipp_spiel = json::array();
  for (const auto& t : gespeichert.Tipp_Spiel) tipp_spiel.push_back(Oder_null(t));
  json sicherheit = json::array();
  for (const auto& w : r.Sicherheit) {
    // Each security entry keeps its rank's fields; an unset Sicherheit or hit bound is written as
    // null.
    sicherheit.push_back({{"Rang", w.Rang},
                          {"Richtige", w.Richtige},
                          {"Sicherheit", w.Sicherheit ? json(static_cast<int64_t>(*w.Sicherheit)) : json(nullptr)},
                          {"Treffer_Min", Oder_null(w.Treffer_Min)},
                          {"Treffer_Max", Oder_null(w.Treffer_Max)}});
  }
  return {{"Reihe", r.Nummer},
          {"Systemreihe", r.Systemreihe},
          {"Tipps", tipps},
          {"Tipp_Spiel", tipp_spiel},
          {"Zusatzspiel", Oder_null(gespeichert.Zusatzspiel)},
          {"Sicherheit", sicherheit}};
}

}  // namespace

json Ergebnis_schreiben(const Eingabe& eingabe, int32_t anzahl_reihen, const Kuerzungsergebnis* kuerzung) {
  json ausgabe = {{"Anzahl_Reihen", anzahl_reihen}};
  // Count mode passes nullptr, so the output then holds only Anzahl_Reihen, without the Reihen and
  // Abgebrochen keys.
  if (kuerzung == nullptr) return ausgabe;
  json reihen = json::array();
  for (const auto& r : kuerzung->Reihen) reihen.push_back(Reihe_schreiben(eingabe, r));
  ausgabe["Reihen"] = std::move(reihen);
  ausgabe["Abgebrochen"] = kuerzung->Abgebrochen;
  return ausgabe;
}

}  // namespace toto::rows::werkzeug
