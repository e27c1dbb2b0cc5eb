// Small BMP files put together byte by byte, well-formed or deliberately broken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kelmo::hardening {

inline constexpr std::uint32_t bmp_rgb = 0;
inline constexpr std::uint32_t bmp_rle8 = 1;
inline constexpr std::uint32_t bmp_bitfields = 3;

struct bmp_parts {
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint16_t bits = 24;
    std::uint32_t compression = bmp_rgb;
    std::uint32_t colours_used = 0;
    std::vector<std::uint32_t> palette;   // 0xRRGGBB, written after the 40-byte header
    std::vector<std::uint32_t> masks;     // red, green, blue, written after the header
    std::vector<std::uint8_t> pixel_data; // as stored
};

inline void put_le(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

inline std::uint32_t get_le(std::span<const std::uint8_t> in, std::size_t at, int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        value |= std::uint32_t{in[at + static_cast<std::size_t>(i)]} << (8 * i);
    }
    return value;
}

// File header and 40-byte info header, then masks, palette and pixel data in that order.
inline std::vector<std::uint8_t> bmp_bytes(const bmp_parts& p) {
    const std::size_t pixels_at = 54 + 4 * p.masks.size() + 4 * p.palette.size();
    std::vector<std::uint8_t> out(pixels_at + p.pixel_data.size(), 0);
    out[0] = 'B';
    out[1] = 'M';
    put_le(out, 2, static_cast<std::uint32_t>(out.size()), 4);
    put_le(out, 10, static_cast<std::uint32_t>(pixels_at), 4);
    put_le(out, 14, 40, 4);
    put_le(out, 18, static_cast<std::uint32_t>(p.width), 4);
    put_le(out, 22, static_cast<std::uint32_t>(p.height), 4);
    put_le(out, 26, 1, 2);
    put_le(out, 28, p.bits, 2);
    put_le(out, 30, p.compression, 4);
    put_le(out, 34, static_cast<std::uint32_t>(p.pixel_data.size()), 4);
    put_le(out, 46, p.colours_used, 4);
    std::size_t at = 54;
    for (const std::uint32_t mask : p.masks) {
        put_le(out, at, mask, 4);
        at += 4;
    }
    for (const std::uint32_t colour : p.palette) {
        put_le(out, at, colour, 4);
        at += 4;
    }
    std::copy(p.pixel_data.begin(), p.pixel_data.end(), out.begin() + static_cast<long>(at));
    return out;
}

// Bytes of one stored row of w pixels at the given depth, padded to four bytes.
inline std::size_t bmp_stride(std::int32_t width, int bits) {
    return (static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) + 31) / 32 * 4;
}

} // namespace kelmo::hardening
