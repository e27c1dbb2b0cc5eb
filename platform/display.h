// The full-screen display with its sprite slots. Both faces draw in software onto two
// 1400 x 1050 pages; flip_screen exchanges them, so the back page holds the frame before last.
#pragma once

#include "platform/types.h"

#include <cstdint>
#include <string_view>

namespace kelmo {

// Prepares the display and the (still hidden) window; false when there is no display.
bool init_display();
// Shows the window covering the screen, hides the system pointer, fills both pages black.
bool open_screen(int width, int height, int depth, std::string_view title);
// Reads "skins/<name>.bmp" into the slot. A file that is missing or not an accepted bitmap
// leaves the slot empty, silently. The key colour starts black.
void load_sprite(sprite_id slot, std::string_view file);
void set_key_colour(sprite_id slot, rgb colour);
void draw_sprite(sprite_id slot, std::int32_t x, std::int32_t y);
void draw_sprite_keyed(sprite_id slot, std::int32_t x, std::int32_t y);
// Handles the window's events, then presents the back page in step with the display refresh.
void flip_screen();
// True once a flip has seen the desktop ask the game to end (SIGTERM, Ctrl+C); window close
// requests do not count.
bool end_requested();
// The picture's size in pixels; 0 x 0 for an empty slot.
struct picture_size {
    std::int32_t width = 0;
    std::int32_t height = 0;
};
picture_size sprite_size(sprite_id slot);
void release_display();

} // namespace kelmo
