#include "platform/random.h"

#include "platform/software/random_source.h"

#include <chrono>
#include <cstdint>

namespace kelmo {

namespace {

random_source source;
bool seeded = false;

} // namespace

int random_upto(int n) {
    if (!seeded) {
        // The millisecond clock at the first planting: different in every game.
        const auto since_boot = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
        source.seed(static_cast<std::uint32_t>(since_boot.count()));
        seeded = true;
    }
    return source.upto(n);
}

} // namespace kelmo
