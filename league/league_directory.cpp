/*
 * Stores the league directory in Wahl.Verzeichnis_FX: Verzeichnis_der_Datei cuts a chosen file
 * name down to its directory, Verzeichnis_speichern checks the length, writes and posts, and
 * Verzeichnis_abschliessen posts an edit left pending by the edit field.
 */
#include "league/league_directory.h"

#include <stdexcept>

#include "engine/storage/types/win1252.h"

namespace toto::league {

namespace {
// Compared with size(), so the limit counts bytes of engine text, one byte per character.
constexpr std::size_t kVerzeichnis_Laenge = 250;  // width of Wahl.Verzeichnis_FX

// Insert counts as editing too, so Edit is never called on a record already being edited or
// inserted.
bool Bearbeitet(const tdb::TDataSet& d) { return d.State() == tdb::dsEdit || d.State() == tdb::dsInsert; }
}  // namespace

std::string Verzeichnis_der_Datei(const std::string& dateiname) {
  // The last separator of either kind wins: "a/b\c.tdbd" gives "a/b\".
  const std::size_t ende = dateiname.find_last_of("/\\");
  if (ende == std::string::npos) return "./";
  return dateiname.substr(0, ende + 1);
}

void Verzeichnis_speichern(data::TDataModule_Toto& dm, const std::string& verzeichnis) {
  if (verzeichnis.size() > kVerzeichnis_Laenge)
    throw std::length_error("Das Verzeichnis ist länger als " + std::to_string(kVerzeichnis_Laenge) +
                            " Zeichen und wird nicht gespeichert: " + tdb::AnsiToUtf8(verzeichnis));
  if (!Bearbeitet(dm.Table_Wahl)) dm.Table_Wahl.Edit();
  dm.Feld("Table_WahlVerzeichnis_FX").SetAsString(verzeichnis);
  dm.Table_Wahl.Post();
}

void Verzeichnis_abschliessen(data::TDataModule_Toto& dm) {
  if (Bearbeitet(dm.Table_Wahl)) dm.Table_Wahl.Post();
}

}  // namespace toto::league
