// The text font, found through fontconfig, with glyphs rendered once and kept.
#pragma once

#include "platform/types.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kelmo {

// The file of an installed font of exactly this family and style, or "" when there is none.
// Asking by family keeps other installed fonts from changing the pictures.
std::string find_font_file(const char* family, const char* style);

struct page_view {
    std::uint32_t* pixels = nullptr; // 0x00RRGGBB
    int width = 0;
    int height = 0;
};

// How much ink each pixel of a glyph takes: 0 none, 255 all; width * height, top row first.
struct coverage_mask {
    const std::uint8_t* coverage = nullptr;
    int width = 0;
    int height = 0;
};

// Blends the ink onto the page through the mask placed at (left, top), clipped to the page:
// each channel becomes (page * (255 - coverage) + ink * coverage) / 255, rounded to nearest.
void blend_coverage(page_view page, std::int64_t left, std::int64_t top, coverage_mask mask,
                    rgb ink);

// Opens the game's font (DejaVu Sans Bold) on first use; false when it cannot be had.
bool text_font_ready();
// Blends the text's glyphs onto the page (clipped); returns the x just right of the text.
std::int32_t draw_text_on(page_view page, std::int32_t x, std::int32_t y, std::string_view utf8,
                          rgb colour);
// The box of screen pixels the text's glyphs may change at (x, y): left, top, right, bottom,
// half-open.
struct text_box {
    std::int64_t left = 0, top = 0, right = 0, bottom = 0;
};
text_box measure_text(std::int32_t x, std::int32_t y, std::string_view utf8);
void release_text_font();

} // namespace kelmo
