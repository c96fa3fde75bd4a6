#pragma once
// Making the program's databases: the Toto database "Vozudedev_Ider.ozer" with every
// table, the lookup data and the one `Wahl` record, and a sample league database
// "DB_Fixtura" with made-up leagues, matches and estimates. Tests that need either
// database make it with these functions.
//
//   auto today = toto::provision::Today();
//   std::string toto = toto::provision::CreateTotoDatabase(dir, {dir + "/Fixtura/", today});
//   std::string league = toto::provision::CreateLeagueDatabase(dir + "/Fixtura", {today, 1});
//   for (const auto& d : toto::provision::CheckDatabase(toto, toto::provision::TotoSchema())) …
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/storage/types/date_time.h"
#include "tools/totodb/provision/calendar.h"
#include "tools/totodb/provision/passwords.h"
#include "tools/totodb/provision/schemas.h"

namespace toto::provision {

inline constexpr char kTotoDatabaseFile[] = "Vozudedev_Ider.ozer";
// The location the program opens (the engine appends ".tdbd") and the file made.
inline constexpr char kLeagueDatabaseName[] = "DB_Fixtura";
inline constexpr char kLeagueDatabaseFile[] = "DB_Fixtura.tdbd";
// The league directory stored in `Wahl.Verzeichnis_FX` when none is given: this
// subfolder of the Toto database's directory.
inline constexpr char kDefaultLeagueSubdirectory[] = "Fixtura";

// The database file exists and overwriting was not asked for; nothing was touched.
class DatabaseExists : public std::runtime_error {
 public:
  explicit DatabaseExists(const std::string& path)
      : std::runtime_error("database exists, not overwritten: " + path), FPath(path) {}
  const std::string& Path() const { return FPath; }

 private:
  std::string FPath;
};

struct TotoOptions {
  // Stored in `Wahl.Verzeichnis_FX`, a trailing separator added when missing; empty:
  // the subfolder kDefaultLeagueSubdirectory of the database's directory.
  std::string LeagueDirectory;
  // The selection of the `Wahl` record: this date's year, ISO week and draw.
  tdb::TTdbDate Today = provision::Today();
};

struct LeagueOptions {
  // The matches lie around this date: before it played (with goals), from it on not.
  tdb::TTdbDate Today = provision::Today();
  std::uint32_t Seed = 1;
};

// Makes `dir`/Vozudedev_Ider.ozer (the directory is made when missing) and returns its
// path. An existing file raises DatabaseExists unless `force`; with `force` the new
// database is made beside it and replaces it only once complete. Engine failures
// travel as tdb::ETdbEngine.
std::string CreateTotoDatabase(const std::string& dir, const TotoOptions& options = {}, bool force = false);

// Makes `dir`/DB_Fixtura.tdbd likewise. The same options give the same database.
std::string CreateLeagueDatabase(const std::string& dir, const LeagueOptions& options = {}, bool force = false);

// The league directory `Wahl.Verzeichnis_FX` of the Toto database at `path` (as
// stored, Windows-1252 converted to UTF-8).
std::string ReadLeagueDirectory(const std::string& path);

// Compares the database at `path` with a schema and returns one line per difference
// (missing or extra table, column, type, width, required flag, primary key, index,
// wrong password); empty when the database matches.
std::vector<std::string> CheckDatabase(const std::string& path, const std::vector<TableSchema>& schema);

}  // namespace toto::provision
