#pragma once
// Sizes of a system: positions, groups, bounds, games, prize ranks.
#include <cstdint>

namespace toto::rows {

inline constexpr int Max_Positionen = 14;   // positions 1..14 in the tendency-sorted order
inline constexpr int Max_Gruppen = 10;      // groups 1..10
inline constexpr int Min_Spiele = 11;       // games per week, without the additional game
inline constexpr int Max_Spiele = 14;
inline constexpr int Max_Spielnummer = 15;  // game numbers 1..15, the additional game last
inline constexpr int Anzahl_Raenge = 7;     // prize ranks 1..7

// Tip ranks: 1 = basic tip, 2 = second tip, 3 = third tip.
inline constexpr int Grundtipp = 1;
inline constexpr int Zweiter_Tipp = 2;
inline constexpr int Dritter_Tipp = 3;

// Kinds of bound per group and position (third index of the bound table).
enum class Grenze : int { Tipp_1_Min = 1, Tipp_2_Max = 2, Tipp_3_Max = 3 };

// "No bound" and "group range not defined".
inline constexpr int32_t Keine_Grenze = -1;

// Numbers of correct tips that the coverage columns of the system rows hold.
inline constexpr int Min_Richtige_Spalte = 7;
inline constexpr int Max_Richtige_Spalte = 14;

}  // namespace toto::rows
