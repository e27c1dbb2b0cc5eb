// Places on the screen that random play points at, and the ones it keeps away from so that the
// game never ends by itself.
#pragma once

#include <array>
#include <cstdint>

namespace kelmo::hardening {

struct spot {
    std::int32_t x;
    std::int32_t y;
};

// Points just inside every button but the two close-program ones: the main menu's start, key
// help and introduction; the in-game menu's key info, introduction, back to the main menu
// and page back; the shop's three.
inline constexpr std::array<spot, 10> buttons = {{
    {226, 201},
    {226, 271},
    {226, 341},
    {626, 386},
    {626, 456},
    {626, 526},
    {626, 661},
    {1176, 121},
    {1176, 191},
    {1176, 261},
}};

struct rect {
    std::int32_t left, top, right, bottom;
    bool holds(std::int32_t x, std::int32_t y) const {
        return x >= left && x <= right && y >= top && y <= bottom;
    }
};

// The close-program buttons with a margin for the pointer's own size.
inline constexpr std::array<rect, 2> keep_out = {{{215, 400, 385, 470}, {615, 585, 785, 655}}};

} // namespace kelmo::hardening
