// The display both faces share: sprite slots and two pages, drawn in software. A face adds
// only what its machine needs: presenting the visible page, events, tracing.
#pragma once

#include "platform/display.h"
#include "platform/software/bmp.h"
#include "platform/types.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace kelmo {

struct sprite_picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // 0x00RRGGBB, top row first; empty slot: no pixels
    std::uint32_t key = 0;             // key colour, 0x00RRGGBB
    // Visible runs per row for keyed drawing, remade whenever the key colour changes.
    struct run {
        std::int32_t start = 0;
        std::int32_t length = 0;
    };
    std::vector<run> runs;
    std::vector<std::int32_t> row_first_run; // height + 1 entries into runs

    bool empty() const { return pixels.empty(); }
};

struct software_display {
    std::array<sprite_picture, sprite_slot_count> slots;
    std::array<std::vector<std::uint32_t>, 2> pages; // screen_width * screen_height each
    int back = 0;                                    // index of the page being drawn
    bool active = false;                             // drawing happens only while active
};

std::uint32_t to_pixel(rgb colour);

// Allocates both pages and fills them black, then marks the display active.
void open_pages(software_display& display);
void put_picture(software_display& display, sprite_id slot, decoded_picture picture);
void set_sprite_key(software_display& display, sprite_id slot, rgb colour);
void draw_opaque(software_display& display, sprite_id slot, std::int32_t x, std::int32_t y);
void draw_keyed(software_display& display, sprite_id slot, std::int32_t x, std::int32_t y);
picture_size size_of(const software_display& display, sprite_id slot);
bool overlap(const software_display& display, sprite_id s1, std::int32_t x1, std::int32_t y1,
             sprite_id s2, std::int32_t x2, std::int32_t y2);
// The page that flip_screen presents next, made visible: exchanges the pages.
void exchange_pages(software_display& display);
std::uint32_t* back_page(software_display& display);
const std::uint32_t* visible_page(const software_display& display);
void free_sprites(software_display& display);

// Loads one catalogue path into the slot from the given skins folder; the slot is left empty
// when the file cannot be read or decoded.
void load_sprite_from(software_display& display, sprite_id slot,
                      const std::filesystem::path& skins_folder, std::string_view catalogue_path);

} // namespace kelmo
