#include "rows/distance_kernel.h"

namespace toto::rows {
namespace {

// Branch-free, so that the compiler turns the loops into vector code.
template <bool MitTreffern>
inline void Schleife(const Reihenwort* __restrict worte, std::size_t anzahl, Reihenwort gewaehlt,
                     int n, uint8_t* __restrict treffer, uint8_t* __restrict abstand) {
  for (std::size_t c = 0; c < anzahl; ++c) {
    const uint8_t t = static_cast<uint8_t>(Belegte_Positionen(worte[c] & gewaehlt));
    const uint8_t d = static_cast<uint8_t>(n - t);
    abstand[c] = d < abstand[c] ? d : abstand[c];
    if constexpr (MitTreffern) treffer[c] = t;
  }
}

}  // namespace

// Machines with AVX2 get a copy that handles four rows per instruction; the loader
// picks the copy that the processor runs.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void Treffer_und_Abstand(const Reihenwort* worte, std::size_t anzahl, Reihenwort gewaehlt,
                         int Anzahl_Spiele, uint8_t* treffer, uint8_t* abstand) {
  if (treffer) {
    Schleife<true>(worte, anzahl, gewaehlt, Anzahl_Spiele, treffer, abstand);
  } else {
    Schleife<false>(worte, anzahl, gewaehlt, Anzahl_Spiele, nullptr, abstand);
  }
}

}  // namespace toto::rows
