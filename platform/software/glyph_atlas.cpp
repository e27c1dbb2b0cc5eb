/*
 * Loads a font from a grey picture of 16 by 16 cells, one per character code, and draws or
 * measures UTF-8 text with it. Decoding checks the whole picture, reads each cell's advance from
 * its bottom row and packs the inked part of the cells into one shared coverage array. The atlas
 * that results is passed to draw_text_on and measure_text, which step through the text alike and
 * only read it. A picture that breaks a rule yields no atlas at all, not a partial one.
 */
#include "platform/software/glyph_atlas.h"

#include "platform/software/bmp.h"
#include "platform/software/files.h"

#include <algorithm>

namespace kelmo {

namespace {

constexpr int cells_per_row = 16;
constexpr std::uint8_t ruler_set = 255;
// Ours is a few kilobytes; anything near this is not an atlas.
constexpr std::uintmax_t max_atlas_file_bytes = std::uintmax_t{1} << 20;

// Only refers to the picture, which has to outlive the reader.
struct cell_reader {
    const decoded_picture& picture;
    int cell_width;
    int cell_height;

    // The grey level at (col, row) of the code's cell.
    std::uint8_t at(int code, int col, int row) const {
        // With cells of 10 by 20 pixels, "A" (65) lies in column 1 of row 4, so its cell starts at
        // x 10, y 80.
        const std::size_t x = std::size_t(code % cells_per_row) * std::size_t(cell_width) + col;
        const std::size_t y = std::size_t(code / cells_per_row) * std::size_t(cell_height) + row;
        // The lowest byte stands for the grey level only because all_grey has passed the picture
        // before.
        return static_cast<std::uint8_t>(picture.pixels[y * std::size_t(picture.width) + x]);
    }
};

bool all_grey(const decoded_picture& picture) {
    return std::all_of(picture.pixels.begin(), picture.pixels.end(), [](std::uint32_t pixel) {
        const std::uint32_t level = pixel & 0xFF;
        // The whole pixel is compared, so its top byte has to be 0 as well: 0x00808080 passes,
        // 0x00808081 does not.
        return pixel == (level << 16 | level << 8 | level);
    });
}

// The advance from the ruler row: set pixels from the left, then only clear ones.
std::optional<std::int32_t> read_ruler(const cell_reader& cells, int code) {
    // In a cell 10 wide, 7 pixels of 255 followed by 3 of 0 give an advance of 7. A set pixel
    // after a gap, or a level in between, refuses the cell and with it the atlas. The advance
    // cannot exceed the cell's width.
    const int row = cells.cell_height - 1;
    int advance = 0;
    while (advance < cells.cell_width && cells.at(code, advance, row) == ruler_set) {
        ++advance;
    }
    for (int col = advance; col < cells.cell_width; ++col) {
        if (cells.at(code, col, row) != 0) {
            return std::nullopt;
        }
    }
    return advance;
}

// The glyph is the cell's inked rows and columns; an empty glyph only advances the pen.
glyph read_glyph(const cell_reader& cells, int code, std::int32_t advance,
                 std::vector<std::uint8_t>& coverage) {
    int first_row = cells.cell_height, last_row = -1, first_col = cells.cell_width, last_col = -1;
    // Stops one row short, so that the ruler is not taken for ink.
    for (int row = 0; row + 1 < cells.cell_height; ++row) {
        for (int col = 0; col < cells.cell_width; ++col) {
            if (cells.at(code, col, row) != 0) {
                first_row = std::min(first_row, row);
                last_row = std::max(last_row, row);
                first_col = std::min(first_col, col);
                last_col = std::max(last_col, col);
            }
        }
    }
    glyph result;
    result.advance = advance;
    // An offset and not a pointer, because the array may move in memory while later glyphs are
    // added.
    result.coverage_at = coverage.size();
    if (last_row < 0) {
        return result;
    }
    result.left = first_col;
    result.top = first_row;
    result.width = last_col - first_col + 1;
    result.height = last_row - first_row + 1;
    for (int row = first_row; row <= last_row; ++row) {
        for (int col = first_col; col <= last_col; ++col) {
            // Row by row from the top without padding, the order in which blend_coverage reads a
            // mask.
            coverage.push_back(cells.at(code, col, row));
        }
    }
    return result;
}

// Next Latin-1 code point of a UTF-8 text; anything beyond Latin-1 or malformed becomes '?'.
int next_code(std::string_view text, std::size_t& at) {
    // Each call takes at least one byte, which ends the callers' loops; `at` must be below the
    // text's size.
    const auto lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80) {
        return lead;
    }
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    // Keeps the lead byte's payload bits: 5, 4 or 3 of them for one, two or three continuation
    // bytes. "ö", C3 B6, gives 3 << 6 | 36 (hex) = 246.
    int code = lead & (0x3F >> extra);
    for (; extra > 0 && at < text.size(); --extra) {
        const auto next = static_cast<unsigned char>(text[at]);
        if ((next & 0xC0) != 0x80) {
            // The offending byte is not consumed, so a plain letter after a broken sequence is
            // still drawn.
            return '?';
        }
        code = (code << 6) | (next & 0x3F);
        ++at;
    }
    // A code point beyond the atlas has been read to its last byte by now, so it shows as one "?"
    // and not one per byte.
    return (extra == 0 && code < glyph_atlas_codes) ? code : '?';
}

// The three channels of a pixel spread into 16-bit lanes, so that one multiplication blends all
// three: no lane of a blend ever exceeds 255 * 255 + 255 + 127, so none carries into the next.
constexpr std::uint64_t spread(std::uint32_t pixel) {
    // Blue lands in bits 0 to 7, green in 16 to 23 and red in 32 to 39, which leaves 8 spare bits
    // above each for the product.
    return (std::uint64_t{pixel} & 0xFF) | ((std::uint64_t{pixel} & 0xFF00) << 8) |
           ((std::uint64_t{pixel} & 0xFF0000) << 16);
}

constexpr std::uint32_t gather(std::uint64_t lanes) {
    return static_cast<std::uint32_t>((lanes & 0xFF) | ((lanes >> 8) & 0xFF00) |
                                      ((lanes >> 16) & 0xFF0000));
}

// Per channel (under * (255 - alpha) + over * alpha + 127) / 255, rounded down; the division is
// (v + 1 + (v >> 8)) >> 8, which is exact for every v a blend can produce.
std::uint32_t blend(std::uint32_t under, std::uint64_t over_lanes, std::uint32_t alpha) {
    constexpr std::uint64_t low_bytes = 0x00FF00FF00FFull;
    // The largest lane is 255 * 255 + 127 before the division. With 0 under, 255 over and alpha
    // 128, v is 32640 + 127 = 32767, and (32767 + 1 + 127) >> 8 gives 128.
    const std::uint64_t v = spread(under) * (255 - alpha) + over_lanes * alpha + 0x007F007F007Full;
    return gather(((v + 0x000100010001ull + ((v >> 8) & low_bytes)) >> 8) & low_bytes);
}

} // namespace

std::optional<glyph_atlas> decode_glyph_atlas(std::span<const std::uint8_t> bytes) {
    const std::optional<decoded_picture> picture = decode_bmp(bytes);
    if (!picture || picture->width % cells_per_row != 0 || picture->height % cells_per_row != 0 ||
        !all_grey(*picture)) {
        return std::nullopt;
    }
    const cell_reader cells{*picture, picture->width / cells_per_row,
                            picture->height / cells_per_row};
    // A cell needs one row for ink and one for the ruler. A picture of size 0 passes the remainder
    // tests above and is stopped here.
    if (cells.cell_width < 1 || cells.cell_height < 2) {
        return std::nullopt;
    }
    glyph_atlas atlas;
    std::array<bool, glyph_atlas_codes> present{};
    for (int code = 0; code < glyph_atlas_codes; ++code) {
        const std::optional<std::int32_t> advance = read_ruler(cells, code);
        if (!advance) {
            return std::nullopt;
        }
        glyph& each = atlas.glyphs[static_cast<std::size_t>(code)];
        each = read_glyph(cells, code, *advance, atlas.coverage);
        // A space has no ink but does have an advance, so it counts as present; a cell with
        // neither is missing.
        present[static_cast<std::size_t>(code)] = each.advance > 0 || each.width > 0;
    }
    // "?" stands in for missing codes here and for unreadable text in next_code, so an atlas
    // without it is refused.
    if (!present['?']) {
        return std::nullopt;
    }
    // A second pass, because codes below "?" are read before it. The copies share its coverage
    // offset, so no pixels are stored twice.
    for (int code = 0; code < glyph_atlas_codes; ++code) {
        if (!present[static_cast<std::size_t>(code)]) {
            atlas.glyphs[static_cast<std::size_t>(code)] = atlas.glyphs['?'];
        }
    }
    atlas.loaded = true;
    return atlas;
}

std::optional<glyph_atlas> read_glyph_atlas(const std::filesystem::path& file) {
    // A file that cannot be read or is larger than the limit ends up like a bad picture: no atlas.
    const auto bytes = read_regular_file(file, max_atlas_file_bytes);
    if (!bytes) {
        return std::nullopt;
    }
    return decode_glyph_atlas(*bytes);
}

void blend_coverage(page_view page, std::int64_t left, std::int64_t top, coverage_mask mask,
                    rgb colour) {
    const std::uint32_t ink =
        (std::uint32_t{colour.r} << 16) | (std::uint32_t{colour.g} << 8) | std::uint32_t{colour.b};
    const std::uint64_t ink_lanes = spread(ink);
    // The clip may reach past the page, so it is first cut down to the page; otherwise rows or
    // columns outside the pixels would be written.
    const std::int64_t clip_left = std::max(0, page.clip.left);
    const std::int64_t clip_top = std::max(0, page.clip.top);
    const std::int64_t clip_right = std::min(page.width, page.clip.right);
    const std::int64_t clip_bottom = std::min(page.height, page.clip.bottom);
    // The mask's part inside the clip, in mask coordinates.
    const std::int64_t col_begin = std::max<std::int64_t>(0, clip_left - left);
    // With a clip from 50 to 60, a mask 20 wide at left 45 has columns 5 to 14 drawn, which are
    // page columns 50 to 59.
    const std::int64_t col_end = std::min<std::int64_t>(mask.width, clip_right - left);
    const std::int64_t row_begin = std::max<std::int64_t>(0, clip_top - top);
    const std::int64_t row_end = std::min<std::int64_t>(mask.height, clip_bottom - top);
    // An empty column range ends the loop before any pointer is formed from it.
    for (std::int64_t row = row_begin; row < row_end && col_begin < col_end; ++row) {
        const std::uint8_t* cover = mask.coverage + row * mask.width + col_begin;
        std::uint32_t* to = page.pixels + (top + row) * page.width + (left + col_begin);
        for (std::int64_t col = 0; col < col_end - col_begin; ++col) {
            const std::uint32_t alpha = cover[col];
            if (alpha == 255) {
                to[col] = ink;
            } else if (alpha != 0) {
                to[col] = blend(to[col], ink_lanes, alpha);
            }
        }
    }
}

std::int32_t draw_text_on(const glyph_atlas& atlas, page_view page, std::int32_t x, std::int32_t y,
                          std::string_view utf8, rgb colour) {
    // 64 bits keep the sum of advances from overflowing; the result is clamped to 32 bits at the
    // end.
    std::int64_t pen = x;
    std::size_t at = 0;
    while (at < utf8.size()) {
        const glyph& g = atlas.glyphs[static_cast<std::size_t>(next_code(utf8, at))];
        blend_coverage(page, pen + g.left, std::int64_t{y} + g.top,
                       {atlas.coverage.data() + g.coverage_at, g.width, g.height}, colour);
        pen += g.advance;
    }
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(pen, INT32_MIN, INT32_MAX));
}

text_box measure_text(const glyph_atlas& atlas, std::int32_t x, std::int32_t y,
                      std::string_view utf8) {
    // Starts inside out, so that the first glyph with ink sets every side. Neither the page nor
    // its clip is taken into account.
    text_box box{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    std::int64_t pen = x;
    std::size_t at = 0;
    while (at < utf8.size()) {
        const glyph& g = atlas.glyphs[static_cast<std::size_t>(next_code(utf8, at))];
        if (g.width > 0 && g.height > 0) {
            box.left = std::min(box.left, pen + g.left);
            box.right = std::max(box.right, pen + g.left + g.width);
            box.top = std::min(box.top, std::int64_t{y} + g.top);
            box.bottom = std::max(box.bottom, std::int64_t{y} + g.top + g.height);
        }
        // Glyphs without ink still move the pen, so a space shifts what follows without widening
        // the box itself.
        pen += g.advance;
    }
    // Text without ink never turned the box the right way round and gives the empty default.
    return box.left < box.right ? box : text_box{};
}

std::filesystem::path find_glyph_atlas() {
    return find_data_folder("font") / "glyphs.bmp";
}

} // namespace kelmo
