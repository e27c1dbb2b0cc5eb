// The texts' glyphs, read from the atlas picture font/glyphs.bmp that tools/skingen renders once
// from DejaVu Sans Bold 14, so that no face needs a font library at run time.
//
// The atlas is an 8-bit grey BMP of 16 x 16 equal cells, one per Latin-1 code, row by row.
// Each cell has the pen's origin at its top-left corner (line top at row 0, pen at column 0)
// and holds the glyph's coverage as grey; its bottom row is a ruler with the glyph's advance
// in pixels set to 255 from the left and the rest 0. A cell with no ink and no advance is a
// glyph the atlas lacks, drawn as '?'.
#pragma once

#include "platform/types.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kelmo {

struct page_view {
    std::uint32_t* pixels = nullptr; // 0x00RRGGBB
    int width = 0;
    int height = 0;
    // Only the pixels inside are drawn; the default leaves the whole page.
    pixel_rect clip{0, 0, INT32_MAX, INT32_MAX};
};

// The box of screen pixels a text's glyphs may change: left, top, right, bottom, half-open.
struct text_box {
    std::int64_t left = 0, top = 0, right = 0, bottom = 0;
};

struct glyph {
    std::int32_t left = 0;    // pen to first inked column
    std::int32_t top = 0;     // line top to first inked row
    std::int32_t advance = 0; // pen movement
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::size_t coverage_at = 0; // width * height bytes in glyph_atlas::coverage, 0 to 255
};

inline constexpr int glyph_atlas_codes = 256;

// Every code has a glyph; those the atlas lacks are copies of '?'. A default atlas draws nothing.
struct glyph_atlas {
    std::array<glyph, glyph_atlas_codes> glyphs{};
    std::vector<std::uint8_t> coverage;
    bool loaded = false;
};

// From the bytes of the atlas file; nullopt when it is not such an atlas (not a BMP, cells of
// the wrong size, colours that are not grey, a broken ruler, no '?').
std::optional<glyph_atlas> decode_glyph_atlas(std::span<const std::uint8_t> bytes);
// Reads and decodes the atlas file; nullopt when it cannot be read or decoded.
std::optional<glyph_atlas> read_glyph_atlas(const std::filesystem::path& file);

// How much ink each pixel of a glyph takes: 0 none, 255 all; width * height, top row first.
struct coverage_mask {
    const std::uint8_t* coverage = nullptr;
    int width = 0;
    int height = 0;
};

// Blends the ink onto the page through the mask placed at (left, top), clipped to the page and
// its clip: each channel becomes (page * (255 - coverage) + ink * coverage) / 255, rounded to
// nearest.
void blend_coverage(page_view page, std::int64_t left, std::int64_t top, coverage_mask mask,
                    rgb ink);

// Blends the text's glyphs onto the page (clipped to the page and its clip); returns the x just
// right of the text. An empty page only measures. UTF-8 beyond Latin-1, or malformed, draws as '?'.
std::int32_t draw_text_on(const glyph_atlas& atlas, page_view page, std::int32_t x, std::int32_t y,
                          std::string_view utf8, rgb colour);
text_box measure_text(const glyph_atlas& atlas, std::int32_t x, std::int32_t y,
                      std::string_view utf8);

// font/glyphs.bmp in the first data folder that has a "font" folder, in the order of the skins
// folder's search.
std::filesystem::path find_glyph_atlas();

} // namespace kelmo
