#pragma once
// The child of the crash test: changes files of a container at random, without end,
// until it is killed.
#include <cstdint>
#include <string>

namespace tdbcrash {

int RunChild(const std::string& container, std::uint32_t seed);

}  // namespace tdbcrash
