#pragma once
// A slow implementation of the row computation that follows the documented steps one by
// one, on record-shaped data with 1-based arrays and null columns. It is the reference
// that the fast library is checked against, in the tests and in the benchmark.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "rows/system_definition.h"
#include "rows/tip_ranking.h"

namespace toto::rows::literal {

// A record of the scratch table of system rows.
struct Reihen_Wo_Satz {
  int32_t Reihe = 0;
  int16_t Anzahl_Grundtipp = 0;
  int16_t Anzahl_2_Tipp = 0;
  int16_t Tipp_Spiel[15] = {};              // [1..14]: tip ranks by position
  std::optional<int32_t> Richtige[15];      // [7..14]
  std::optional<int16_t> Richtige_Max;
  std::optional<int32_t> Tipp_Abdeckung;
};

struct Reihen_Ku_Satz {
  int32_t Reihe = 0;
  int16_t Tipp_Spiel[15] = {};
};

struct Reihen_Satz {
  int32_t Reihe = 0;
  std::optional<int16_t> Tipp_Spiel[15];  // [1..14]: outcome codes by game number
  std::optional<int16_t> Zusatzspiel;
  std::optional<int16_t> Richtige;
};

struct Sicherheit_Satz {
  int32_t Reihe = 0;
  int16_t Rang = 0;
  std::optional<double> Sicherheit;
  std::optional<int32_t> Treffer_Min;
  std::optional<int32_t> Treffer_Max;
};

struct Einstellungen {
  int Anzahl_Spiele = 14;
  bool Zusatzspiel = false;
  std::optional<int32_t> Reihenbegrenzung;
  bool Sicherheit = false;
  std::optional<int16_t> Rang[8];  // [1..7]
  uint8_t Rangfolge[15][4] = {};   // [position][rank] -> outcome code
  uint8_t Spiel_an_Position[15] = {};
};

// Filled from the library's ranking table.
void Rangfolge_uebernehmen(const Rangfolge& rangfolge, Einstellungen& e);

// Enumerates every candidate in nested-loop order and tests it bound by bound; appends
// the admissible rows to Reihen_Wo when writing. Returns the number of admissible rows.
int32_t Systemreihen_ermitteln(const Systemdefinition& system, bool Schreiben,
                               std::vector<Reihen_Wo_Satz>& Reihen_Wo);

struct Kuerzung {
  std::vector<Reihen_Ku_Satz> Reihen_Ku;
  std::vector<Reihen_Satz> Reihen;
  std::vector<Sicherheit_Satz> Sicherheit;  // in row order, then rank order
  bool Abgebrochen = false;
};

// The reduction over Reihen_Wo (which it reads in "Index_Anzahl" order and whose coverage
// columns it updates). Escape_gedrueckt is asked after each picked row with the next row
// number i.
Kuerzung Reihenkuerzung_berechnen(std::vector<Reihen_Wo_Satz>& Reihen_Wo, const Einstellungen& e,
                                  const std::function<bool(int32_t)>& Escape_gedrueckt = {});

// Win evaluation: results by game number (null = none), Richtige set on the rows counted.
void Gewinnermittlung(const std::optional<int16_t> (&Totoergebnis)[16],
                      std::vector<Reihen_Satz>& Reihen);

}  // namespace toto::rows::literal
