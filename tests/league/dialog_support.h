#pragma once
#include <QString>
#include <vector>

namespace toto::league::test {

// Messages the data-aware controls reported since the test program started.
std::vector<QString>& Datenfehler();

}  // namespace toto::league::test
