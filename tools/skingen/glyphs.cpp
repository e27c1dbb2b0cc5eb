#include "tools/skingen/glyphs.h"

#include "platform/software/glyph_atlas.h"
#include "tools/skingen/bmp8.h"

#include <algorithm>
#include <array>

namespace kelmo::skingen {

namespace {

constexpr face text_face = face::bold;
constexpr int text_size = 14;
constexpr int cells_per_row = 16;

// Ä Ö Ü ß ä ö ü as Latin-1 codes.
constexpr std::array<std::uint16_t, 7> german_letters{0xC4, 0xD6, 0xDC, 0xDF, 0xE4, 0xF6, 0xFC};

// What the game can be asked to write: printable ASCII and the German letters.
std::vector<std::uint16_t> drawn_codes() {
    std::vector<std::uint16_t> codes;
    for (std::uint16_t code = 32; code <= 126; ++code) {
        codes.push_back(code);
    }
    codes.insert(codes.end(), german_letters.begin(), german_letters.end());
    return codes;
}

// A rendered glyph cut down to its inked rows and columns, as the game keeps it.
struct inked_glyph {
    int left = 0;
    int top = 0;
    int advance = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> coverage;
};

inked_glyph ink_of(const rendered_glyph& full) {
    int first_row = full.height, last_row = -1, first_col = full.width, last_col = -1;
    for (int row = 0; row < full.height; ++row) {
        for (int col = 0; col < full.width; ++col) {
            if (full.coverage[static_cast<std::size_t>(row * full.width + col)] != 0) {
                first_row = std::min(first_row, row);
                last_row = std::max(last_row, row);
                first_col = std::min(first_col, col);
                last_col = std::max(last_col, col);
            }
        }
    }
    inked_glyph result;
    result.advance = full.advance;
    if (last_row < 0) {
        return result;
    }
    result.left = first_col;
    result.top = first_row;
    result.width = last_col - first_col + 1;
    result.height = last_row - first_row + 1;
    for (int row = first_row; row <= last_row; ++row) {
        for (int col = first_col; col <= last_col; ++col) {
            result.coverage.push_back(
                full.coverage[static_cast<std::size_t>(row * full.width + col)]);
        }
    }
    return result;
}

std::string compare(const glyph_atlas& atlas, std::uint16_t code, const inked_glyph& want) {
    const glyph& got = atlas.glyphs[code];
    if (got.left != want.left || got.top != want.top || got.width != want.width ||
        got.height != want.height || got.advance != want.advance) {
        return "glyph " + std::to_string(code) + ": metrics differ";
    }
    const auto from = atlas.coverage.begin() + static_cast<std::ptrdiff_t>(got.coverage_at);
    if (!std::equal(want.coverage.begin(), want.coverage.end(), from)) {
        return "glyph " + std::to_string(code) + ": coverage differs";
    }
    return "";
}

} // namespace

std::vector<std::uint8_t> paint_glyph_atlas(typesetter& type) {
    const std::vector<std::uint16_t> codes = drawn_codes();
    std::vector<inked_glyph> glyphs;
    int widest = 1, tallest = 1;
    for (const std::uint16_t code : codes) {
        glyphs.push_back(ink_of(type.glyph(text_face, text_size, code)));
        widest =
            std::max({widest, glyphs.back().advance, glyphs.back().left + glyphs.back().width});
        tallest = std::max(tallest, glyphs.back().top + glyphs.back().height);
    }
    // A clear column right of every glyph and a clear row under it keep neighbours apart when
    // the file is looked at; the cell's last row is the ruler.
    const int cell_width = widest + 1;
    const int cell_height = tallest + 2;
    const int width = cells_per_row * cell_width;
    const int height = cells_per_row * cell_height;
    std::vector<std::uint8_t> grey(
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    const auto put = [&](int x, int y, std::uint8_t level) {
        grey[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
             static_cast<std::size_t>(x)] = level;
    };
    for (std::size_t at = 0; at < codes.size(); ++at) {
        const inked_glyph& each = glyphs[at];
        const int cell_x = codes[at] % cells_per_row * cell_width;
        const int cell_y = codes[at] / cells_per_row * cell_height;
        for (int row = 0; row < each.height; ++row) {
            for (int col = 0; col < each.width; ++col) {
                put(cell_x + each.left + col, cell_y + each.top + row,
                    each.coverage[static_cast<std::size_t>(row * each.width + col)]);
            }
        }
        for (int col = 0; col < each.advance; ++col) {
            put(cell_x + col, cell_y + cell_height - 1, 255);
        }
    }
    std::array<rgb, 256> levels{};
    for (std::size_t level = 0; level < levels.size(); ++level) {
        const auto value = static_cast<std::uint8_t>(level);
        levels[level] = {value, value, value};
    }
    return encode_bmp(width, height, grey, levels);
}

std::string check_glyph_atlas(typesetter& type, std::span<const std::uint8_t> file) {
    const std::optional<glyph_atlas> atlas = decode_glyph_atlas(file);
    if (!atlas) {
        return "the game cannot read it";
    }
    const std::vector<std::uint16_t> codes = drawn_codes();
    for (const std::uint16_t code : codes) {
        const std::string problem =
            compare(*atlas, code, ink_of(type.glyph(text_face, text_size, code)));
        if (!problem.empty()) {
            return problem;
        }
    }
    const inked_glyph question = ink_of(type.glyph(text_face, text_size, '?'));
    for (std::uint16_t code = 0; code < glyph_atlas_codes; ++code) {
        if (std::find(codes.begin(), codes.end(), code) == codes.end()) {
            const std::string problem = compare(*atlas, code, question);
            if (!problem.empty()) {
                return problem + " (should be drawn as '?')";
            }
        }
    }
    return "";
}

} // namespace kelmo::skingen
