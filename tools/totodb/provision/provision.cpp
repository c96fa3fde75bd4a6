#include "tools/totodb/provision/provision.h"

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <system_error>

#include "tools/totodb/provision/scoped_session.h"
#include "tools/totodb/provision/fill_data.h"

namespace toto::provision {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kLeagueDirectoryWidth = 250;  // Wahl.Verzeichnis_FX

// Makes the container `dir`/`file` with the tables of `schema` and fills them. The
// container is built under a temporary name and renamed at the end, so a failure (or
// a forced overwrite that fails) never leaves a half-made file under the real name.
std::string CreateDatabase(const std::string& dir, const std::string& file, const std::vector<TableSchema>& schema,
                           bool force, const std::function<void(tdb::TTdbCatalog&)>& fill) {
  fs::create_directories(dir);
  const fs::path path = fs::absolute(fs::path(dir) / file);
  if (fs::exists(path) && !force) throw DatabaseExists(path.string());
  const fs::path temp = fs::path(path).concat(".new");
  fs::remove(temp);
  try {
    tdb::TTdbLocalSession::CreateDatabase(temp.string(), true);
    {
      ScopedSession session(temp.string(), tdb::tdoExclusive);
      tdb::TTdbCatalog& catalog = session.Catalog();
      for (const TableSchema& table : schema) {
        tdb::TTdbTableDefinition def = MakeTableDefinition(table);
        catalog.CreateTable(def);
      }
      fill(catalog);
      session.Session().CloseDatabase();
    }
    fs::rename(temp, path);
  } catch (...) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    throw;
  }
  return path.string();
}

}  // namespace

std::string CreateTotoDatabase(const std::string& dir, const TotoOptions& options, bool force) {
  std::string leagueDir = options.LeagueDirectory;
  if (leagueDir.empty())
    leagueDir = (fs::absolute(fs::path(dir)) / kDefaultLeagueSubdirectory).string();
  if (leagueDir.back() != '/') leagueDir += '/';
  // Wahl.Verzeichnis_FX holds 250 characters; a longer directory would be cut silently.
  if (leagueDir.size() > kLeagueDirectoryWidth)
    throw std::invalid_argument("league directory longer than " + std::to_string(kLeagueDirectoryWidth) +
                                " characters: " + leagueDir);
  return CreateDatabase(dir, kTotoDatabaseFile, TotoSchema(), force,
                        [&](tdb::TTdbCatalog& catalog) { FillTotoData(catalog, options.Today, leagueDir); });
}

std::string CreateLeagueDatabase(const std::string& dir, const LeagueOptions& options, bool force) {
  return CreateDatabase(dir, kLeagueDatabaseFile, LeagueSchema(), force,
                        [&](tdb::TTdbCatalog& catalog) { FillLeagueData(catalog, options.Today, options.Seed); });
}

}  // namespace toto::provision
