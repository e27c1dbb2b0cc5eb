// The display both faces share: sprite slots and two pages, drawn in software. A face adds
// only what its machine needs: presenting the visible page, events, tracing.
#pragma once

#include "platform/display.h"
#include "platform/software/bmp.h"
#include "platform/software/glyph_atlas.h"
#include "platform/types.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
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

// One drawing call of a frame, kept until the frame is shown.
struct queued_draw {
    enum class kind : std::uint8_t { opaque, keyed, text };
    kind what = kind::opaque;
    sprite_id slot = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t colour = 0; // text only
    std::uint32_t text_start = 0;
    std::uint32_t text_length = 0;
};

// Where a drawing call lands on the screen (half-open, empty when off it), and what it does to
// the pixels there: an opaque picture sets every one of them, and a text is stable when such a
// picture of the same frame lies under all of it, so that drawing the frame again changes none.
struct draw_extent {
    pixel_rect area;
    bool opaque = false;
    bool stable = true;
};

// A frame's drawing calls in order. Fixed room, so a frame allocates nothing; a frame with
// more calls is drawn in parts.
struct frame_queue {
    static constexpr std::size_t max_draws = 1024;
    static constexpr std::size_t max_text = 4096;
    std::array<queued_draw, max_draws> draws{};
    std::array<draw_extent, max_draws> extents{}; // filled as the calls are queued
    std::size_t draw_count = 0;
    std::size_t opaque_count = 0; // of the calls, opaque pictures
    std::array<char, max_text> text{};
    std::size_t text_used = 0;
};

// Disjoint screen rectangles, in fixed room; near ones are merged where one larger rectangle
// costs less to draw than two.
struct damage_list {
    static constexpr std::size_t max_rects = 32;
    std::array<pixel_rect, max_rects> rects{};
    std::size_t count = 0;

    std::span<const pixel_rect> view() const { return {rects.data(), count}; }
};

struct software_display {
    std::array<sprite_picture, max_sprite_slots> slots;
    std::array<std::vector<std::uint32_t>, 2> pages; // screen_width * screen_height each
    int back = 0;                                    // index of the page being drawn
    bool active = false;                             // drawing happens only while active

    // Drawing is queued and done when the frame is shown. Each page keeps the calls that drew
    // it (the frame before last, for the back page), so only what differs from them is drawn
    // again. Three queues take turns: one per page and the one being filled.
    std::array<frame_queue, 3> frames;
    std::array<int, 2> page_frame{0, 1};
    int queued_frame = 2;
    bool queue_spilled = false;       // part of this frame is already on the back page
    bool extents_stale = false;       // a picture changed since calls of this frame were queued
    std::array<bool, 2> page_known{}; // the page's calls tell what it shows
    // Where the two pages may differ; the visible page's share of it is what the next exchange
    // must present besides what it draws.
    damage_list pages_differ;
    // What the last exchange drew on the back page, and what it changed against the page shown
    // before it.
    damage_list redrawn;
    damage_list changed;

    glyph_atlas glyphs; // not loaded: texts are left out
};

std::uint32_t to_pixel(rgb colour);

// Allocates both pages and fills them black, then marks the display active.
void open_pages(software_display& display);
void put_picture(software_display& display, sprite_id slot, decoded_picture picture);
void set_sprite_key(software_display& display, sprite_id slot, rgb colour);
// Immediate drawing onto the back page.
void draw_opaque(software_display& display, sprite_id slot, std::int32_t x, std::int32_t y);
void draw_keyed(software_display& display, sprite_id slot, std::int32_t x, std::int32_t y);
picture_size size_of(const software_display& display, sprite_id slot);
// Drawing for the current frame, done on the back page when the pages are exchanged.
void queue_sprite(software_display& display, sprite_id slot, std::int32_t x, std::int32_t y,
                  bool keyed);
void queue_text(software_display& display, std::int32_t x, std::int32_t y, std::string_view text,
                rgb colour);
// Draws the queued frame onto the back page and makes it the visible page. Returns the
// rectangles in which the new visible page differs from the one visible before (the whole screen
// as one rectangle when all may differ; none when the frame repeats it); they stay valid until
// the next exchange.
std::span<const pixel_rect> exchange_pages(software_display& display);
// Forgets the queued frame without showing it; the pages' content counts as unknown after it.
void drop_frame(software_display& display);
std::uint32_t* back_page(software_display& display);
const std::uint32_t* visible_page(const software_display& display);
void free_sprites(software_display& display);

// Reads the texts' glyph atlas. When it is missing or broken the display keeps none, so texts
// are left out, and the game says so on standard error.
void load_glyphs_from(software_display& display, const std::filesystem::path& atlas_file);

// Loads one catalogue path into the slot from the given skins folder; the slot is left empty
// when the file cannot be read or decoded.
void load_sprite_from(software_display& display, sprite_id slot,
                      const std::filesystem::path& skins_folder, std::string_view catalogue_path);

} // namespace kelmo
