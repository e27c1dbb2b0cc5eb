// 8-bit palettised Windows BMP files, run-length encoded where that is smaller.
#pragma once

#include "tools/skingen/canvas.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kelmo::skingen {

// pixels are indices into colours, top row first. The file's colour table holds only the
// colours the pixels use, in the order of colours.
std::vector<std::uint8_t> encode_bmp(int width, int height, std::span<const std::uint8_t> pixels,
                                     std::span<const rgb> colours);
// With the skins' palette, so a picture without the key colour has no key entry either.
std::vector<std::uint8_t> encode_bmp(const canvas& picture);

// Loads the file with SDL's own BMP reader and compares every pixel with the picture;
// returns "" when they agree, otherwise what went wrong.
std::string check_decodes_to(const std::vector<std::uint8_t>& file, const canvas& picture);

} // namespace kelmo::skingen
