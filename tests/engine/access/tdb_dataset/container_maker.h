#pragma once
#include <string>

namespace tdb::test {

// An empty single-file database (a container) at an absolute path.
void CreateContainerDatabase(const std::string& location);

}  // namespace tdb::test
