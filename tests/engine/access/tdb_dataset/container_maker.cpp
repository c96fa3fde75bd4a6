// Creates the test databases. Apart from the fixture: the session's own header shares
// names with the dataset components' header and cannot be included with it.
#include "engine/access/session/session.h"
#include "tests/engine/access/tdb_dataset/container_maker.h"

namespace tdb::test {

void CreateContainerDatabase(const std::string& location) { TTdbLocalSession::CreateDatabase(location, true); }

}  // namespace tdb::test
