// Plain data shared by the game and the platform faces.
#pragma once

#include <cstdint>

namespace kelmo {

// A loaded picture's slot, 0 to 45, as listed in the asset catalogue.
using sprite_id = int;
inline constexpr int sprite_slot_count = 46;

inline constexpr int screen_width = 1400;
inline constexpr int screen_height = 1050;

struct rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(rgb, rgb) = default;
};

struct point {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// A rectangle of picture pixels, half-open: left <= x < right, top <= y < bottom.
struct pixel_rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    friend bool operator==(const pixel_rect&, const pixel_rect&) = default;
};

} // namespace kelmo
