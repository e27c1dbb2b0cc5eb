// Positions, bounds and counters stop at the ends of the signed 32-bit range instead of wrapping.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace kelmo {

constexpr std::int32_t clamp_to_int32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

constexpr std::int32_t saturating_add(std::int32_t a, std::int32_t b) {
    return clamp_to_int32(std::int64_t{a} + b);
}

constexpr std::int32_t saturating_sub(std::int32_t a, std::int32_t b) {
    return clamp_to_int32(std::int64_t{a} - b);
}

} // namespace kelmo
