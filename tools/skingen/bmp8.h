// 8-bit palettised Windows BMP files, run-length encoded where that is smaller.
#pragma once

#include "tools/skingen/canvas.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kelmo::skingen {

// The file's palette holds only the colours the picture uses, in palette order, so a
// picture without the key colour has no key entry either.
std::vector<std::uint8_t> encode_bmp(const canvas& picture);

// Loads the file with SDL's own BMP reader and compares every pixel with the picture;
// returns "" when they agree, otherwise what went wrong.
std::string check_decodes_to(const std::vector<std::uint8_t>& file, const canvas& picture);

} // namespace kelmo::skingen
