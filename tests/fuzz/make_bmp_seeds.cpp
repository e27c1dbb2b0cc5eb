// Writes one small picture of every accepted BMP format into the folder given, as the
// starting corpus of the fuzzer.
#include "tests/fuzz/bmp_builder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

using kelmo::bmp_files::bmp_bytes;
using kelmo::bmp_files::bmp_layout;
using kelmo::bmp_files::padded_rows;

namespace {

// The count must be at least 2, since the step divides by count - 1. Integer division spreads the
// levels from 0 to exactly 255: a count of 4 gives 0, 85, 170 and 255.
std::vector<std::uint32_t> grey_ramp(std::size_t count) {
    std::vector<std::uint32_t> palette(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t level = static_cast<std::uint32_t>(i * 255 / (count - 1));
        // The three channels differ so that a swapped channel changes the colour: level 85 (0x55)
        // gives 0x55 in the high byte, 0xaa in the middle and 0x0f in the low one, together
        // 0x55aa0f.
        palette[i] = level << 16 | (255 - level) << 8 | (level ^ 0x5a);
    }
    return palette;
}

// A tiny glyph atlas: 16 x 16 cells of 2 x 3 pixels, the last row of each the ruler. '?' has
// one inked pixel and advance 2, 'A' two edge pixels and advance 1.
bmp_layout glyph_atlas_seed() {
    constexpr int width = 32;
    constexpr int height = 48;
    std::vector<std::uint8_t> top_down(width * height, 0);
    // Cells follow the character code, 16 to a row. '?' is 63, row 3 and column 15, so its cell
    // starts at x 30, y 9; 'A' is 65, row 4 and column 1, so it starts at x 2, y 12. The
    // coordinates are not checked and must stay inside 32 x 48.
    const auto set = [&](int x, int y, std::uint8_t index) { top_down[y * width + x] = index; };
    set(30, 9, 3);
    set(30, 11, 3);
    set(31, 11, 3);
    set(2, 12, 1);
    set(3, 13, 2);
    set(2, 14, 3);
    // The palette needs an entry for the highest index set above, which is 3.
    bmp_layout layout{.width = width,
                      .height = height,
                      .bits = 8,
                      .colours_used = 4,
                      .palette = {0x000000, 0x5a5a5a, 0xc8c8c8, 0xffffff}};
    // BMP stores the bottom row first, so row 47 is appended first. A row is 32 bytes, already a
    // multiple of four, and needs no padding.
    for (int row = height - 1; row >= 0; --row) {
        layout.pixels.insert(layout.pixels.end(), top_down.begin() + row * width,
                             top_down.begin() + (row + 1) * width);
    }
    return layout;
}

// The run-length stream of bits8_rle.bmp, bottom row first: a run of five, end of line; three
// literals with a pad byte and a run of two, end of line; a delta one pixel right, a run of three,
// end of picture. The last row thus leaves its first and fifth pixels unset.
std::vector<std::pair<std::string, bmp_layout>> seeds() {
    return {
        {"bits1.bmp",
         {.width = 9,
          .height = 2,
          .bits = 1,
          .palette = grey_ramp(2),
          .pixels = padded_rows({{0xa5, 0x80}, {0x5a, 0x00}})}},
        {"bits1_core.bmp",
         {.header_size = 12,
          .width = 3,
          .height = 1,
          .bits = 1,
          .palette = grey_ramp(2),
          .pixels = padded_rows({{0xa0}})}},
        {"bits4.bmp",
         {.width = 3,
          .height = 2,
          .bits = 4,
          .colours_used = 6,
          .palette = grey_ramp(6),
          .pixels = padded_rows({{0x01, 0x20}, {0x34, 0x50}})}},
        {"bits8.bmp",
         {.width = 3,
          .height = 2,
          .bits = 8,
          .colours_used = 4,
          .palette = grey_ramp(4),
          .pixels = padded_rows({{0, 1, 2}, {3, 2, 1}})}},
        {"bits8_rle.bmp",
         {.width = 5,
          .height = 3,
          .bits = 8,
          .compression = 1,
          .colours_used = 4,
          .palette = grey_ramp(4),
          .pixels = {5, 1, 0, 0, 0, 3, 2, 3, 1, 0, 2, 0, 0, 0, 0, 2, 1, 0, 3, 1, 0, 1}}},
        {"bits16_555.bmp",
         {.width = 3,
          .height = 1,
          .bits = 16,
          .pixels = padded_rows({{0x00, 0x7c, 0xe0, 0x03, 0x10, 0x42}})}},
        {"bits16_565.bmp",
         {.width = 2,
          .height = 2,
          .bits = 16,
          .compression = 3,
          .masks = {0xf800, 0x07e0, 0x001f},
          .pixels = padded_rows({{0x00, 0xf8, 0xe0, 0x07}, {0x1f, 0x00, 0x00, 0x04}})}},
        {"bits24.bmp",
         {.width = 3,
          .height = 2,
          .bits = 24,
          .pixels = padded_rows({{1, 2, 3, 4, 5, 6, 7, 8, 9}, {9, 8, 7, 6, 5, 4, 3, 2, 1}})}},
        {"bits32.bmp",
         {.width = 2,
          .height = 2,
          .bits = 32,
          .pixels = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0}}},
        {"bits32_masks.bmp",
         {.width = 2,
          .height = 1,
          .bits = 32,
          .compression = 3,
          .masks = {0x000003ff, 0x000ffc00, 0x3ff00000},
          .pixels = {0xff, 0x03, 0x00, 0x00, 0x00, 0xfc, 0x0f, 0x00}}},
        {"bits32_v5.bmp",
         {.header_size = 124,
          .width = 1,
          .height = 2,
          .bits = 32,
          .compression = 3,
          .masks = {0xff000000, 0x00ff0000, 0x0000ff00},
          .pixels = {0, 1, 2, 3, 0, 4, 5, 6}}},
        {"glyph_atlas.bmp", glyph_atlas_seed()},
    };
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    // The loop keeps the temporary vector alive, so the bound names stay valid throughout.
    for (const auto& [name, layout] : seeds()) {
        const std::vector<std::uint8_t> bytes = bmp_bytes(layout);
        // An existing file of the same name is overwritten; other files in the folder stay.
        std::ofstream out(folder / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        // A failed open also ends here, because writing to a failed stream does nothing and leaves
        // it failed. Files written before the failure remain.
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", (folder / name).c_str());
            return 1;
        }
    }
    return 0;
}
