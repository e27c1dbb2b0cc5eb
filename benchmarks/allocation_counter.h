// Counts every heap allocation made through operator new in the benchmark program.
#pragma once

#include <cstdint>

namespace kelmo::bench {

std::uint64_t allocations_so_far();

} // namespace kelmo::bench
