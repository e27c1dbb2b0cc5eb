/*
 * Runs the field's part of a frame: tiles, then movement, then the growing edges. The bounds and
 * the player in the game state are shared by these steps, and visible_tiles limits drawing to
 * tiles that touch the screen, however far the field has grown.
 */
#include "farm/field.h"

#include "core/catalogue.h"
#include "core/saturating.h"
#include "core/ui.h"
#include "platform/display.h"
#include "platform/input.h"

#include <algorithm>

namespace kelmo {

namespace {

// Rounds down where plain division rounds towards zero: -150 by 100 gives -2, not -1. The divisor
// must be positive.
std::int64_t floor_div(std::int64_t value, std::int64_t divisor) {
    const std::int64_t quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

void draw_tiles(const records::world_bounds& bounds) {
    const picture_size tile = sprite_size(sprite::land);
    const tile_span columns = visible_tiles(bounds.left, bounds.right, tile.width, screen_width);
    const tile_span rows = visible_tiles(bounds.top, bounds.bottom, tile.height, screen_height);
    for (std::int64_t column = columns.first; column <= columns.last; ++column) {
        // Summed in 64 bits; the cast is harmless because a visible tile starts near the screen.
        const auto x = static_cast<std::int32_t>(bounds.left + column * tile_step);
        for (std::int64_t row = rows.first; row <= rows.last; ++row) {
            draw_sprite(sprite::land, x, static_cast<std::int32_t>(bounds.top + row * tile_step));
        }
    }
}

void move_player(records::player& player) {
    if (key_down(key_arrow_up)) {
        player.y = saturating_sub(player.y, player.step);
    }
    if (key_down(key_arrow_down)) {
        player.y = saturating_add(player.y, player.step);
    }
    if (key_down(key_arrow_left)) {
        player.x = saturating_sub(player.x, player.step);
    }
    if (key_down(key_arrow_right)) {
        player.x = saturating_add(player.x, player.step);
    }
}

// The farmer is put back on a passed edge, and that edge moves out: the field grows as he walks.
void push_bounds(records::player& player, records::world_bounds& bounds) {
    // With a step of 5 and the edge at 1344, a farmer at 1345 returns to 1344 and the edge moves
    // to 1349.
    if (player.x > bounds.right) {
        player.x = bounds.right;
        bounds.right = saturating_add(bounds.right, player.step);
    }
    if (player.y > bounds.bottom) {
        player.y = bounds.bottom;
        bounds.bottom = saturating_add(bounds.bottom, player.step);
    }
    if (player.y < bounds.top) {
        player.y = bounds.top;
        bounds.top = saturating_sub(bounds.top, player.step);
    }
}

} // namespace

// Indices count tile steps from start. For start -250, tile and step 100 and screen 800, first is
// 2 (at -50) and last is 10 (at 750).
tile_span visible_tiles(std::int32_t start, std::int32_t end, std::int32_t tile_extent,
                        std::int32_t screen_extent) {
    tile_span span;
    if (end < start || tile_extent <= 0) {
        return span;
    }
    // Touching means start + k * step > -tile_extent and start + k * step < screen_extent.
    span.first =
        std::max<std::int64_t>(0, floor_div(-std::int64_t{tile_extent} - start, tile_step) + 1);
    // The end is inclusive: a tile starting exactly on it still counts.
    const std::int64_t last_on_screen = std::min<std::int64_t>(end, screen_extent - 1);
    span.last = last_on_screen < start ? -1 : floor_div(last_on_screen - start, tile_step);
    return span;
}

void field_step(game_state& state) {
    // Last frame's bounds: an edge pushed now shows in the next frame's tiles.
    draw_tiles(state.world_bounds);
    move_player(state.player);
    // Has to follow the move, so that an overstep is corrected within the same frame.
    push_bounds(state.player, state.world_bounds);
}

void draw_house_and_player(const game_state& state) {
    // The house goes first, so the farmer appears in front of it.
    draw_sprite_keyed_at(sprite::haus, house_position);
    draw_sprite_keyed(sprite::spieler, state.player.x, state.player.y);
}

} // namespace kelmo
