#pragma once
// Reads a system from JSON (format in docs/rows-json.md). Every failure is an
// Eingabefehler that names the field.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "rows/reduction.h"
#include "rows/system_definition.h"
#include "rows/tip_ranking.h"

namespace toto::rows::werkzeug {

enum class Modus { Zaehlen, Kuerzen };

struct Eingabe {
  Modus Art = Modus::Kuerzen;
  Systemdefinition System;
  rows::Rangfolge Rangfolge;
  bool Zusatzspiel = false;
  Kuerzungseinstellungen Einstellungen;
};

Eingabe System_lesen(const nlohmann::json& json);

// Parses text; malformed JSON is an Eingabefehler of the field "(input)".
nlohmann::json Json_parsen(const std::string& text);

}  // namespace toto::rows::werkzeug
