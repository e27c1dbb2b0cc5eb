// Decoding of Windows BMP files, the format of the game's pictures. The bytes come from
// files anyone can replace, so every field is checked before it is used.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kelmo {

// Larger pictures are refused before anything is allocated for them.
inline constexpr int max_picture_side = 16384;

struct decoded_picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // 0x00RRGGBB, top row first
};

// Accepts a file that starts with "BM", is stored bottom-up, and has 1, 4 or 8 bits per pixel
// with a palette (8 also RLE-encoded), or 16, 24 or 32 bits per pixel. Anything else: nullopt.
std::optional<decoded_picture> decode_bmp(std::span<const std::uint8_t> file);

} // namespace kelmo
