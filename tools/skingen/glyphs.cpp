/*
 * Builds the glyph atlas as a grey BMP and checks it by drawing with the game's own text code.
 * Painting renders 102 characters, sizes one common cell to hold them all and places each by its
 * code, with its advance drawn as a white ruler in the cell's last row. The check compares each
 * character, drawn alone, with a fresh rendering and then expects the remaining codes to look like
 * '?'. Both sides share drawn_codes and the face and size constants, so a change there reaches
 * painting and checking together.
 */
#include "tools/skingen/glyphs.h"

#include "platform/software/glyph_atlas.h"
#include "tools/skingen/bmp8.h"

#include <algorithm>
#include <array>

namespace kelmo::skingen {

namespace {

constexpr face text_face = face::bold;
constexpr int text_size = 14;
// Serves as the number of cell rows too, so the 16 x 16 grid has a place for each code from 0 to
// 255.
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

// Two bytes are enough for codes below 0x800: 0xE4 becomes C3 A4. Code 0 gives a string of one
// zero byte, not an empty one.
std::string utf8_of(std::uint16_t code) {
    if (code < 0x80) {
        return std::string(1, static_cast<char>(code));
    }
    return {static_cast<char>(0xC0 | code >> 6), static_cast<char>(0x80 | (code & 0x3F))};
}

// White on black through the game's own drawing, so every pixel holds the coverage there.
struct drawn_text {
    std::int32_t end = 0;
    std::vector<std::uint32_t> pixels;
};

drawn_text draw_alone(const glyph_atlas& atlas, std::uint16_t code, int width, int height) {
    drawn_text result;
    result.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    // Drawing starts at x = 0, so the returned end position can be compared directly with the
    // advance.
    result.end = draw_text_on(atlas, {result.pixels.data(), width, height}, 0, 0, utf8_of(code),
                              {255, 255, 255});
    return result;
}

} // namespace

std::vector<std::uint8_t> paint_glyph_atlas(typesetter& type) {
    const std::vector<std::uint16_t> codes = drawn_codes();
    std::vector<rendered_glyph> glyphs;
    // The cell must hold every glyph's ink and advance.
    int widest = 1, tallest = 1;
    for (const std::uint16_t code : codes) {
        // The reference is valid only until the next emplace_back may move the vector's elements,
        // so it is not kept beyond this round.
        const rendered_glyph& each = glyphs.emplace_back(type.glyph(text_face, text_size, code));
        widest = std::max(widest, each.advance);
        // Position 20 in a glyph 9 wide is column 2 of row 2. Only pixels with coverage count, so
        // blank rows below the ink do not make the cells taller.
        for (std::size_t at = 0; at < each.coverage.size(); ++at) {
            if (each.coverage[at] != 0) {
                widest = std::max(widest, static_cast<int>(at % std::size_t(each.width)) + 1);
                tallest = std::max(tallest, static_cast<int>(at / std::size_t(each.width)) + 1);
            }
        }
    }
    // A clear column right of every glyph and a clear row under it keep neighbours apart when
    // the file is looked at; the cell's last row is the ruler.
    const int cell_width = widest + 1;
    // With a tallest glyph of 14 rows the cell has 16: rows 0 to 13 for ink, 14 clear and 15 for
    // the ruler.
    const int cell_height = tallest + 2;
    const int width = cells_per_row * cell_width;
    const int height = cells_per_row * cell_height;
    // Cells of codes that are not drawn stay black, ruler row included.
    std::vector<std::uint8_t> grey(
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    const auto put = [&](int x, int y, std::uint8_t level) {
        grey[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
             static_cast<std::size_t>(x)] = level;
    };
    for (std::size_t at = 0; at < codes.size(); ++at) {
        const rendered_glyph& each = glyphs[at];
        // The code alone fixes the cell: 'A', 65, goes to column 1 of row 4.
        const int cell_x = codes[at] % cells_per_row * cell_width;
        const int cell_y = codes[at] / cells_per_row * cell_height;
        // The limits cut off only empty pixels, because tallest and widest were taken over all
        // pixels with coverage.
        for (int row = 0; row < std::min(each.height, tallest); ++row) {
            for (int col = 0; col < std::min(each.width, widest); ++col) {
                put(cell_x + col, cell_y + row,
                    each.coverage[static_cast<std::size_t>(row * each.width + col)]);
            }
        }
        // The ruler's length is the advance. It is at most widest, one less than the cell width,
        // so it cannot run into the next cell.
        for (int col = 0; col < each.advance; ++col) {
            put(cell_x + col, cell_y + cell_height - 1, 255);
        }
    }
    // Index and grey level are equal here, but encode_bmp renumbers the levels in use, so the
    // file's levels must be read through its colour table.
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
        const rendered_glyph want = type.glyph(text_face, text_size, code);
        const drawn_text got = draw_alone(*atlas, code, want.width, want.height);
        // The drawing buffer has the rendering's size, so both sequences are equally long.
        // Coverage 0x80 must appear as the grey 0x808080.
        const bool same_pixels = std::equal(
            want.coverage.begin(), want.coverage.end(), got.pixels.begin(),
            [](std::uint8_t level, std::uint32_t pixel) { return pixel == level * 0x010101U; });
        if (!same_pixels || got.end != want.advance) {
            return "glyph " + std::to_string(code) + " is not drawn as SDL_ttf renders it";
        }
    }
    // The loop above has already compared '?' itself with SDL_ttf, so its drawing can serve as the
    // reference for the other codes.
    const rendered_glyph question = type.glyph(text_face, text_size, '?');
    const drawn_text question_drawn = draw_alone(*atlas, '?', question.width, question.height);
    for (std::uint16_t code = 0; code < glyph_atlas_codes; ++code) {
        if (std::find(codes.begin(), codes.end(), code) != codes.end()) {
            continue;
        }
        // Drawn at the size of '?', so that the two pixel vectors can be compared whole.
        const drawn_text got = draw_alone(*atlas, code, question.width, question.height);
        if (got.pixels != question_drawn.pixels || got.end != question_drawn.end) {
            return "code " + std::to_string(code) + " is not drawn as '?'";
        }
    }
    return "";
}

} // namespace kelmo::skingen
