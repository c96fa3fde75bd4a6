#pragma once
// Progress report and cancellation of a long computation.
#include <cstdint>
#include <functional>

namespace toto::rows {

// Called after each picked row with the number of rows picked so far. Returning false
// cancels the computation; the rows picked until then are kept.
using Fortschritt = std::function<bool(int32_t gewaehlt)>;

}  // namespace toto::rows
