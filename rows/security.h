#pragma once
// Security of one prize rank up to a picked row.
#include <cstdint>
#include <optional>

namespace toto::rows {

struct Sicherheitswert {
  int Rang = 0;      // prize rank 1..7
  int Richtige = 0;  // correct tips the rank needs
  // Null while the security is not computed.
  std::optional<double> Sicherheit;  // whole percentage 0..100
  std::optional<int32_t> Treffer_Min;
  std::optional<int32_t> Treffer_Max;
};

// Whole part of erreicht * 100 / systemreihen, truncated, never rounded (2 of 3 is 66).
constexpr int32_t Sicherheit_Prozent(int64_t erreicht, int64_t systemreihen) {
  return systemreihen <= 0 ? 0 : static_cast<int32_t>(erreicht * 100 / systemreihen);
}

}  // namespace toto::rows
