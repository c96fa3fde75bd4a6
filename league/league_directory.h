#pragma once
// The league directory Wahl.Verzeichnis_FX: where the import finds "DB_Fixtura".
// Only the directory is stored, with its trailing separator, so that the database
// name can be appended as it is.
#include <string>

#include "app/data/data_module_toto.h"

namespace toto::league {

// The directory part of a chosen file name, including its trailing separator ('/' or
// '\'): "D:\Liga\Daten\DB_Fixtura.tdbd" gives "D:\Liga\Daten\". A name without any
// separator lies in the current directory: "./".
std::string Verzeichnis_der_Datei(const std::string& dateiname);

// Stores a directory (engine text) in Wahl.Verzeichnis_FX and posts. Wahl is put into
// edit state when it is not editing already. A directory longer than the column
// (250 characters) raises std::length_error and leaves Wahl unchanged, since a cut
// directory would name another place.
void Verzeichnis_speichern(data::TDataModule_Toto& dm, const std::string& verzeichnis);

// Posts Wahl when it is being edited (a directory typed into the edit field).
void Verzeichnis_abschliessen(data::TDataModule_Toto& dm);

}  // namespace toto::league
