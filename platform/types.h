// Plain data shared by the game and the platform faces.
#pragma once

#include <cstdint>

namespace kelmo {

// A loaded picture's slot number.
using sprite_id = int;
// How many slots the display holds; the game uses the first few.
inline constexpr int max_sprite_slots = 64;

inline constexpr int screen_width = 1400;
inline constexpr int screen_height = 1050;
// Every speed in the game is counted per frame, so every face runs exactly this many.
inline constexpr int game_frames_per_second = 60;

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
