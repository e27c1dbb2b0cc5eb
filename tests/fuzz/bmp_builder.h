// Writes small BMP files from their parts, for the unit tests and the fuzzer's seed corpus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace kelmo::bmp_files {

// The fields are written as given and never checked against each other, so a caller can describe a
// file whose size, palette and pixels disagree.
struct bmp_layout {
    std::uint32_t header_size = 40; // 12, 40, 52, 56, 108 or 124
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint16_t planes = 1;
    std::uint16_t bits = 24;
    std::uint32_t compression = 0;
    std::uint32_t colours_used = 0;
    std::vector<std::uint32_t> palette{}; // 0xRRGGBB
    std::vector<std::uint32_t> masks{};   // red, green, blue; written only when not empty
    std::vector<std::uint8_t> pixels{};   // as stored: bottom row first, rows padded
};

// Low byte first, as BMP stores numbers: 0x1234 becomes 34 12. Bits above the sixteenth are
// dropped, and out must already reach at + 1.
inline void put_u16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void put_u32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    put_u16(out, at, value);
    put_u16(out, at + 2, value >> 16);
}

// The parts follow each other: 14 bytes of file header, the picture header, any masks, the
// palette, the pixels. A 40-byte header with 256 colours and no masks puts the pixels at 14 + 40 +
// 1024 = 1078. The buffer starts as zeros, so header fields not written below read as 0. Any
// header but the 12-byte one has fields written up to byte 49, so the buffer must reach that far.
inline std::vector<std::uint8_t> bmp_bytes(const bmp_layout& layout) {
    const bool core = layout.header_size == 12;
    // Only the 40-byte header has its masks behind it; the longer ones hold them inside, so they
    // need no extra room.
    const std::size_t masks_after_header = layout.header_size == 40 ? layout.masks.size() * 4 : 0;
    const std::size_t palette_at = 14 + layout.header_size + masks_after_header;
    const std::size_t entry = core ? 3 : 4;
    const std::size_t pixels_at = palette_at + layout.palette.size() * entry;
    std::vector<std::uint8_t> out(pixels_at + layout.pixels.size());
    out[0] = 'B';
    out[1] = 'M';
    put_u32(out, 2, static_cast<std::uint32_t>(out.size()));
    put_u32(out, 10, static_cast<std::uint32_t>(pixels_at));
    put_u32(out, 14, layout.header_size);
    // The 12-byte header keeps the sides in 16 bits and has no place for compression, colour count
    // or masks.
    if (core) {
        put_u16(out, 18, static_cast<std::uint32_t>(layout.width));
        put_u16(out, 20, static_cast<std::uint32_t>(layout.height));
        put_u16(out, 22, layout.planes);
        put_u16(out, 24, layout.bits);
    } else {
        put_u32(out, 18, static_cast<std::uint32_t>(layout.width));
        put_u32(out, 22, static_cast<std::uint32_t>(layout.height));
        put_u16(out, 26, layout.planes);
        put_u16(out, 28, layout.bits);
        put_u32(out, 30, layout.compression);
        put_u32(out, 34, static_cast<std::uint32_t>(layout.pixels.size()));
        put_u32(out, 46, layout.colours_used);
        // Offset 54 is just past a 40-byte header and also where longer headers keep their masks.
        // The bound stops masks from running into the pixels: a 52-byte header without a palette
        // has pixels at 66, room for exactly three.
        for (std::size_t i = 0; i < layout.masks.size() && 54 + 4 * i + 4 <= pixels_at; ++i) {
            put_u32(out, 54 + 4 * i, layout.masks[i]);
        }
    }
    // Stored blue, green, red; in four-byte entries the last byte stays 0.
    for (std::size_t i = 0; i < layout.palette.size(); ++i) {
        const std::uint32_t colour = layout.palette[i];
        out[palette_at + i * entry] = static_cast<std::uint8_t>(colour);
        out[palette_at + i * entry + 1] = static_cast<std::uint8_t>(colour >> 8);
        out[palette_at + i * entry + 2] = static_cast<std::uint8_t>(colour >> 16);
    }
    for (std::size_t i = 0; i < layout.pixels.size(); ++i) {
        out[pixels_at + i] = layout.pixels[i];
    }
    return out;
}

// Joins stored rows, bottom row first, each padded to a multiple of four bytes.
inline std::vector<std::uint8_t>
padded_rows(std::initializer_list<std::vector<std::uint8_t>> rows) {
    std::vector<std::uint8_t> out;
    for (const auto& row : rows) {
        out.insert(out.end(), row.begin(), row.end());
        // Rounding the total pads just this row, because the earlier rows already end on a
        // multiple of four: 4 bytes plus a row of 3 makes 7, rounded to 8.
        out.resize((out.size() + 3) / 4 * 4);
    }
    return out;
}

// An 8-bit picture with a palette of the 256 greys, from its levels, top row first.
inline std::vector<std::uint8_t> grey_bmp(std::int32_t width, std::int32_t height,
                                          const std::vector<std::uint8_t>& levels) {
    // The colour count stays 0, which in an 8-bit BMP means the full 256.
    bmp_layout layout{.width = width, .height = height, .bits = 8};
    for (std::uint32_t level = 0; level < 256; ++level) {
        layout.palette.push_back(level * 0x010101u);
    }
    const auto row_bytes = static_cast<std::size_t>(width);
    // Reads levels from its last row backwards, so it must hold at least width * height values.
    for (std::int32_t row = height - 1; row >= 0; --row) {
        const auto first = levels.begin() + static_cast<std::ptrdiff_t>(row * row_bytes);
        layout.pixels.insert(layout.pixels.end(), first,
                             first + static_cast<std::ptrdiff_t>(row_bytes));
        layout.pixels.resize((layout.pixels.size() + 3) / 4 * 4);
    }
    return bmp_bytes(layout);
}

} // namespace kelmo::bmp_files
