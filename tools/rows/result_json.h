#pragma once
// Writes the count, the picked rows and their security as JSON (docs/rows-json.md).
#include <cstdint>

#include <nlohmann/json.hpp>

#include "rows/reduction.h"
#include "tools/rows/system_json.h"

namespace toto::rows::werkzeug {

nlohmann::json Ergebnis_schreiben(const Eingabe& eingabe, int32_t anzahl_reihen,
                                  const Kuerzungsergebnis* kuerzung);

}  // namespace toto::rows::werkzeug
