/*
 * Turns parsed JSON into an Eingabe, checking every field and throwing Eingabefehler with a dotted
 * path such as "Gruppen[2].Grenzen[0].Nr_Reihenfolge". System_lesen rejects unknown top-level
 * keys, reads the mode and Anzahl_Spiele, then the positions, which need that count, then the
 * groups with their bounds, and last the reduction settings. The helpers treat an absent field and
 * a null field alike, and Im and Element build the paths that the messages name.
 */
#include "tools/rows/system_json.h"

#include <initializer_list>
#include <optional>
#include <set>

#include "rows/input_error.h"

namespace toto::rows::werkzeug {
namespace {

using nlohmann::json;

// An empty path gives the bare field, so top-level names carry no leading dot: Im("", "Rang") is
// "Rang", Im("Gruppen[0]", "Grenzen") is "Gruppen[0].Grenzen".
std::string Im(const std::string& pfad, const std::string& feld) {
  return pfad.empty() ? feld : pfad + "." + feld;
}

std::string Element(const std::string& pfad, size_t i) { return pfad + "[" + std::to_string(i) + "]"; }

// Rejects a value that is not an object, and any key whose name does not equal one of felder
// exactly (case-sensitive).
void Nur_bekannte(const json& objekt, const std::string& pfad, std::initializer_list<const char*> felder) {
  if (!objekt.is_object()) throw Eingabefehler(pfad.empty() ? "(input)" : pfad, "must be an object");
  for (const auto& [name, wert] : objekt.items()) {
    bool bekannt = false;
    for (const char* f : felder) bekannt |= name == f;
    if (!bekannt) throw Eingabefehler(Im(pfad, name), "unknown field");
  }
}

// A whole number in [von, bis]; the message shows the value as written, also one
// beyond the 64-bit range.
int64_t Ganzzahl_pruefen(const json& wert, const std::string& name, int64_t von, int64_t bis,
                         const char* art = "must be a whole number") {
  if (!wert.is_number_integer()) throw Eingabefehler(name, art);
  // An unsigned value above INT64_MAX would not fit get<int64_t>, so it is clamped and flagged as
  // out of range; the message still shows the written value through dump(), for example
  // 18446744073709551615.
  const bool zu_gross = wert.is_number_unsigned() && wert.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX);
  const int64_t v = zu_gross ? INT64_MAX : wert.get<int64_t>();
  if (zu_gross || v < von || v > bis) {
    throw Eingabefehler(name, "must lie between " + std::to_string(von) + " and " +
                                  std::to_string(bis) + ", is " + wert.dump());
  }
  return v;
}

// An integer in [von, bis]; absent or null gives the default when there is one.
std::optional<int64_t> Ganzzahl(const json& objekt, const std::string& pfad, const char* feld,
                                int64_t von, int64_t bis, bool pflicht) {
  const std::string name = Im(pfad, feld);
  // Absent and null both count as missing: a required field throws, an optional one yields nullopt
  // for the caller's value_or.
  if (!objekt.contains(feld) || objekt[feld].is_null()) {
    if (pflicht) throw Eingabefehler(name, "is required");
    return std::nullopt;
  }
  return Ganzzahl_pruefen(objekt[feld], name, von, bis);
}

bool Wahrheitswert(const json& objekt, const char* feld) {
  if (!objekt.contains(feld) || objekt[feld].is_null()) return false;
  if (!objekt[feld].is_boolean()) throw Eingabefehler(feld, "must be true or false");
  return objekt[feld].get<bool>();
}

const json& Liste(const json& objekt, const std::string& pfad, const char* feld) {
  // A static empty array lets an absent list be returned by reference; callers then loop zero
  // times.
  static const json leer = json::array();
  if (!objekt.contains(feld) || objekt[feld].is_null()) return leer;
  if (!objekt[feld].is_array()) throw Eingabefehler(Im(pfad, feld), "must be a list");
  return objekt[feld];
}

void Positionen_lesen(const json& eingabe, int N, Eingabe& e) {
  const json& positionen = Liste(eingabe, "", "Positionen");
  // The count must equal N exactly; an absent Positionen is read as an empty list and so fails
  // this check too.
  if (static_cast<int>(positionen.size()) != N) {
    throw Eingabefehler("Positionen", "must hold one entry per game (" + std::to_string(N) +
                                          "), holds " + std::to_string(positionen.size()));
  }
  std::set<int64_t> spiele;
  for (size_t i = 0; i < positionen.size(); ++i) {
    const std::string pfad = Element("Positionen", i);
    const json& p = positionen[i];
    Nur_bekannte(p, pfad, {"Spiel", "Tendenz_1", "Tendenz_0", "Tendenz_2"});
    const int position = static_cast<int>(i) + 1;
    // Spiel defaults to the 1-based position, so the third entry without Spiel is game 3; a
    // defaulted number still counts for duplicates, so entry 1 with Spiel 2 and entry 2 without
    // Spiel both claim game 2 and fail.
    const int64_t spiel = Ganzzahl(p, pfad, "Spiel", 1, Max_Spielnummer, false).value_or(position);
    if (!spiele.insert(spiel).second) {
      throw Eingabefehler(Im(pfad, "Spiel"), "game " + std::to_string(spiel) + " is at two positions");
    }
    // Each tendency is an integer from 0 to 100; absent or null is passed on as nullopt.
    auto tendenz = [&](const char* feld) -> std::optional<int32_t> {
      const auto v = Ganzzahl(p, pfad, feld, 0, 100, false);
      return v ? std::optional<int32_t>(static_cast<int32_t>(*v)) : std::nullopt;
    };
    e.Rangfolge.Tipp_Rangfolge(static_cast<int>(spiel), position, tendenz("Tendenz_1"),
                               tendenz("Tendenz_0"), tendenz("Tendenz_2"));
  }
}

void Gruppen_lesen(const json& eingabe, Eingabe& e) {
  const json& gruppen = Liste(eingabe, "", "Gruppen");
  std::set<int64_t> gesehen;
  for (size_t i = 0; i < gruppen.size(); ++i) {
    const std::string pfad = Element("Gruppen", i);
    const json& g = gruppen[i];
    Nur_bekannte(g, pfad, {"ID_Gruppe", "Gruppe_von_Spiel", "Gruppe_bis_Spiel", "Grenzen"});
    // Dereferencing is sound because a required field that is missing has already thrown.
    const int gruppe = static_cast<int>(*Ganzzahl(g, pfad, "ID_Gruppe", 1, Max_Gruppen, true));
    if (!gesehen.insert(gruppe).second) {
      throw Eingabefehler(Im(pfad, "ID_Gruppe"), "group " + std::to_string(gruppe) + " appears twice");
    }
    // Absent bounds become Keine_Grenze; written values may range from -1 to Max_Positionen.
    const auto von = Ganzzahl(g, pfad, "Gruppe_von_Spiel", -1, Max_Positionen, false);
    const auto bis = Ganzzahl(g, pfad, "Gruppe_bis_Spiel", -1, Max_Positionen, false);
    e.System.Gruppe_setzen(gruppe, static_cast<int32_t>(von.value_or(Keine_Grenze)),
                           static_cast<int32_t>(bis.value_or(Keine_Grenze)));
    const json& grenzen = Liste(g, pfad, "Grenzen");
    std::set<int64_t> positionen;
    for (size_t j = 0; j < grenzen.size(); ++j) {
      const std::string gpfad = Element(Im(pfad, "Grenzen"), j);
      const json& b = grenzen[j];
      Nur_bekannte(b, gpfad, {"Nr_Reihenfolge", "Tipp_1_Min", "Tipp_2_Max", "Tipp_3_Max"});
      // Each group keeps its own set, so the same position may appear in different groups but only
      // once within one group.
      const int position = static_cast<int>(*Ganzzahl(b, gpfad, "Nr_Reihenfolge", 1, Max_Positionen, true));
      if (!positionen.insert(position).second) {
        throw Eingabefehler(Im(gpfad, "Nr_Reihenfolge"),
                            "position " + std::to_string(position) + " appears twice in the group");
      }
      const std::pair<const char*, Grenze> arten[] = {{"Tipp_1_Min", Grenze::Tipp_1_Min},
                                                      {"Tipp_2_Max", Grenze::Tipp_2_Max},
                                                      {"Tipp_3_Max", Grenze::Tipp_3_Max}};
      for (const auto& [feld, art] : arten) {
        // Only the bounds that are present reach Grenze_setzen; an absent or null field sets
        // nothing.
        const auto wert = Ganzzahl(b, gpfad, feld, -1, Max_Positionen, false);
        if (wert) e.System.Grenze_setzen(gruppe, position, art, static_cast<int32_t>(*wert));
      }
    }
  }
}

}  // namespace

// Library exceptions become Eingabefehler of the field "(input)"; the specific catches stand
// before json::exception, which would otherwise catch them first.
json Json_parsen(const std::string& text) {
  try {
    return json::parse(text);
  } catch (const json::parse_error& fehler) {
    throw Eingabefehler("(input)", std::string("not valid JSON: ") + fehler.what());
  } catch (const json::out_of_range& fehler) {
    // A number beyond the range of a double, wherever it stands.
    throw Eingabefehler("(input)", std::string("holds a number out of range: ") + fehler.what());
  } catch (const json::exception& fehler) {
    throw Eingabefehler("(input)", std::string("cannot be read as JSON: ") + fehler.what());
  }
}

Eingabe System_lesen(const json& eingabe) {
  Nur_bekannte(eingabe, "",
               {"Modus", "Anzahl_Spiele", "Zusatzspiel", "Positionen", "Gruppen", "Reihenbegrenzung",
                "Sicherheit", "Rang"});
  Eingabe e;
  // An absent or null Modus keeps the default Kuerzen.
  if (eingabe.contains("Modus") && !eingabe["Modus"].is_null()) {
    const json& modus = eingabe["Modus"];
    if (modus == "zaehlen") {
      e.Art = Modus::Zaehlen;
    } else if (modus == "kuerzen") {
      e.Art = Modus::Kuerzen;
    } else {
      throw Eingabefehler("Modus", "must be \"zaehlen\" or \"kuerzen\"");
    }
  }
  // N is read before the positions because Positionen_lesen checks the list's length against it.
  const int N = static_cast<int>(*Ganzzahl(eingabe, "", "Anzahl_Spiele", Min_Spiele, Max_Spiele, true));
  e.System.Anzahl_Spiele = N;
  e.Zusatzspiel = Wahrheitswert(eingabe, "Zusatzspiel");
  Positionen_lesen(eingabe, N, e);
  Gruppen_lesen(eingabe, e);

  Kuerzungseinstellungen& k = e.Einstellungen;
  k.Anzahl_Spiele = N;
  // Any 32-bit value is accepted; absent or null gives 0.
  k.Reihenbegrenzung = Ganzzahl(eingabe, "", "Reihenbegrenzung", INT32_MIN, INT32_MAX, false).value_or(0);
  k.Sicherheit = Wahrheitswert(eingabe, "Sicherheit");
  const json& raenge = Liste(eingabe, "", "Rang");
  // k.Rang is indexed by the list position, so the list may hold at most Anzahl_Raenge entries.
  if (raenge.size() > static_cast<size_t>(Anzahl_Raenge)) {
    throw Eingabefehler("Rang", "holds at most 7 ranks, holds " + std::to_string(raenge.size()));
  }
  for (size_t r = 0; r < raenge.size(); ++r) {
    const std::string feld = Element("Rang", r);
    // A null entry leaves k.Rang[r] untouched: [null, 3] sets only Rang[1], to 3.
    if (raenge[r].is_null()) continue;
    k.Rang[r] = static_cast<int32_t>(
        Ganzzahl_pruefen(raenge[r], feld, 0, Max_Positionen, "must be a whole number or null"));
  }
  return e;
}

}  // namespace toto::rows::werkzeug
