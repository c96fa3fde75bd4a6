#pragma once
// A row of tip ranks packed into one machine word: position p (1..14) owns the four
// bits 4(p-1)..4(p-1)+3 and holds 1, 2 or 4 for the ranks 1, 2, 3. Two rows agree at a
// position exactly when their AND has a bit in its nibble, so the number of equal
// positions is a bit count of one AND.
#include <array>
#include <cstdint>

#include "rows/limits.h"

namespace toto::rows {

using Reihenwort = uint64_t;

// Tip ranks by position, index p-1; positions above the game count hold rank 1.
using Tipps_nach_Position = std::array<uint8_t, Max_Positionen>;

inline constexpr uint64_t Nibble_Einsen = 0x0011111111111111ULL;  // bit 0 of nibbles 0..13

// Word with rank 1 at every position.
inline constexpr Reihenwort Alle_Grundtipps = Nibble_Einsen;

constexpr Reihenwort Rang_Bits(int Rang, int Position) {
  return Reihenwort{1} << (4 * (Position - 1) + (Rang - 1));
}

constexpr int Rang_an(Reihenwort w, int Position) {
  const unsigned nibble = static_cast<unsigned>(w >> (4 * (Position - 1))) & 0xFu;
  return nibble == 4 ? 3 : static_cast<int>(nibble);
}

constexpr Reihenwort Packen(const Tipps_nach_Position& tipps) {
  Reihenwort w = 0;
  for (int p = 1; p <= Max_Positionen; ++p) w |= Rang_Bits(tipps[p - 1], p);
  return w;
}

constexpr Tipps_nach_Position Entpacken(Reihenwort w) {
  Tipps_nach_Position t{};
  for (int p = 1; p <= Max_Positionen; ++p) t[p - 1] = static_cast<uint8_t>(Rang_an(w, p));
  return t;
}

// Mask of the nibbles of positions 1..N.
constexpr uint64_t Positionsmaske(int N) {
  return N >= 16 ? ~uint64_t{0} : (uint64_t{1} << (4 * N)) - 1;
}

// Number of positions whose nibble in x is not zero, for x with at most one of the bits
// 0..2 set per nibble and bit 3 clear: the nibble flags are summed by one multiplication
// into the top nibble (every partial sum is at most 14, so no carry crosses a nibble).
constexpr int Belegte_Positionen(uint64_t x) {
  const uint64_t flags = (x | (x >> 1) | (x >> 2)) & Nibble_Einsen;
  return static_cast<int>(((flags * Nibble_Einsen) >> 52) & 0xFu);
}

// Equal tip ranks of two rows over the positions selected by the mask.
constexpr int Treffer(Reihenwort a, Reihenwort b, uint64_t maske) {
  return Belegte_Positionen(a & b & maske);
}

// Number of positions holding the given rank among the positions of the mask.
constexpr int Anzahl_Rang(Reihenwort w, int Rang, uint64_t maske) {
  return Belegte_Positionen(w & maske & (Nibble_Einsen << (Rang - 1)));
}

}  // namespace toto::rows
