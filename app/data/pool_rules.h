#pragma once
// The rules of a pool that do not need the database: which game counts the program
// works with, how many match records a pool gets, the labels of its prize ranks, the
// first range of a system group, when an association's options are complete, which
// associations the country list offers, and the group filter. The data module's
// handlers apply them to the tables.
#include <array>
#include <string>

namespace toto::data {

// The program works only with pools of 11 to 14 games.
bool Spielanzahl_gueltig(int anzahl_Spiele);

// Match records of a pool: the games plus the additional game when `zusatzspiel` is
// "t"; 0 when the game count is not valid.
int Anzahl_Spielpaarungen(int anzahl_Spiele, const std::string& zusatzspiel);

// The label a new winnings line is written with for rank 1 … 7: "1." … "4.", then
// "5.R", "6.R", "7.R". The column `Gewinn.Rang` holds two characters, so the stored
// labels are "1." … "7.".
std::string Gewinn_Rang_Text(int rang);
// The rank of a stored label "1." … "7."; 0 for any other text.
int Rang_aus_Text(const std::string& rang);

struct TGruppenbereich {
  int Von = 0;
  int Bis = 0;
  bool operator==(const TGruppenbereich&) const = default;
};
// The range a new system group starts with: group 1 spans all games, a group k > 1
// the last k positions of the sorted order.
TGruppenbereich Erster_Gruppenbereich(int anzahl_Spiele, int gruppe);

// The group filter of the match list and the system: a range with an end outside
// 1 … 14 shows everything, otherwise the positions from `von` to `bis`.
bool Position_in_Gruppe(const TGruppenbereich& bereich, int nr_Reihenfolge);

// The options are complete when the game count is valid and ranks 1 to 3 need at
// least one correct tip each (nulls read as 0).
bool Optionen_vollstaendig(int anzahl_Spiele, const std::array<int, 3>& rang_1_bis_3);

// The country list offers the associations 3 to 50.
bool Verband_angeboten(int id_Verband);

}  // namespace toto::data
