#pragma once
// Writing the row command's results into the tables (internal to the data module):
// the system rows into `Reihen_Wo`, the picked rows into `Reihen_Ku`, and the stored
// rows with their security into `Reihen` and `Sicherheit` of the selection.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/access/dataset/tdb_table.h"
#include "rows/coverage.h"
#include "rows/expansion.h"
#include "rows/reduction.h"
#include "rows/stored_row.h"

namespace toto::data {
class TDataModule_Toto;
}

namespace toto::data::reihentabellen {

// Appends the system rows to `Reihen_Wo`: Reihe, Anzahl_Grundtipp, Anzahl_2_Tipp and
// Tipp_Spiel_01..14 by position. `abdeckung` is empty (coverage columns null) or holds
// the coverage of each row, in the same order.
void Systemreihen_schreiben(TDataModule_Toto& dm, std::span<const rows::Systemreihe> reihen,
                            std::span<const rows::Abdeckung_Systemreihe> abdeckung);

// Empties `Reihen_Ku` and appends the picked rows: Reihe and the tip ranks by position.
void Gewaehlte_schreiben(tdb::TTdbTable& reihen_ku, std::span<const rows::Gewaehlte_Reihe> gewaehlt);

// One stored row: its tips by game number and its security per rank in use.
struct TNeue_Reihe {
  rows::Gespeicherte_Reihe Tipps;
  std::vector<rows::Sicherheitswert> Sicherheit;
};

// Leaves `Reihen` and `Sicherheit` of the selection as blanking every row and then
// storing the new ones gives: rows 1..n (n = neu.size()) hold the new tips with
// `Richtige` null, and one security record per rank in `raenge` (the ranks in use)
// with the new values; every other row of the selection and every other security
// record keeps its keys, `Reihe` and `Rang` with all values null. Records already
// holding the wanted values are not written again.
void Reihen_speichern(TDataModule_Toto& dm, std::span<const TNeue_Reihe> neu, std::span<const int> raenge);

}  // namespace toto::data::reihentabellen
