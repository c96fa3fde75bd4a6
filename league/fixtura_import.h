#pragma once
// TFixtura_Import: what the league import dialog does with the data, without the
// dialog. It connects TdbDatabase_FX to "DB_Fixtura" in the directory of
// Wahl.Verzeichnis_FX, reads the estimated matches of the selected week into the
// scratch table Spiele_FX, pre-numbers the matches the week already holds and copies
// the numbered matches into Spiele.
//
//   TFixtura_Import import(dm);
//   if (import.Oeffnen() == TLadeergebnis::Keine_Estimations) … tell the user
//   … the user types game numbers into Spiele_FX.Spielnummer …
//   import.Uebernahme(true);   // with tendencies
//   import.Schliessen();
//
// A failure while opening (no directory, no database there, a damaged one, a wrong team
// password, a week the year does not have) raises before Spiele_FX is touched, so the
// list keeps what it held and nothing in the Toto database changes.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "app/data/data_module_toto.h"

namespace toto::league {

enum class TLadeergebnis { Geladen, Keine_Estimations };

class TFixtura_Import {
 public:
  explicit TFixtura_Import(data::TDataModule_Toto& dm) : FDm(dm) {}

  // The league database file name inside the league directory (the engine adds its
  // extension).
  static constexpr char kDatenbankname[] = "DB_Fixtura";
  // The statement Query_Mannschaften_FX reads the teams with.
  static constexpr char kMannschaften_Abfrage[] = "SELECT * FROM Mannschaft WHERE ID_Sportart = 1";

  // Connects the league database, opens Spiele_FX, reads the matches and pre-numbers
  // the week's ones.
  TLadeergebnis Oeffnen();
  // Reads the matches of the selected week's window into Spiele_FX (emptied first).
  TLadeergebnis Spielpaarungen_laden();
  // Gives the matches the week already holds their game number (and list place) and,
  // where the week has tendencies, the week's tendencies.
  void Spielnummern_vorbelegen();
  // Copies the numbered matches into the week's Spiele records: teams, keys, the result
  // (a null result clears the week's), and the tendencies when `tendenzen` is set.
  void Uebernahme(bool tendenzen);
  // Closes the league queries and database and Spiele_FX, moves Spiele to its first
  // record. Failures are recorded in the data module (Letzter_Fehler), not raised.
  void Schliessen();

  // The shown name of a team of the league database ("" while the teams are not read).
  std::string Mannschaftsname(std::int32_t id_Mannschaft) const;

  // The statement of the last reading.
  const std::string& Abfrage() const { return FAbfrage; }

 private:
  void Mannschaften_lesen();

  data::TDataModule_Toto& FDm;
  std::string FAbfrage;
  bool FMannschaften_gelesen = false;
  std::unordered_map<std::int32_t, std::string> FMannschaften;  // key -> shown name
};

}  // namespace toto::league
