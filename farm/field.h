// The grass field, the farmer walking over it, and the house.
#pragma once

#include "core/game_state.h"

#include <cstdint>

namespace kelmo {

// Grid positions start + k * tile_step for k in [first, last]; empty when first > last.
struct tile_span {
    std::int64_t first = 0;
    std::int64_t last = -1;
};

// The grid indices from start up to and including end whose tiles of the given extent touch
// [0, screen_extent). Off-screen tiles would draw nothing, and a field walked out for years
// must cost no more per frame than a new one.
tile_span visible_tiles(std::int32_t start, std::int32_t end, std::int32_t tile_extent,
                        std::int32_t screen_extent);

// Draws the tiles inside last frame's bounds, moves the farmer, and pushes the edges he passes.
void field_step(game_state& state);
void draw_house_and_player(const game_state& state);

} // namespace kelmo
