#pragma once
// The records of a freshly made database.
#include <cstdint>
#include <string>

#include "engine/access/catalog/catalog.h"
#include "engine/storage/types/date_time.h"

namespace toto::provision {

// Lookup tables, the per-association settings and the one `Wahl` record (selection of
// `today`, league directory `leagueDir` with its trailing separator).
void FillTotoData(tdb::TTdbCatalog& catalog, const tdb::TTdbDate& today, const std::string& leagueDir);

// Teams, matches of a season around `today` and their estimates; the same seed and
// date give the same records.
void FillLeagueData(tdb::TTdbCatalog& catalog, const tdb::TTdbDate& today, std::uint32_t seed);

}  // namespace toto::provision
