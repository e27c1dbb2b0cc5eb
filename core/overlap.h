// Whether two pictures placed on the screen overlap: the one rectangle rule behind every hit
// test of the game (the pointer on a button, the farmer on a plot or at the house).
#pragma once

#include "platform/display.h"

#include <cstdint>

namespace kelmo {

// Strict on all four sides; false when either size is empty.
bool rectangles_overlap(std::int32_t x1, std::int32_t y1, picture_size size1, std::int32_t x2,
                        std::int32_t y2, picture_size size2);

// The rule on the pictures' sizes alone; false when either slot is empty.
bool sprites_overlap(sprite_id s1, std::int32_t x1, std::int32_t y1, sprite_id s2, std::int32_t x2,
                     std::int32_t y2);

} // namespace kelmo
