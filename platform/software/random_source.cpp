#include "platform/software/random_source.h"

namespace kelmo {

int random_source::upto(int n) {
    if (n <= 0) {
        return 0;
    }
    const std::uint32_t span = static_cast<std::uint32_t>(n) + 1;
    // The largest multiple of span that fits, so every value is equally likely.
    const std::uint32_t limit = UINT32_MAX - (UINT32_MAX % span + 1) % span;
    std::uint32_t value = 0;
    do {
        value = static_cast<std::uint32_t>(engine());
    } while (value > limit);
    return static_cast<int>(value % span);
}

} // namespace kelmo
