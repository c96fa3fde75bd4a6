#pragma once
// Helpers of the row command's tests: a system written into `System` and `System_Gr`
// of the selection, the outcome ranking set up as the sorted match list does, the
// stored rows read back, and the same system reduced by the row library alone.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/data/data_module_toto.h"
#include "rows/reduction.h"
#include "rows/system_definition.h"
#include "rows/tip_ranking.h"

namespace toto::app::test {

// The tendencies of one position and the game placed there.
struct TPosition {
  int Spiel;
  int Tendenz_1, Tendenz_0, Tendenz_2;
};

// Positions 1..N holding games N..1 (the sorted order reverses the slip), with
// tendencies from a fixed seed.
std::vector<TPosition> Positionen(int N, unsigned seed);
// Sets up the data module's outcome ranking for these positions (the sort switch's
// Tipp_Rangfolge per position).
void Rangfolge_setzen(data::TDataModule_Toto& dm, const std::vector<TPosition>& positionen);

// Replaces the system of the selection's tendency set (every group) in `System` and
// `System_Gr` by `system`, then marks the rows outdated as an edit of the system does.
void System_schreiben(data::TDataModule_Toto& dm, const rows::Systemdefinition& system);

// Selection settings of the association: rank tips, row limit, security, game count.
struct TEinstellungen {
  int Anzahl_Spiele;
  bool Zusatzspiel;
  std::int32_t Reihenbegrenzung;
  bool Sicherheit;
  std::vector<int> Rang;  // 7 entries
};
TEinstellungen Einstellungen_lesen(data::TDataModule_Toto& dm);
void Einstellungen_schreiben(data::TDataModule_Toto& dm, const TEinstellungen& e);

// A stored row and its security records, as read from the tables.
struct TGespeichert {
  std::vector<std::optional<std::int64_t>> Tipps;  // Tipp_Spiel_01..14, Zusatzspiel, Richtige
  // Per record in Rang order: Rang, Sicherheit, Treffer_Min, Treffer_Max (null: -1).
  std::vector<std::vector<double>> Sicherheit;
  bool operator==(const TGespeichert&) const = default;
};
// The rows of `Reihen` of the selection in Reihe order (index Reihe-1) with their
// security records.
std::vector<TGespeichert> Gespeicherte_Reihen(data::TDataModule_Toto& dm);
std::string Beschreiben(const TGespeichert& r);

// The rows the library picks, as the tables must hold them after the row command.
std::vector<TGespeichert> Erwartet(const rows::Kuerzungsergebnis& k, const rows::Rangfolge& rangfolge,
                                   const TEinstellungen& e);
rows::Kuerzungsergebnis Bibliothek_kuerzen(const rows::Systemdefinition& system, const TEinstellungen& e);

// Anzahl_Reihen (null: nothing) and Anzeige_Reihen of the selection.
std::optional<std::int64_t> Anzahl_Reihen(data::TDataModule_Toto& dm);
std::string Anzeige_Reihen(data::TDataModule_Toto& dm);

}  // namespace toto::app::test
