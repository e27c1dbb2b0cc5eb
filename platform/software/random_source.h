// The generator behind random_upto, shared by both faces so a seed means the same everywhere.
#pragma once

#include <cstdint>
#include <random>

namespace kelmo {

struct random_source {
    std::mt19937 engine{1};

    void seed(std::uint32_t value) { engine.seed(value); }
    // Uniform over 0..n by rejection, so the sequence for a seed is the same with every library.
    int upto(int n);
};

} // namespace kelmo
